// What the Windows layer's input side asks of the devices it may read: a
// console, read as characters and given as the bytes of its code page; a
// serial port, given read timeouts that let a read return what has arrived
// and set back as they were found when the process ends; a raw disk or
// volume, read in aligned whole sectors.
#pragma once

#include <windows.h>

#include <cstddef>

// One read of the console behind `handle`, as SystemRead: what was typed,
// in the bytes of the console's input code page. Ctrl+Z at the start of a
// read is the end; Ctrl+C or Ctrl+Break ends the process as the system's
// handler does, with nothing more written.
long ReadConsoleText(HANDLE handle, unsigned char* buffer, size_t count);

// Takes the serial port behind `handle` as the input; false when it is no
// port, or one whose timeouts cannot be read, kept or set, which is then
// read as any other device.
bool AdoptPort(HANDLE handle);

// After a read of the port that failed as aborted: true when a framing,
// parity or overrun error, which the port's fAbortOnError turns into such a
// failure, was there and is now cleared, so that the port reads on.
bool ClearPortError(HANDLE handle);

// Takes `handle` as a raw disk or volume, read uncached, when it is one.
bool AdoptRaw(HANDLE handle);

// One read of that disk or volume: as SystemRead.
long ReadSectors(HANDLE handle, unsigned char* buffer, size_t count);
