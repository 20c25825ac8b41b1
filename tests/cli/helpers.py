"""What the tests of the program run as a user runs it share: the program,
how to run it, its texts, an independent model of the dump, and waits that
end on a condition.

Each *_test.py beside it is one group; run one as
`python3 tests/cli/streams_test.py [Class.test_name]`. Configuration comes
from the environment:
  TOLVARIN              the program to run
  TOLVARIN_RUNNER       a command to run it under (wine64, an emulator)
  TOLVARIN_SYSTEM       "windows" for a Windows program: CR LF line ends,
                        names in the ANSI code page, Windows' ways in
  TOLVARIN_SERVE        on Windows, a program that hands the tool its input
                        as Windows programs do (serve.cpp)
  TOLVARIN_POLL_SHIM    on Linux, a library to preload that makes poll(2)
                        refuse devices (poll_refuses_devices.cpp)
  TOLVARIN_SANDBOX_PROBE  on Linux, a library to preload that tries what the
                        sandbox refuses (sandbox_probe.cpp)
Expected texts are converted with iconv, never taken from the program.
"""
import os
import select
import shutil
import subprocess
import tempfile
import time
import tty
import unittest

TOOL = os.environ.get("TOLVARIN", "")
RUNNER = os.environ.get("TOLVARIN_RUNNER", "").split()
WINDOWS = os.environ.get("TOLVARIN_SYSTEM", "") == "windows"
SERVE = os.environ.get("TOLVARIN_SERVE", "")
# On Linux, a library that makes poll(2) refuse devices, as macOS's does.
POLL_SHIM = os.environ.get("TOLVARIN_POLL_SHIM", "")
SANDBOX_PROBE = os.environ.get("TOLVARIN_SANDBOX_PROBE", "")
# strace injects faults into the program's own system calls; under an
# emulator it would see the emulator's.
STRACE = shutil.which("strace") if not WINDOWS and not RUNNER else None
NO_STRACE = "needs strace and a native Linux program"
# LeakSanitizer, in a sanitizer build, cannot run under strace's ptrace.
TRACED = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

ORDER_MESSAGE = "エンディアンは -l か -L か -b か -B で 指定して下さい\n"
LENGTH_MESSAGE = "表示レイアウト（フォーマット）文字列は30文字以下で指定して下さい\n"
CHARACTER_MESSAGE = "表示レイアウト（フォーマット）文字列は [1 or 2 or 4 or 8] で指定して下さい\n"
OPEN_ERROR = "ファイルオープンエラー\n"
READ_ERROR = "ファイルリードエラー\n"
USAGE = [
    ("表示レイアウト（フォーマット）文字列指定ダンプ\n", 47),
    ("使い方:Tolvarin [入力ファイル名] \n", 34),
    ("                     [バイトオーダー：-L or -B] \n", 49),
    ("                     [レイアウト（数字文字列）]\n", 48),
    ("１行のレイアウト（フォーマット）を数字文字列で指定し、アドレスなしでダンプします\n", 81),
    ("レイアウト（数字文字列）の説明\n", 31),
    ("  1 - 1バイト\n", 14),
    ("  2 - 2バイト\n", 14),
    ("  4 - 4バイト\n", 14),
    ("  8 - 8バイト\n", 14),
    ("[例]\n", 5),
    ("C:\\>Tolvarin TEST.bin -B 112444\n", 32),
]
EXAMPLE_BIG = b"00 01 0203 04050607 08090A0B 0C0D0E0F \n10 11 1213 "
EXAMPLE_LITTLE = b"00 01 0302 07060504 0B0A0908 0F0E0D0C \n10 11 1312 "


def encode(text, encoding="CP932"):
    """The text in `encoding`, converted by iconv."""
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", encoding], input=text.encode(),
                          stdout=subprocess.PIPE, check=True).stdout


def shown(path):
    """The name as the program prints it in a message: as given on Linux; on
    Windows in the ANSI code page (1252 under Wine here), with '?' for each
    character outside it."""
    return path.encode("cp1252", "replace") if WINDOWS else path.encode()


def console(data):
    """What reaches standard output for `data` written by the tool."""
    return data.replace(b"\n", b"\r\n") if WINDOWS else data


def reference_dump(data, layout, big):
    """An independent model of the dump, one field at a time."""
    out, pos = bytearray(), 0
    while True:
        for digit in layout:
            width = int(digit)
            got = data[pos:pos + width]
            pos += width
            if not got:
                return bytes(out)
            field = got + bytes(width - len(got))
            out += (field if big else field[::-1]).hex().upper().encode() + b" "
            if len(got) < width:
                return bytes(out)
        out += b"\n"


def whole_fields(data, layout, big):
    """What the dump must have written once `data` has arrived: every whole
    field, and the line end of every whole line."""
    pos, end = 0, 0
    while True:
        for digit in layout:
            pos += int(digit)
            if pos > len(data):
                return reference_dump(data[:end], layout, big)
            end = pos


def read_for(stream, count, seconds=1.0):
    """Reads from the pipe `stream` until `count` bytes came or `seconds` passed."""
    got, deadline = b"", time.monotonic() + seconds
    while len(got) < count:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        chunk = os.read(stream.fileno(), count - len(got))
        if not chunk:
            break
        got += chunk
    return got


def raw_terminal():
    """A new pseudo-terminal in raw mode: its master and slave descriptors."""
    master, slave = os.openpty()
    tty.setraw(slave)
    return master, slave


# The numbers of read(2), poll(2) and ppoll(2) on this machine, as
# /proc/PID/syscall shows them.
WAIT_SYSCALLS = {"x86_64": {"0", "7", "271"}, "aarch64": {"63", "73"},
                 "i686": {"3", "168", "309"}}.get(os.uname().machine, set())


def waiting_for_input(pid, unread, seconds=10):
    """Waits until process `pid` sleeps in read(2) or poll(2) with `unread()`
    bytes left for it to take; false if it never does. A process only
    preempted in a call (a poll that does not wait) is running, not asleep."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/stat") as f:
            asleep = f.read().rsplit(")", 1)[1].split()[0] == "S"
        with open(f"/proc/{pid}/syscall") as f:
            call = f.read().split()[0]
        if asleep and call in WAIT_SYSCALLS and unread() == 0:
            return True
        time.sleep(0.005)
    return False


def cpu_seconds_while_idle(pid, seconds=0.5):
    """The CPU time that process `pid` takes in `seconds` of the caller's waiting."""
    def used():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    before = used()
    time.sleep(seconds)
    return used() - before


def run(args, stdin=None, stdout=subprocess.PIPE, cwd=None, server=()):
    """Runs the tool with `args` in the folder `cwd`, started by `server`
    (a program that takes the tool and its arguments) if one is given."""
    given = {"input": stdin} if stdin is None or isinstance(stdin, bytes) else {"stdin": stdin}
    result = subprocess.run(RUNNER + list(server) + [TOOL] + args, **given, stdout=stdout,
                            stderr=subprocess.PIPE, cwd=cwd, timeout=120)
    return result.stdout, result.stderr, result.returncode


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def descriptor(self, path, offset=0, flags=0):
        """`path` opened for reading with `flags`, at `offset`, closed after
        the test."""
        fd = os.open(path, os.O_RDONLY | flags)
        self.addCleanup(os.close, fd)
        os.lseek(fd, offset, os.SEEK_SET)
        return fd

    def file(self, data, name="input.bin"):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def check(self, args, expected, status, stdin=None, **how):
        out, err, code = run(args, stdin, **how)
        self.assertEqual(out, console(expected))
        self.assertEqual(err, b"")
        self.assertEqual(code, status)
