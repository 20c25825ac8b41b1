// Decisions of the Windows layer, each over a table: whether standard output
// is the input, from two files' volume serial numbers and IDs and, where
// those leave it open, their final paths; how characters are converted to
// each code page; and what the input's open asks for on each Windows.

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/code_page.h"
#include "common/open_request.h"
#include "common/same_file.h"
#include "common/wide_names.h"

namespace {

int failures, rows;

void Check(const char* label, long got, long expected) {
    ++rows;
    if (got != expected) {
        printf("FAIL %s: %ld, not %ld\n", label, got, expected);
        ++failures;
    }
}

}  // namespace

int main() {
    const FileIdentity file{0x1234, {7}}, other{0x1234, {8}}, elsewhere{0x9999, {7}}, zeroSerial{0, {7}},
        noId{0x1234, {}}, nothing{0, {}};
    struct {
        const char* label;
        FileIdentity a, b;
        int expected;
    } const identities[] = {
        {"one file", file, file, 1},
        {"another ID on the volume", file, other, 0},
        {"the ID on another volume", file, elsewhere, 0},
        {"no serial number on one side", file, zeroSerial, -1},
        {"no serial number on the other", zeroSerial, file, -1},
        {"no serial number on either", zeroSerial, zeroSerial, -1},
        {"no serial number, another ID", zeroSerial, FileIdentity{0, {8}}, 0},
        {"IDs of zeros on one volume", noId, noId, 0},
        {"IDs and serial numbers of zeros (WinFsp)", nothing, nothing, 0},
    };
    for (const auto& row : identities) Check(row.label, SameFileById(row.a, row.b), row.expected);

    const wchar_t* here = L"\\Device\\HarddiskVolume3\\a.bin";
    struct {
        const char* label;
        const wchar_t *a, *b;
        bool expected;
    } const paths[] = {
        {"one NT path", here, L"\\Device\\HarddiskVolume3\\a.bin", true},
        {"two NT paths", here, L"\\Device\\HarddiskVolume3\\b.txt", false},
        {"one path unknown", here, nullptr, true},
        {"no path known", nullptr, nullptr, true},
    };
    for (const auto& row : paths) Check(row.label, SameFinalPath(row.a, row.b), row.expected);

    const long noBestFit = static_cast<long>(noBestFitChars);
    struct {
        const char* label;
        unsigned codePage;
        long expected;
    } const codePages[] = {
        {"Japanese", 932, noBestFit},   {"Western", 1252, noBestFit},           {"UTF-8", 65001, -1},
        {"GB18030", 54936, 0},          {"ISO-2022-JP", 50220, 0},              {"ISO-2022 last", 50229, 0},
        {"ISCII first", 57002, 0},      {"ISCII last", 57011, 0},               {"UTF-7", 65000, 0},
        {"Symbol", 42, 0},              {"past ISO-2022", 50230, noBestFit},    {"past ISCII", 57012, noBestFit},
    };
    for (const auto& row : codePages) Check(row.label, WideConversionFlags(row.codePage), row.expected);

    // The open by name on each Windows: never the bit that also means "do
    // not recall" where CreateFile2 keeps the security levels apart, and the
    // identification level either way.
    struct {
        const char* label;
        bool haveCreateFile2;
        OpenRequest expected;
    } const opens[] = {
        {"Vista", false, {false, 0x80 | 0x00100000 | 0x00010000, 0, 0}},
        {"7", false, {false, 0x80 | 0x00100000 | 0x00010000, 0, 0}},
        {"8", true, {true, 0x80, 0, 0x00100000 | 0x00010000}},
        {"10", true, {true, 0x80, 0, 0x00100000 | 0x00010000}},
        {"11", true, {true, 0x80, 0, 0x00100000 | 0x00010000}},
    };
    for (const auto& row : opens) {
        OpenRequest got = InputOpenRequest(row.haveCreateFile2);
        Check(row.label, got.createFile2, row.expected.createFile2);
        Check(row.label, static_cast<long>(got.attributes), static_cast<long>(row.expected.attributes));
        Check(row.label, static_cast<long>(got.fileFlags), static_cast<long>(row.expected.fileFlags));
        Check(row.label, static_cast<long>(got.qosFlags), static_cast<long>(row.expected.qosFlags));
        if (got.createFile2) Check(row.label, static_cast<long>((got.attributes | got.fileFlags) & openNoRecall), 0);
    }

    // A name as bytes and back: UTF-8, and a surrogate without its partner
    // as the three bytes of its code point, which the system's conversion
    // would make U+FFFD.
    struct {
        const char* label;
        const wchar_t* wide;
        const char* bytes;
    } const names[] = {
        {"ASCII", L"a.bin", "a.bin"},
        {"Japanese", L"\x30c7\x30fc\x30bf", "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf"},
        {"a pair", L"\xd83d\xde00", "\xf0\x9f\x98\x80"},
        {"a first half alone", L"a\xd800" L"b", "a\xed\xa0\x80" "b"},
        {"a second half alone", L"\xdc00", "\xed\xb0\x80"},
        {"a first half at the end", L"a\xdbff", "a\xed\xaf\xbf"},
        {"two first halves", L"\xd800\xd800", "\xed\xa0\x80\xed\xa0\x80"},
    };
    for (const auto& row : names) {
        char bytes[32];
        wchar_t wide[32];
        long size = WideToBytes(row.wide, bytes, sizeof bytes);
        Check(row.label, size >= 0 && strcmp(bytes, row.bytes) == 0, 1);
        size = BytesToWide(row.bytes, wide, 32);
        Check(row.label, size >= 0 && wcscmp(wide, row.wide) == 0, 1);
    }
    char small[4];
    wchar_t narrow[2];
    Check("four bytes in a room of four", WideToBytes(L"abcd", small, sizeof small), -1);
    Check("a pair in a room of two", BytesToWide("\xf0\x9f\x98\x80", narrow, 2), -1);
    const char* const wrongs[] = {"\xc0\x80", "\xe3\x81", "\xf8\x88\x80\x80\x80", "\xf4\x90\x80\x80", "\x80"};
    for (const char* wrong : wrongs)
        Check("not such bytes", BytesToWide(wrong, narrow, 2), -1);

    printf("%d of %d rows passed\n", rows - failures, rows);
    return failures == 0 ? 0 : 1;
}
