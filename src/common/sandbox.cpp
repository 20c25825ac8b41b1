// The sandbox the process enters once its input is open. On Linux it is
// Landlock, at the highest ABI the kernel offers; a kernel without it (before
// 5.13), a container whose seccomp refuses its calls, or an emulator that
// lacks them leaves the process as it was. Elsewhere there is none. No
// seccomp list of system calls is added: it would differ by C library and
// processor, and could not be tried under the emulators that run the ARM
// and s390x builds.

#include "common/platform.h"

#ifdef __linux__

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Landlock's stable ABI, carried here because older kernel headers lack it
// (Debian 11's have none of it, Debian 12's stop at ABI 2). Its system calls
// have the same numbers on every processor.
constexpr long landlockCreateRuleset = 444;  // __NR_landlock_create_ruleset
constexpr long landlockRestrictSelf = 446;   // __NR_landlock_restrict_self
// landlock_create_ruleset's flag that asks for the highest ABI instead.
constexpr unsigned landlockCreateRulesetVersion = 1;

struct RulesetAttributes {
    uint64_t handledFileSystem;  // LANDLOCK_ACCESS_FS_*
    uint64_t handledNetwork;     // LANDLOCK_ACCESS_NET_*, from ABI 4
    uint64_t scoped;             // LANDLOCK_SCOPE_*, from ABI 6
};

// The file-system rights (LANDLOCK_ACCESS_FS_*), with the ABI that brought
// each. A ruleset that handles a right and grants it nowhere refuses it.
constexpr uint64_t accessExecute = 1 << 0;       // 1: run a file
constexpr uint64_t accessWriteFile = 1 << 1;     // 1: open a file for writing
constexpr uint64_t accessReadFile = 1 << 2;      // 1: open a file for reading
constexpr uint64_t accessReadDir = 1 << 3;       // 1: list a folder
constexpr uint64_t accessRemoveDir = 1 << 4;     // 1: remove a folder
constexpr uint64_t accessRemoveFile = 1 << 5;    // 1: remove a file
constexpr uint64_t accessMakeChar = 1 << 6;      // 1: make a character device
constexpr uint64_t accessMakeDir = 1 << 7;       // 1: make a folder
constexpr uint64_t accessMakeReg = 1 << 8;       // 1: make a regular file
constexpr uint64_t accessMakeSock = 1 << 9;      // 1: make a Unix socket
constexpr uint64_t accessMakeFifo = 1 << 10;     // 1: make a FIFO
constexpr uint64_t accessMakeBlock = 1 << 11;    // 1: make a block device
constexpr uint64_t accessMakeSym = 1 << 12;      // 1: make a symbolic link
constexpr uint64_t accessRefer = 1 << 13;        // 2: link or rename into another folder
constexpr uint64_t accessTruncate = 1 << 14;     // 3: truncate a file
constexpr uint64_t accessIoctlDevice = 1 << 15;  // 5: ioctl on a device
// LANDLOCK_ACCESS_NET_*, ABI 4.
constexpr uint64_t accessBindTcp = 1 << 0;     // bind a TCP port
constexpr uint64_t accessConnectTcp = 1 << 1;  // connect to a TCP port
// LANDLOCK_SCOPE_*, ABI 6: what reaches outside the sandbox.
constexpr uint64_t scopeAbstractUnixSocket = 1 << 0;  // connect to an abstract Unix socket
constexpr uint64_t scopeSignal = 1 << 1;              // signal a process

// The file-system rights that ABI `level` brought.
constexpr uint64_t firstRights = accessExecute | accessWriteFile | accessReadFile | accessReadDir | accessRemoveDir |
                                 accessRemoveFile | accessMakeChar | accessMakeDir | accessMakeReg | accessMakeSock |
                                 accessMakeFifo | accessMakeBlock | accessMakeSym;
constexpr uint64_t fileSystemRights[] = {0, firstRights, accessRefer, accessTruncate, 0, accessIoctlDevice};

}  // namespace

// LeakSanitizer's check, in a build with the sanitizers: it reads /proc,
// which the sandbox closes, so it runs before, once and for all.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

void SystemConfine() {
    if (__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
    long abi = syscall(landlockCreateRuleset, nullptr, 0, landlockCreateRulesetVersion);
    if (abi < 1) return;
    RulesetAttributes attributes{0, 0, 0};
    for (long level = 1; level <= abi && level <= 5; ++level) attributes.handledFileSystem |= fileSystemRights[level];
    size_t size = sizeof attributes.handledFileSystem;
    if (abi >= 4) {
        attributes.handledNetwork = accessBindTcp | accessConnectTcp;
        size += sizeof attributes.handledNetwork;
    }
    if (abi >= 6) {
        attributes.scoped = scopeAbstractUnixSocket | scopeSignal;
        size += sizeof attributes.scoped;
    }
    // Landlock binds only a process that can gain no privilege by exec.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
    int ruleset = static_cast<int>(syscall(landlockCreateRuleset, &attributes, size, 0));
    if (ruleset < 0) return;
    syscall(landlockRestrictSelf, ruleset, 0);
    close(ruleset);
}

#else

void SystemConfine() {}

#endif
