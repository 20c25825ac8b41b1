#!/usr/bin/env python3
"""The texts in the encoding of the terminal, console or pipe that shows them."""
import os
import re
import select
import subprocess
import time
import unittest

from helpers import (Case, LENGTH_MESSAGE, OPEN_ERROR, ORDER_MESSAGE, RUNNER, SERVE, TOOL, USAGE, WINDOWS, console,
                     encode, raw_terminal, shown)


class Terminal(Case):
    """The texts in the encoding of the terminal or console that shows them;
    Shift_JIS everywhere else."""

    def test_texts_in_the_readers_encoding(self):
        # Outside code page 932 and outside 1252, Wine's ANSI code page here;
        # Wine's console cannot show characters beyond 16 bits.
        missing = os.path.join(self.dir.name, "データ-é.bin")
        # The arguments, the text, and whether the name follows it.
        texts = {(): ("".join(text for text, _ in USAGE), False), (missing, "-B", "1"): (OPEN_ERROR, True),
                 (missing, "-x", "1"): (ORDER_MESSAGE, False), (missing, "-B", "1" * 31): (LENGTH_MESSAGE, False)}
        # The locale's variables, where the output goes (a terminal, a pipe,
        # or on Windows the named pipe of a Cygwin or MSYS2 terminal), the
        # encoding expected, and the code page a Windows console is switched to.
        utf8 = {"LC_ALL": "C.UTF-8"}
        cases = [(utf8, True, "UTF-8", None), (utf8, False, "CP932", None)]
        if WINDOWS:
            # The console of a Japanese Windows: the texts' own bytes, and
            # names as typed although the ANSI code page lacks them.
            cases.append((utf8, True, "CP932", 932))
            # A terminal's pipe, by either name, takes UTF-8 unless the first
            # variable set names another code set; a look-alike is a pipe.
            nat, older = "msys-0123456789abcdef-pty0-to-master-nat", "cygwin-0123456789ABCDEF-pty12-to-master"
            cases += [({"LANG": "ja_JP.UTF-8"}, nat, "UTF-8", None),
                      ({"LANG": "ja_JP.SJIS", "LC_ALL": "ja_JP.utf8"}, older, "UTF-8", None),
                      ({"LANG": "ja_JP.UTF-8", "LC_ALL": "C"}, nat, "CP932", None),
                      ({"LANG": "ja_JP.SJIS"}, nat, "CP932", None), ({}, nat, "UTF-8", None),
                      ({"LANG": "ja_JP.UTF-8"}, "msys-notakey-pty0-to-master", "CP932", None)]
        else:
            # A locale that is named but not installed still decides by its
            # codeset, in either spelling of UTF-8; LC_ALL=C wins over it.
            missing = {"LANG": "xx_XX.utf8", "LC_CTYPE": "", "LC_ALL": ""}
            cases += [({"LC_ALL": "C"}, True, "CP932", None), (missing, True, "UTF-8", None),
                      (dict(missing, LANG="xx_XX.UTF-8"), True, "UTF-8", None),
                      (dict(missing, LANG="xx_XX.ISO-8859-1"), True, "CP932", None),
                      (dict(missing, LC_ALL="C"), True, "CP932", None)]
            # LC_ALL, then LC_CTYPE, over LANG, either way round.
            for first in ("LC_ALL", "LC_CTYPE"):
                cases += [(dict(missing, **{first: "xx_XX.UTF-8"}, LANG="xx_XX.ISO-8859-1"), True, "UTF-8", None),
                          (dict(missing, **{first: "xx_XX.ISO-8859-1"}, LANG="xx_XX.UTF-8"), True, "CP932", None)]
        for locale, where, encoding, codepage in cases:
            for args, (text, named) in texts.items():
                with self.subTest(locale=locale, where=where, codepage=codepage, args=args):
                    out = self.shown(list(args), locale, where, codepage)
                    if WINDOWS and where is True:
                        # Wine's console draws with escape sequences and moves
                        # the cursor over a line's closing space.
                        text += args[0] + "\n" if named else ""
                        lines = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", out).decode().split("\r\n")
                        self.assertEqual([line.rstrip() for line in lines], [line.rstrip() for line in
                                                                             text.split("\n")])
                        continue
                    name = b""
                    if named:
                        name = (args[0].encode() if encoding == "UTF-8" else shown(args[0])) + b"\n"
                    self.assertEqual(out, console(encode(text, encoding) + name))

    @staticmethod
    def shown(args, locale, where, codepage=None):
        """What the program writes with `args` under the locale variables
        `locale` to a raw pseudo-terminal (`where` True), or to a pipe; on
        Windows, started by cmd after switching the console to `codepage` if
        one is given, or by serve with the pipe named `where` as its output
        and the variables set for the program alone."""
        env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE", "LANG")}
        env.update(locale)
        command = RUNNER + [TOOL] + args
        if isinstance(where, str):
            variables = [locale.get(name, "") for name in ("LANG", "LC_ALL", "LC_CTYPE")]
            return subprocess.run(RUNNER + [SERVE, "terminal", where] + variables + [TOOL] + args,
                                  stdout=subprocess.PIPE).stdout
        if codepage:
            program = "Z:" + TOOL.replace("/", "\\")
            command = RUNNER + ["cmd", "/c", f"chcp {codepage} > NUL & {program} {' '.join(args)}"]
        if not where:
            return subprocess.run(command, stdout=subprocess.PIPE, env=env).stdout
        master, slave = raw_terminal()
        proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, env=env)
        os.close(slave)
        out, deadline = b"", time.monotonic() + 20
        while time.monotonic() < deadline:
            if not select.select([master], [], [], 0.2)[0]:
                if proc.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal hung up: every writer is gone
                break
            if not chunk:
                break
            out += chunk
        os.close(master)
        proc.wait(timeout=10)
        return out


if __name__ == "__main__":
    unittest.main()
