#!/usr/bin/env python3
"""The operating system's streams: inputs without a size, output that is
the input, failed writes and reads, the sandbox."""
import ctypes
import errno
import fcntl
import itertools
import os
import pathlib
import random
import re
import resource
import signal
import socket
import struct
import subprocess
import termios
import threading
import unittest

from helpers import (Case, EXAMPLE_BIG, NO_STRACE, READ_ERROR, RUNNER, SANDBOX_PROBE, SERVE, STRACE, TOOL, TRACED,
                     WINDOWS, console, encode, raw_terminal, reference_dump, run, waiting_for_input)


LINUX_ONLY = "/proc, terminals as input and FIFOs without a writer are Linux's"


class Streams(Case):
    def test_inputs_without_a_size(self):
        data = random.Random(3).randbytes(200_001)
        dump = reference_dump(data, "112444", False)
        fifo = os.path.join(self.dir.name, "fifo")
        os.mkfifo(fifo)
        # Arguments, standard input, how the tool is run, what feeds the FIFO
        # or the socket, the dump expected.
        cases = [(["/dev/stdin", "-L", "112444"], data, {}, None, dump)]
        if WINDOWS:
            # A named pipe whose server flushes, disconnects and closes it; a
            # message-mode pipe with a message longer than a read, and one
            # with messages of 0 bytes, neither of which is its end; a
            # non-blocking pipe that is empty for a while.
            cases += [([self.file(data), "-L", "112444"], None, {"server": [SERVE, mode]}, None, dump)
                      for mode in ("pipe", "message", "empty", "nowait")]
        else:
            with open("/proc/version", "rb") as f:
                version = f.read()
            self.assertEqual(os.stat("/proc/version").st_size, 0)
            # A socket, as inetd, socat and systemd hand one over.
            ours, theirs = socket.socketpair()
            self.addCleanup(ours.close)
            cases += [([fifo, "-L", "112444"], None, {}, lambda: pathlib.Path(fifo).write_bytes(data), dump),
                      (["/proc/self/fd/0", "-L", "112444"], ours, {}, lambda: (theirs.sendall(data), theirs.close()),
                       dump),
                      (["/proc/version", "-B", "4"], None, {}, None, reference_dump(version, "4", True))]
            # Records, each read whole however full the block is: 200
            # datagrams or sequenced packets of 1,000 bytes. A datagram
            # socket ends at an empty datagram, a sequenced-packet one when
            # its peer closes.
            records = data[:200_000]
            for kind in (socket.SOCK_DGRAM, socket.SOCK_SEQPACKET):
                reader, sender = socket.socketpair(socket.AF_UNIX, kind)
                self.addCleanup(reader.close)

                def send(sender=sender, end=[b""] if kind == socket.SOCK_DGRAM else []):
                    for record in [records[i:i + 1000] for i in range(0, len(records), 1000)] + end:
                        sender.send(record)
                    sender.close()
                cases.append((["/dev/stdin", "-L", "112444"], reader, {}, send,
                              reference_dump(records, "112444", False)))
        for row, (args, stdin, how, feeder, expected) in enumerate(cases):
            with self.subTest(row=row, args=args[0], how=how):
                writer = threading.Thread(target=feeder) if feeder else None
                if writer:
                    writer.start()
                self.check(args, expected, 0, stdin, **how)
                if writer:
                    writer.join()

    @unittest.skipIf(WINDOWS, LINUX_ONLY)
    def test_terminal_that_hangs_up(self):
        # A terminal that hangs up has ended, blocking or not, whether the
        # hang-up meets a read that waits or one still to come: the whole
        # fields stand, and a cut field is padded as at any end. Named by a
        # session leader without a terminal (a service, setsid), it never
        # becomes the tool's controlling terminal, whose hang-up would kill
        # the tool.
        cases = [(bytes(range(1, 8)), "4", b"01020304 \n05060700 "),
                 (bytes(range(1, 9)), "4", b"01020304 \n05060708 \n"), (b"ABCDE", "1124", b"41 42 4344 45000000 ")]
        ways = [("standard input", True), ("standard input", False), ("by name, session leader", True)]
        for (data, layout, expected), (way, blocking), attempt in itertools.product(cases, ways, range(3)):
            with self.subTest(data=data.hex(), way=way, blocking=blocking, attempt=attempt):
                master, slave = raw_terminal()
                os.set_blocking(slave, blocking)
                os.write(master, data)
                by_name = way.startswith("by name")
                proc = subprocess.Popen(RUNNER + [TOOL, os.ttyname(slave) if by_name else "/dev/stdin", "-B", layout],
                                        stdin=subprocess.DEVNULL if by_name else slave, start_new_session=by_name,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                # The tool waits with every byte taken: a hang-up drops
                # what the terminal still holds.
                unread = lambda: struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD, b"\0" * 4))[0]
                self.assertTrue(waiting_for_input(proc.pid, unread), "the tool never waited for the terminal")
                os.close(master)
                os.close(slave)
                out, err = proc.communicate(timeout=10)
                self.assertEqual((out, err, proc.returncode), (expected, b"", 0))

    def test_output_that_is_the_input(self):
        # Standard output that is the input file with bytes still to read
        # gets nothing and the file stays as it was; a file the shell has
        # emptied is an empty input.
        data = bytes(range(256)) * 800
        path = os.path.join(self.dir.name, "self.bin")
        rows = [("appended to (>>)", "ab", path, 1), ("read and written (1<>)", "r+b", path, 1),
                ("read and written as standard input (0<> 1>&0)", "r+b", "/dev/stdin", 1),
                ("emptied (>)", "wb", path, 0)]
        # A tool that fed the file would fill the disk: a file size limit
        # ends it with SIGXFSZ instead.
        limit = 16 * len(data)
        for label, mode, name, status in rows:
            with self.subTest(label):
                pathlib.Path(path).write_bytes(data)
                with open(path, mode) as out:
                    result = subprocess.run(RUNNER + [TOOL, name, "-B", "1"], stdin=out if name == "/dev/stdin" else None,
                                            stdout=out, stderr=subprocess.PIPE, timeout=120,
                                            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
                self.assertEqual((result.stderr, result.returncode), (b"", status))
                self.assertEqual(pathlib.Path(path).read_bytes(), data if status else b"")

    def test_failed_writes(self):
        small = self.file(bytes(range(20)))
        large = self.file(bytes(1_000_000), "large.bin")
        for args in ([], [small, "-B", "112444"], [large, "-L", "1"], ["missing", "-x", "1"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                _, err, code = run(args, stdout=full)
                self.assertEqual((err, code), (b"", 1))

    def test_closed_pipe(self):
        # SIGPIPE ends the tool; on Windows the write fails: status 1.
        path = self.file(bytes(5_000_000))
        proc = subprocess.Popen(RUNNER + [TOOL, path, "-B", "1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(proc.stdout.read(10), console(b"00 \n00 \n00")[:10])
        proc.stdout.close()
        self.assertEqual(proc.wait(timeout=60), 1 if WINDOWS else -signal.SIGPIPE)
        self.assertEqual(proc.stderr.read(), b"")
        proc.stderr.close()

    @unittest.skipUnless(STRACE, NO_STRACE)
    def test_injected_faults(self):
        # Faults injected into the tool's reads, writes and polls of its
        # input and output alone. Transient ones change nothing. A failed
        # read ends the dump so far with the read-error message, the name and
        # status 1. A failed write ends the tool at once with status 1 after
        # a clean prefix of the dump.
        data = random.Random(11).randbytes(300_000)
        dump = reference_dump(data, "112444", False)
        faults = [("read,write,poll", "EINTR", "2+2"), ("read,write,poll", "EAGAIN", "2+2"), ("read", "EIO", "2"),
                  ("write", "ENOSPC", "3"), ("write", "EIO", "3")]
        for (calls, error, when), source in itertools.product(faults, ("file", "pipe", "fifo")):
            with self.subTest(fault=f"{error} on {calls}, call {when}", source=source):
                name, out, code, calls_made = self.injected(source, data, f"inject={calls}:error={error}:when={when}")
                injected = [i for i, (_, result) in enumerate(calls_made) if result is None]
                self.assertTrue(injected, "no fault was injected")
                if error in ("EINTR", "EAGAIN"):
                    self.assertEqual((out, code), (dump, 0))
                    continue
                before = calls_made[:injected[0]]
                if calls == "read":
                    so_far = reference_dump(data[:sum(got for call, got in before if call == "read")], "112444", False)
                    line_end = b"\n" if so_far and not so_far.endswith(b"\n") else b""
                    self.assertEqual((out, code), (so_far + line_end + encode(READ_ERROR) + name.encode() + b"\n", 1))
                else:
                    self.assertEqual((out, code), (dump[:sum(n for call, n in before if call == "write")], 1))
                    self.assertEqual([call for call, _ in calls_made[injected[0] + 1:] if call == "write"], [])

    def injected(self, source, data, fault):
        """Dumps `data` from a file, a pipe or a FIFO into a pipe under
        strace's `fault` on the calls that touch either. Returns the input's
        name, the output, the status, and the reads and writes made, in
        order, with what each returned (None for an injected fault)."""
        output, writer = os.pipe()
        feeder = None
        if source == "file":
            name = watched = self.file(data)
        elif source == "pipe":
            name, (reader, fed) = "/dev/stdin", os.pipe()
            watched = f"pipe:[{os.fstat(reader).st_ino}]"
            feeder = lambda: os.write(fed, data)
        else:
            name = watched = os.path.join(self.dir.name, f"fifo {fault}")
            os.mkfifo(name)
            fed = None

            def feeder():
                nonlocal fed
                fed = os.open(name, os.O_WRONLY)
                os.write(fed, data)

        def feed():
            try:
                feeder()
            except BrokenPipeError:  # the tool ended at its fault, as it should
                pass
            finally:
                os.close(fed)
        trace = os.path.join(self.dir.name, "trace")
        proc = subprocess.Popen([STRACE, "-o", trace, "-P", watched, "-P", f"pipe:[{os.fstat(output).st_ino}]",
                                 "-e", "trace=read,write", "-e", fault, TOOL, name, "-L", "112444"],
                                stdin=reader if source == "pipe" else None, stdout=writer, stderr=subprocess.PIPE,
                                env=TRACED)
        os.close(writer)
        if source == "pipe":
            os.close(reader)
        thread = threading.Thread(target=feed) if feeder else None
        if thread:
            thread.start()
        out = b""
        while chunk := os.read(output, 1 << 16):
            out += chunk
        os.close(output)
        if thread:
            thread.join()
        self.assertEqual(proc.stderr.read(), b"")
        proc.stderr.close()
        code = proc.wait(timeout=60)
        calls = [(m[1], None if m[2].endswith("(INJECTED)") else int(m[2].split()[0]))
                 for m in re.finditer(r"^(read|write)\(.*\) += (.*)$", pathlib.Path(trace).read_text(), re.M)]
        return name, out, code, calls

    @unittest.skipUnless(SANDBOX_PROBE, "the probe is preloaded into a dynamic Linux program run natively")
    def test_sandbox(self):
        # Before the input is open the probe's every attempt succeeds; after
        # it, each that the kernel's Landlock ABI covers is refused. The dump
        # is the same either way.
        libc = ctypes.CDLL(None, use_errno=True)
        libc.syscall.restype = ctypes.c_long
        abi = libc.syscall(444, None, 0, 1)  # landlock_create_ruleset(NULL, 0, LANDLOCK_CREATE_RULESET_VERSION)
        why = os.strerror(ctypes.get_errno())
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        abstract = socket.socket(socket.AF_UNIX)
        self.addCleanup(abstract.close)
        abstract.bind(f"\0tolvarin-probe-{os.getpid()}")
        abstract.listen()
        env = dict(os.environ, LD_PRELOAD=SANDBOX_PROBE, ASAN_OPTIONS="verify_asan_link_order=0",
                   TOLVARIN_PROBE_FILE=self.file(b"private"), TOLVARIN_PROBE_PORT=str(listener.getsockname()[1]),
                   TOLVARIN_PROBE_SOCKET=f"tolvarin-probe-{os.getpid()}")
        refused = lambda level, error: error if abi >= level else 0
        rows = [("before", (0, 0, 0, 0, 0)),
                ("after", (errno.EACCES, errno.EACCES, refused(4, errno.EACCES), refused(6, errno.EPERM),
                           refused(6, errno.EPERM)))]
        for when, expected in rows:
            with self.subTest(when):
                if when == "after" and abi < 1:
                    self.skipTest(f"no Landlock here: {why}")
                result = subprocess.run([TOOL, self.file(bytes(range(20))), "-B", "112444"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=dict(env, TOLVARIN_PROBE=when), timeout=60)
                self.assertEqual((result.stdout, result.returncode), (EXAMPLE_BIG, 0))
                self.assertEqual(result.stderr.decode(), "open=%d run=%d tcp=%d unix=%d signal=%d\n" % expected)


if __name__ == "__main__":
    unittest.main()
