// Serial ports and raw disks as the Windows layer's input. A port keeps the
// timeouts its last user left, so it is read with timeouts of the program's
// own that make a read return once a byte is there, and the ones found are
// set back when the process ends, however it ends, since the port's next
// user (type COM3 > log.bin) may rely on them. A disk or volume opened by its
// device name (\\.\E:, \\.\PhysicalDrive1) has no cache between it and a
// read, whatever the open asked: every read is whole sectors into a place
// aligned to them.

#include "common/platform_windows.h"

#include <winioctl.h>

#include <cstdlib>
#include <cstring>

namespace {

// How long one read of a serial port waits for its first byte before it
// returns empty and is made again. Windows returns as soon as a byte is
// there; Wine only when this time is up, so it bounds the delay there.
constexpr DWORD portReadWait = 100;
// 4 KiB is a whole number of sectors on every disk.
constexpr size_t sectorAlignment = 4096;
// The sector size where the disk does not say.
constexpr DWORD defaultSectorSize = 512;

// The process's own handle to the port, which outlives the input's stream,
// and the port's timeouts as found.
HANDLE port;
COMMTIMEOUTS portTimeouts;

// The disk's reads land here first, then go to the caller. The disk is
// `rawLength` bytes long, always whole sectors, and the next read starts at
// `rawPosition`; once a sector has failed, the next read fails.
alignas(sectorAlignment) unsigned char sectors[128 * 1024];
DWORD sectorsStart, sectorsEnd, sectorSize;
LONGLONG rawLength, rawPosition;
bool rawFailed;

void RestorePort() { SetCommTimeouts(port, &portTimeouts); }

// Ctrl+C, Ctrl+Break or a closed console window: the system's handler then
// ends the process.
BOOL WINAPI RestorePortAtSignal(DWORD) {
    RestorePort();
    return FALSE;
}

// The sector size the disk or volume behind `handle` reports, if it is a
// power of two that the buffer's alignment serves.
DWORD SectorSize(HANDLE handle) {
    alignas(DISK_GEOMETRY_EX) unsigned char room[256];
    const auto* geometry = reinterpret_cast<const DISK_GEOMETRY_EX*>(room);
    DWORD size = 0;
    if (!DeviceIoControl(handle, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, room, sizeof room, &size, nullptr))
        return defaultSectorSize;
    DWORD reported = geometry->Geometry.BytesPerSector;
    bool usable = reported >= defaultSectorSize && reported <= sectorAlignment && (reported & (reported - 1)) == 0;
    return usable ? reported : defaultSectorSize;
}

// After a read of `asked` bytes failed: reads them again from where it
// started, a sector at a time, up to the first that fails, so that every
// good sector before a bad one is dumped, then the failure. Returns how many
// bytes were read.
DWORD ReadUpToBadSector(HANDLE handle, DWORD asked) {
    LARGE_INTEGER start{};
    start.QuadPart = rawPosition;
    DWORD done = 0;
    rawFailed = !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN);
    while (!rawFailed && done < asked) {
        DWORD piece = asked - done < sectorSize ? asked - done : sectorSize, got = 0;
        rawFailed = !ReadFile(handle, sectors + done, piece, &got, nullptr) || got == 0;
        done += got;
    }
    return done;
}

}  // namespace

// A port's reads wait for their whole count while its timeouts are all 0,
// as a port opens. Nothing else of it (speed, parity, flow control) is
// touched. Only a communications device answers GetCommTimeouts.
bool AdoptPort(HANDLE handle) {
    COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, portReadWait, 0, 0};
    HANDLE self = GetCurrentProcess();
    if (!GetCommTimeouts(handle, &portTimeouts) ||
        !DuplicateHandle(self, handle, self, &port, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    atexit(RestorePort);
    SetConsoleCtrlHandler(RestorePortAtSignal, TRUE);
    return SetCommTimeouts(handle, &timeouts) != 0;
}

bool ClearPortError(HANDLE handle) {
    DWORD errors = 0;
    return ClearCommError(handle, &errors, nullptr) && errors != 0;
}

// Only a disk or a volume answers for its length. A volume's file system
// is told to let its last sectors, past its own end, be read as well.
bool AdoptRaw(HANDLE handle) {
    GET_LENGTH_INFORMATION length;
    LARGE_INTEGER here{}, position{};
    DWORD size = 0;
    if (!DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &size, nullptr) ||
        !SetFilePointerEx(handle, here, &position, FILE_CURRENT))
        return false;
    DeviceIoControl(handle, FSCTL_ALLOW_EXTENDED_DASD_IO, nullptr, 0, nullptr, 0, &size, nullptr);
    sectorSize = SectorSize(handle);
    rawLength = length.Length.QuadPart;
    rawPosition = position.QuadPart;
    return true;
}

long ReadSectors(HANDLE handle, unsigned char* buffer, size_t count) {
    if (sectorsStart == sectorsEnd) {
        if (rawFailed) return -1;
        LONGLONG left = rawLength - rawPosition;
        // A handle handed over at or past the end reads nothing.
        if (left <= 0) return 0;
        DWORD asked = left < static_cast<LONGLONG>(sizeof sectors) ? static_cast<DWORD>(left) : sizeof sectors;
        sectorsStart = sectorsEnd = 0;
        if (!ReadFile(handle, sectors, asked, &sectorsEnd, nullptr)) sectorsEnd = ReadUpToBadSector(handle, asked);
        // A read that ends before the length the device reported (a volume
        // whose file system keeps its last sectors) has failed: the tail is
        // missing, not over.
        if (sectorsEnd == 0) return -1;
        rawPosition += sectorsEnd;
    }
    DWORD size = count < sectorsEnd - sectorsStart ? static_cast<DWORD>(count) : sectorsEnd - sectorsStart;
    memcpy(buffer, sectors + sectorsStart, size);
    sectorsStart += size;
    return static_cast<long>(size);
}
