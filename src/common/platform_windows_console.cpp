// A console as the Windows layer's input. A console's own ReadFile converts
// what was typed to the console's code page, wrongly in documented ways (at
// code page 65001 every character outside ASCII reads as 00 on Windows 10,
// and the newer console reads some characters of code page 932 as 00), and
// from Windows 8 on it returns Ctrl+C as an empty read, the same as Ctrl+Z.
// So the console is read as characters with ReadConsoleW, which tells the
// two apart on every version, and converted here.

#include "common/code_page.h"
#include "common/platform_windows.h"

namespace {

// The most one read asks for, in UTF-16 units: 8 KiB, which every console
// serves (Windows 7's fails a read of 64 KiB); a console is typed at.
constexpr DWORD consoleReadPiece = 4 * 1024;
// The most bytes one UTF-16 unit becomes in any code page (GB18030's four).
constexpr size_t mostBytesPerUnit = 4;
// Ctrl+Z, the end of the input at the start of a read, as a console's
// ReadFile has it.
constexpr wchar_t endOfInput = 0x1A;

wchar_t characters[consoleReadPiece];
// The first half of a surrogate pair that ended the last read, converted
// with its second half, which comes first in the next.
wchar_t heldHalf;

}  // namespace

long ReadConsoleText(HANDLE handle, unsigned char* buffer, size_t count) {
    size_t room = count / mostBytesPerUnit < consoleReadPiece ? count / mostBytesPerUnit : consoleReadPiece;
    for (;;) {
        DWORD held = heldHalf != 0 ? 1 : 0, got = MAXDWORD;
        characters[0] = heldHalf;
        if (!ReadConsoleW(handle, characters + held, static_cast<DWORD>(room) - held, &got, nullptr)) {
            if (GetLastError() != ERROR_OPERATION_ABORTED) return -1;
            got = 0;
        }
        // A console read gives a line's end at least, and nothing, or a
        // failure as aborted, only at Ctrl+C or Ctrl+Break, at which the
        // system ends the process from another thread a moment later: the
        // dump, which could outrun it and end as at Ctrl+Z, ends it now,
        // as the system would, with nothing more written.
        if (got == 0 || got == MAXDWORD) ExitProcess(STATUS_CONTROL_C_EXIT);
        if (held == 0 && characters[0] == endOfInput) return 0;
        DWORD total = held + got;
        heldHalf = IS_HIGH_SURROGATE(characters[total - 1]) ? characters[--total] : 0;
        if (total == 0) continue;
        // A character the code page lacks becomes its default character,
        // never a look-alike where the code page allows.
        UINT codePage = GetConsoleCP();
        long flags = WideConversionFlags(codePage);
        int size = WideCharToMultiByte(codePage, flags < 0 ? 0 : static_cast<DWORD>(flags), characters,
                                       static_cast<int>(total), reinterpret_cast<char*>(buffer),
                                       static_cast<int>(count), nullptr, nullptr);
        return size > 0 ? size : -1;
    }
}
