#!/usr/bin/env python3
"""An input past 4 GiB, and past 2 GiB on a 32-bit program."""
import os
import stat
import subprocess
import unittest

from helpers import Case, RUNNER, TOOL, WINDOWS


@unittest.skipIf(WINDOWS, "a sparse file and a pipe read by this harness")
class Large(Case):
    def test_beyond_four_gib(self):
        # Sparse files ending in 01 02 03 04 05; a 32-bit build also gets
        # one of exactly 2 GiB, the first size past a 32-bit file offset.
        cases = [((4 << 30) + 5, b"0000000000000000 \n0102030405000000 ")]
        with open(TOOL, "rb") as f:
            if f.read(5)[4] == 1:  # a 32-bit ELF program
                cases.append((2 << 30, b"0000000000000000 \n0000000102030405 \n"))
        for size, tail_expected in cases:
            with self.subTest(size=size):
                path = self.file(b"")
                with open(path, "r+b") as f:
                    f.truncate(size - 5)
                    f.seek(size - 5)
                    f.write(b"\x01\x02\x03\x04\x05")
                self.assertTrue(stat.S_ISREG(os.stat(path).st_mode))
                proc = subprocess.Popen(RUNNER + [TOOL, path, "-B", "8"], stdout=subprocess.PIPE)
                total, tail = 0, b""
                while chunk := proc.stdout.read(1 << 20):
                    total += len(chunk)
                    tail = (tail + chunk)[-64:]
                proc.stdout.close()
                self.assertEqual(proc.wait(), 0)
                self.assertEqual(total, (size // 8) * 18 + (17 if size % 8 else 0))
                self.assertEqual(tail[-len(tail_expected):], tail_expected)


if __name__ == "__main__":
    unittest.main()
