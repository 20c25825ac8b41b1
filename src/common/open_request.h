// What the Windows layer asks of the system when it opens the input by its
// name: CreateFile2 where the system has it (Windows 8 and later), else
// CreateFileW.
#pragma once

constexpr unsigned long normalAttributes = 0x80;           // FILE_ATTRIBUTE_NORMAL
constexpr unsigned long sqosPresent = 0x00100000;          // SECURITY_SQOS_PRESENT
constexpr unsigned long identificationLevel = 0x00010000;  // SECURITY_IDENTIFICATION
// CreateFileW takes its flags, attributes and security levels in one word,
// where SECURITY_SQOS_PRESENT is the same bit as FILE_FLAG_OPEN_NO_RECALL:
// Windows reads it as both, and a storage filter (OneDrive's online-only
// files, Azure File Sync's tiered ones) then does not bring the file back.
constexpr unsigned long openNoRecall = 0x00100000;  // FILE_FLAG_OPEN_NO_RECALL

struct OpenRequest {
    bool createFile2;          // CreateFile2, with its three words apart; else CreateFileW
    unsigned long attributes;  // CreateFileW's dwFlagsAndAttributes, or CreateFile2's dwFileAttributes
    unsigned long fileFlags;   // CreateFile2's dwFileFlags
    unsigned long qosFlags;    // CreateFile2's dwSecurityQosFlags
};

// The server of a named pipe given as the input may learn who connects,
// never act as them: the identification level. CreateFile2 takes it in a
// word of its own, with no file flag at all; Windows Vista and 7, which lack
// CreateFile2, have no cloud files that the shared bit could keep away.
inline OpenRequest InputOpenRequest(bool haveCreateFile2) {
    if (haveCreateFile2) return {true, normalAttributes, 0, sqosPresent | identificationLevel};
    return {false, normalAttributes | sqosPresent | identificationLevel, 0, 0};
}
