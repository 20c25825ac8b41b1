#!/usr/bin/env python3
"""What only the Windows program has: the open Windows' way, and a console
typed at."""
import os
import pathlib
import re
import signal
import subprocess
import unittest

from helpers import (Case, OPEN_ERROR, RUNNER, SERVE, TOOL, WINDOWS, console, encode, raw_terminal, read_for,
                     reference_dump)


@unittest.skipUnless(WINDOWS, "a Windows program")
class Windows(Case):
    def test_opens_as_windows_does(self):
        # Wine opens what Windows refuses, a file that another program holds
        # open for writing and a name whose full path is MAX_PATH characters
        # or more, so each row also reads in Wine's relay trace what the tool
        # asks for: CreateFile2 (whose file flags and security levels
        # windows_rules_test holds), for reading, the input shared with its
        # writers, under a long name's \\?\ form.
        data = bytes(range(256)) * 4
        dump = reference_dump(data, "1", True)
        d = self.dir.name
        deep = os.path.join("d" * 150, "e" * 150, "f.bin")
        os.makedirs(os.path.dirname(os.path.join(d, deep)))
        full = "\\\\?\\Z:" + os.path.join(d, deep).replace("/", "\\")
        unc = "\\\\server\\share\\" + "u" * 300 + "\\f.bin"
        # A file only in the 64-bit System32 of a 64-bit prefix, which WOW64
        # would redirect the 32-bit program away from.
        system32 = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows")
        only64 = os.path.join(system32, "system32", "tolvarin-only-here.bin")
        self.addCleanup(lambda: os.path.exists(only64) and os.remove(only64))
        program = "Z:" + TOOL.replace("/", "\\")
        tool = lambda name, server=(): RUNNER + list(server) + [TOOL, name, "-B", "1"]
        # The command, the file it names (made of `data` first), the dump and
        # the status, how the name asked for begins, the file's bytes after.
        rows = [("held open for writing, appended to after", tool("held.bin", [SERVE, "hold"]), "held.bin", dump, 0,
                 "held.bin", data + b"more"),
                ("a relative name over 260 characters", tool(deep), deep, dump, 0, full, data),
                ("a long name given as \\\\?\\", tool(full), deep, dump, 0, full, data),
                ("a long name given as \\\\.\\", tool("\\\\.\\" + full[4:]), deep, dump, 0, full, data),
                ("a long UNC name", tool(unc), None, encode(OPEN_ERROR) + unc.encode() + b"\n", 1,
                 "\\\\?\\UNC\\server\\share\\u", None),
                ("dumped into itself by cmd's >>", RUNNER + ["cmd", "/c", f"{program} self.bin -B 1 >> self.bin"],
                 "self.bin", b"", 1, "self.bin", data)]
        if os.path.isdir(os.path.join(system32, "syswow64")):
            rows.append(("only in System32", tool("C:\\windows\\system32\\tolvarin-only-here.bin"), only64, dump, 0,
                         "C:\\windows\\system32\\tolvarin-only-here.bin", data))
        for label, command, name, expected, status, asked, after in rows:
            with self.subTest(label):
                if name:
                    pathlib.Path(d, name).write_bytes(data)
                result = subprocess.run(command, cwd=d, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                                        env=dict(os.environ, WINEDEBUG="+relay"))
                self.assertEqual((result.stdout, result.returncode), (console(expected), status))
                if name:
                    self.assertEqual(pathlib.Path(d, name).read_bytes(), after)
                # The opens of the name for reading (GENERIC_READ), which only
                # the tool makes: the call, the access and the sharing. Wine's
                # trace doubles each backslash and cuts a long name short.
                opens = [(named.replace(b"\\\\", b"\\").decode(), call, access, sharing)
                         for call, named, access, sharing in re.findall(
                             rb'Call KERNEL32\.(CreateFile2|CreateFileW)\([0-9a-f]+ L"(.+?)"(?:\.\.\.)?,(\w+),(\w+),',
                             result.stderr)]
                asks = [(call, access, sharing) for named, call, access, sharing in opens
                        if int(access, 16) & 0x80000000 and (asked.startswith(named) or named.startswith(asked))]
                # FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE.
                self.assertEqual(asks, [(b"CreateFile2", b"80000000", b"00000007")])

    def test_typed_at_a_console(self):
        # What is typed at a console, a pseudo-terminal under Wine, dumps as
        # the bytes of the console's code page, each line as it is typed;
        # Ctrl+Z at a line's start ends the dump, Ctrl+C ends the process as
        # the system does (STATUS_CONTROL_C_EXIT, of which Wine passes the
        # low byte on). Wine's relay trace shows the console read as
        # characters, never by ReadFile.
        ctrl_c = 0xC000013A & 0xFF
        typed = b"61 \n62 \n0D \n0A \n"
        # The console's code page (437 unless switched by chcp in cmd), what
        # is typed and what is out after each, the status.
        rows = [(932, [("あ\r", b"82 \nA0 \n0D \n0A \n"), ("\x1a\r", b"")], 0),
                (65001, [("あ\r", b"E3 \n81 \n82 \n0D \n0A \n"), ("\x1a\r", b"")], 0),
                (None, [("ab\r", typed), ("c\x03", b"")], ctrl_c)]
        for codepage, keys, status in rows:
            with self.subTest(codepage=codepage, keys=keys[-1][0]):
                master, slave = raw_terminal()
                command = RUNNER + [TOOL, "/dev/stdin", "-B", "1"]
                if codepage:
                    program = "Z:" + TOOL.replace("/", "\\")
                    command = RUNNER + ["cmd", "/c", f"chcp {codepage} > NUL & {program} /dev/stdin -B 1"]
                trace = open(os.path.join(self.dir.name, "trace"), "w+b")
                self.addCleanup(trace.close)
                proc = subprocess.Popen(command, stdin=slave, stdout=subprocess.PIPE, stderr=trace,
                                        env=dict(os.environ, WINEDEBUG="+relay"), start_new_session=True)
                os.close(slave)
                shown, expected = b"", b""
                try:
                    for key, out in keys:
                        os.write(master, key.encode())
                        expected += console(out)
                        shown += read_for(proc.stdout, len(expected) - len(shown), 20)
                        self.assertEqual(shown, expected, f"after {key!r}")
                    self.assertEqual((read_for(proc.stdout, 1, 20), proc.wait(timeout=20)), (b"", status))
                finally:
                    os.close(master)
                    if proc.poll() is None:  # a failing row: cmd and the tool
                        os.killpg(proc.pid, signal.SIGKILL)
                    proc.stdout.close()
                trace.seek(0)
                log = trace.read()
                thread = re.search(rb'^([0-9a-f]+):Call msvcrt\.strcmp\([^\n]*"/dev/stdin"', log, re.M).group(1)
                reads = re.findall(rb"^" + thread + rb":Call KERNEL32\.(ReadConsoleW|ReadFile)\(", log, re.M)
                self.assertEqual(set(reads), {b"ReadConsoleW"})


if __name__ == "__main__":
    unittest.main()
