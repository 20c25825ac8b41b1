#!/usr/bin/env python3
"""The manual pages and the shells' completions."""
import os
import pathlib
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest

from helpers import (CHARACTER_MESSAGE, EXAMPLE_BIG, EXAMPLE_LITTLE, LENGTH_MESSAGE, OPEN_ERROR, ORDER_MESSAGE,
                     READ_ERROR, SOURCE_DIR, TOOL, USAGE)


class ManPage(unittest.TestCase):
    def test_renders_cleanly_with_every_text(self):
        messages = [ORDER_MESSAGE, LENGTH_MESSAGE, CHARACTER_MESSAGE, OPEN_ERROR, READ_ERROR]
        texts = messages + [USAGE[0][0]]
        texts += [line.rstrip() for line in (EXAMPLE_BIG + b"\n" + EXAMPLE_LITTLE).decode().split("\n")]
        # The READMEs' tables show every message as the program writes it.
        for readme in ("README.md", "README.ja.md"):
            with self.subTest(readme=readme):
                table = pathlib.Path(SOURCE_DIR, readme).read_text()
                for expected in messages:
                    self.assertIn(expected.rstrip("\n"), table)
        for page in ("Tolvarin.1", os.path.join("ja", "Tolvarin.1")):
            with self.subTest(page=page):
                path = os.path.join(SOURCE_DIR, "man", page)
                result = subprocess.run(["groff", "-k", "-ww", "-Tutf8", "-P-cbou", "-man", path],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(result.stderr.decode(), "")
                text = result.stdout.decode().replace("\u2212", "-").replace("\u2010", "-")
                # A long message may break at one of its own spaces.
                flowing = re.sub(r"\s*\n\s*", " ", text)
                for expected in texts:
                    self.assertIn(expected.rstrip("\n"), flowing)
                # As man shows it on an 80-column terminal: no line wider
                # (a full-width character takes two columns), and no space
                # after a Japanese full stop or comma inside a line.
                shown = subprocess.run(["man", "-l", path], stdout=subprocess.PIPE, check=True,
                                       env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                                                MANWIDTH="80")).stdout.decode()
                for line in shown.splitlines():
                    width = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)
                    self.assertLessEqual(width, 80, line)
                    self.assertNotRegex(line, "[。、] ", "a space after 。 or 、")

    def test_completion(self):
        # In each shell, loaded from the file that is installed: FILE
        # completes as a file name, ORDER as the four byte orders, LAYOUT as
        # nothing.
        orders = {"-B", "-b", "-L", "-l"}
        rows = [("Tolvarin ", {"only.bin"}), ("Tolvarin x.bin ", orders), ("Tolvarin x.bin -", orders),
                ("Tolvarin x.bin -L", {"-L"}), ("Tolvarin x.bin x", set()), ("Tolvarin x.bin -B ", set()),
                ("Tolvarin x.bin -B 12", set()), ("tolvarin x.bin ", orders)]
        with tempfile.TemporaryDirectory() as folder:
            pathlib.Path(folder, "only.bin").touch()
            for shell in ("bash", "zsh", "fish"):
                for typed, expected in rows:
                    with self.subTest(shell=shell, typed=typed):
                        if not shutil.which(shell):
                            self.skipTest(f"no {shell} here")
                        self.assertEqual(getattr(self, shell)(typed, folder), expected)

    @staticmethod
    def bash(typed, folder):
        script = ('source "$1"; read -ra COMP_WORDS <<< "$2"; [[ $2 == *" " ]] && COMP_WORDS+=(""); '
                  'COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tolvarin; printf "%s\\n" "${COMPREPLY[@]}"')
        completion = os.path.join(SOURCE_DIR, "packaging", "bash-completion", "Tolvarin")
        result = subprocess.run(["bash", "-c", script, "bash", completion, typed], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=folder, check=True)
        assert result.stderr == b"", result.stderr
        return set(result.stdout.decode().split())

    @staticmethod
    def fish(typed, folder):
        completion = os.path.join(SOURCE_DIR, "packaging", "fish-completion", "Tolvarin.fish")
        result = subprocess.run(["fish", "--no-config", "-c", 'source $argv[1]; complete -C"$argv[2]"', completion,
                                 typed], stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=folder, check=True)
        assert result.stderr == b"", result.stderr
        return {line.split("\t")[0] for line in result.stdout.decode().splitlines()}

    @staticmethod
    def zsh(typed, folder):
        """What zsh's line editor offers on a tab after `typed`: the matches
        it lists, or the one word it inserts."""
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(folder)
            os.execvpe("zsh", ["zsh", "-f", "-i"], dict(os.environ, TERM="dumb", HOME=folder))

        def shown(out):
            return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|[\x07\x08\r]", "", out.decode())

        def settled(done):
            out = b""
            # Up to 10 s until `done`, then until 0.5 s pass with nothing.
            while select.select([fd], [], [], 0.5 if done(out) else 10)[0]:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    break
                out += chunk
            return out

        # The completion from the source tree, or, under
        # TOLVARIN_ZSH_INSTALLED, the installed one, found with no fpath line.
        completions = os.path.join(SOURCE_DIR, "packaging", "zsh-completion")
        fpath = "" if os.environ.get("TOLVARIN_ZSH_INSTALLED") else f"fpath=({completions} $fpath); "
        os.write(fd, f"{fpath}autoload -U compinit; compinit -u; "
                     "zstyle ':completion:*' verbose no; unsetopt list_ambiguous; PS1='> '; print SET${:-TLED}\n".encode())
        # Once compinit is done, however long it took.
        settled(lambda out: b"SETTLED" in out)
        os.write(fd, typed.encode() + b"\t")
        # The tab always shows something past the echoed line: a word put
        # in, a list or a bell, however long a loaded machine takes.
        out = settled(lambda out: b"\x07" in out or not typed.startswith(shown(out)))
        os.close(fd)
        os.waitpid(pid, 0)
        text = shown(out)
        # The line as edited, then, if anything is listed, the list and the
        # line drawn again.
        line, *listed = text.split("\n")
        if listed:
            return set(" ".join(listed[:-1]).split())
        before = typed[:typed.rindex(" ") + 1]
        return {line[len(before):].strip()} if line != typed else set()

if __name__ == "__main__":
    if not TOOL:
        sys.exit("set TOLVARIN to the program to test")
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)


if __name__ == "__main__":
    unittest.main()
