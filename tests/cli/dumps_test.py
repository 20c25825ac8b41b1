#!/usr/bin/env python3
"""The program run a row at a time: arguments, messages and dumps."""
import os
import random
import shutil
import unittest

from helpers import (CHARACTER_MESSAGE, Case, EXAMPLE_BIG, EXAMPLE_LITTLE, LENGTH_MESSAGE, OPEN_ERROR, ORDER_MESSAGE,
                     READ_ERROR, RUNNER, SOURCE_DIR, USAGE, WINDOWS, encode, reference_dump, shown)


class Runs(Case):
    """One run of the tool a row: arguments, standard input, the bytes
    expected on standard output (before CR LF), the status, and optionally
    how the tool is run."""

    def test_rows(self):
        for label, args, stdin, expected, status, *how in self.rows():
            with self.subTest(label, args=args):
                self.check(args, expected, status, stdin, **(how[0] if how else {}))

    def rows(self):
        d = self.dir.name
        rows = []
        # The usage screen, its bytes checked against iconv's line by line.
        for text, size in USAGE:
            self.assertEqual(len(encode(text)), size, text)
        screen = b"".join(encode(text) for text, _ in USAGE)
        self.assertTrue(screen.startswith(b"\x95\x5c"), "the title starts with the two bytes of its first character")
        for args in ([], ["x.bin"], ["x.bin", "-B"]):
            rows.append((f"usage after {len(args)} arguments", args, None, screen, 0))

        # The first failing check decides; a refused argument never opens
        # the input, so a FIFO without a writer does not block.
        missing = os.path.join(d, "missing.bin")
        order, length, character = encode(ORDER_MESSAGE), encode(LENGTH_MESSAGE), encode(CHARACTER_MESSAGE)
        opened = encode(OPEN_ERROR) + missing.encode() + b"\n"
        checks = [
            ("l", "112444", order), ("-x", "112444", order), ("-le", "x", order), ("-LE", "1" * 40, order),
            ("", "", order), ("-B", "1" * 31, length), ("-L", "x" * 31, length), ("-B", "3", character),
            ("-b", "0", character), ("-l", "16", character), ("-B", "1 2", character), ("-B", "", character),
            ("-B", "12481248124812481248124812481x", character), ("-B", "1" * 30, opened), ("-L", "8", opened),
            # Look-alikes of a byte order and of digits: checked as typed,
            # never as a copy that maps them to ASCII.
            ("－Ｂ", "112444", order), ("-B", "８", character), ("-L", "¹²", character), ("-B", "８" * 11, length),
        ]
        rows += [(f"check {o!r} {l!r}", [missing, o, l], None, message, 1) for o, l, message in checks]
        fifo = os.path.join(d, "fifo")
        os.mkfifo(fifo)
        rows += [(f"refused before opening {o} {l!r}", [fifo, o, l], None, message, 1)
                 for o, l, message in [("-x", "112444", order), ("-B", "1" * 31, length), ("-L", "3", character)]]

        # Names that open and names that do not; Windows opens names outside
        # its ANSI code page too. A name longer than 4,095 bytes shows its
        # first 4,095 bytes.
        failed = [os.path.join(d, "missing%d%s%n.bin"), "", d, os.path.join(d, "データ.bin")]
        rows += [(f"does not open {path!r}", [path, "-B", "1"], None, encode(OPEN_ERROR) + shown(path) + b"\n", 1)
                 for path in failed]
        os.mkdir(os.path.join(d, "here"))
        rows += [(f"opens {name!r}", [self.file(b"\xab", os.path.join("here", name)), "-B", "1"], None, b"AB \n", 0)
                 for name in ("データ.bin", "😀 100%.bin")]
        long_name = os.path.join(d, "n" * 5000)
        rows.append(("name over 4,095 bytes", [long_name, "-B", "1"], None,
                     encode(OPEN_ERROR) + long_name[:4095].encode() + b"\n", 1))
        if not WINDOWS:  # Windows paths are far shorter than 4,095 bytes
            # A name of exactly 4,095 bytes opens; one byte more is not cut
            # back to an existing file of that name.
            folder = d
            while 4095 - len(folder) > 250:
                folder = os.path.join(folder, "d" * 200)
            os.makedirs(folder)
            name = os.path.join(folder, "f" * (4095 - len(folder) - 1))
            self.assertEqual(len(name), 4095)
            self.file(b"\xab", name)
            rows += [("name of 4,095 bytes", [name, "-B", "1"], None, b"AB \n", 0),
                     ("name of 4,096 bytes", [name + "x", "-B", "1"], None,
                      encode(OPEN_ERROR) + name.encode() + b"\n", 1),
                     # /proc/self/mem fails at its first byte.
                     ("read error", ["/proc/self/mem", "-B", "1"], None, encode(READ_ERROR) + b"/proc/self/mem\n", 1)]

        # Dumps: fixed cases, then random data against the model.
        example = self.file(bytes(range(20)), "example.bin")
        rows.append(("arguments after the third are ignored", [example, "-B", "112444", "-x", "3"], None,
                     EXAMPLE_BIG, 0))
        rows.append(("bundled example", [os.path.join(SOURCE_DIR, "examples", "TEST.bin"), "-B", "112444"], None,
                     EXAMPLE_BIG, 0))
        fixed = [
            (bytes(range(20)), "-B", "112444", EXAMPLE_BIG), (bytes(range(20)), "-b", "112444", EXAMPLE_BIG),
            (bytes(range(20)), "-L", "112444", EXAMPLE_LITTLE), (bytes(range(20)), "-l", "112444", EXAMPLE_LITTLE),
            (b"", "-B", "8", b""), (bytes(range(16)), "-B", "112444", b"00 01 0203 04050607 08090A0B 0C0D0E0F \n"),
            (b"\x12\x34", "-B", "2", b"1234 \n"), (b"\x12\x34", "-L", "2", b"3412 \n"),
            (b"\xaa", "-B", "2", b"AA00 "), (b"\xaa", "-L", "2", b"00AA "),
            (b"\xaa\xbb", "-B", "4", b"AABB0000 "), (b"\xaa\xbb", "-L", "4", b"0000BBAA "),
            (b"\x01\x02\x03", "-B", "8", b"0102030000000000 "), (b"\x01\x02\x03", "-L", "8", b"0000000000030201 "),
            (b"\x01\x02\x03\x04\x05", "-L", "18", b"01 0000000005040302 "),
            (b"\xff\x80\x7f\xfe", "-L", "1", b"FF \n80 \n7F \nFE \n"), (b"\xff\x80\x7f\xfe", "-L", "4", b"FE7F80FF \n"),
        ]
        rows += [(f"dump of {data.hex()} {o} {l}", [self.file(data, f"fixed{i}.bin"), o, l], None, expected, 0)
                 for i, (data, o, l, expected) in enumerate(fixed)]

        # The standard input's names read descriptor 0 itself: from where the
        # caller left it, a file the tool's user could not open by its name;
        # a directory does not open.
        six = self.file(bytes(range(6)), "six.bin")
        for name in ("/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"):
            rows.append((f"{name} read from byte 3", [name, "-B", "1"], self.descriptor(six, 3), b"03 \n04 \n05 \n", 0))
        rows.append(("directory as standard input", ["/dev/stdin", "-B", "1"], self.descriptor(d),
                     encode(OPEN_ERROR) + b"/dev/stdin\n", 1))
        if hasattr(os, "O_DIRECT") and not WINDOWS:
            # Handed over with O_DIRECT, which reads only into aligned blocks
            # (a Windows handle has no such flag; Wine passes it through).
            rows.append(("O_DIRECT standard input", ["/dev/stdin", "-B", "1"],
                         self.descriptor(six, 3, os.O_DIRECT), b"03 \n04 \n05 \n", 0))
        if not WINDOWS and not RUNNER and os.geteuid() == 0 and shutil.which("setpriv"):
            os.chmod(six, 0o600)
            nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            rows.append(("a file only the caller may open", ["/dev/stdin", "-B", "2"], self.descriptor(six),
                         b"0001 \n0203 \n0405 \n", 0, {"server": nobody}))
        rng = random.Random(7)
        data = bytes(rng.getrandbits(8) for _ in range(300_000))
        paths = {len(data): self.file(data, "random.bin"), len(data) - 3: self.file(data[:-3], "cut.bin")}
        for layout in ["1", "8", "112444", "2481", "84218421", "8" * 30, "1" * 30, "124" * 10, "12", "888881"]:
            for o in ("-B", "-L"):
                rows += [(f"model {layout} {o} {size} bytes", [path, o, layout], None,
                          reference_dump(data[:size], layout, o == "-B"), 0) for size, path in paths.items()]
        return rows


if __name__ == "__main__":
    unittest.main()
