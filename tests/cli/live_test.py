#!/usr/bin/env python3
"""Inputs that pause: every whole field is out before the program waits."""
import os
import random
import shutil
import signal
import subprocess
import time
import unittest

from helpers import (Case, POLL_SHIM, RUNNER, STRACE, TOOL, TRACED, WINDOWS, console, cpu_seconds_while_idle,
                     raw_terminal, read_for, reference_dump, whole_fields)


class Live(Case):
    """Inputs that pause: every whole field is out before the tool waits."""

    PIECES = [b"\x01", b"\x02\x03", b"\x04\x05\x06", bytes(range(7, 12)), bytes(range(256)) * 20 + b"\x0c"]

    def test_whole_fields_are_out_before_each_wait(self):
        # Each way in, the signal that ends the tool, if its input does not
        # end, and whether its poll(2) refuses devices, as macOS's does: Wine
        # shows a FIFO to the Windows program as a pipe, and a serial port
        # that a pseudo-terminal stands behind never ends.
        cases = [("fifo", None, None), ("stdin", None, None),
                 ("com", signal.SIGKILL, None) if WINDOWS else ("pty", signal.SIGINT, None)]
        if not WINDOWS:
            # A terminal's master side as the standard input, and a terminal
            # handed over non-blocking, which must be waited for, not spun on.
            cases += [("pty master as stdin", signal.SIGINT, None)]
            if POLL_SHIM:
                cases += [("pty", signal.SIGINT, "refusing poll"), ("non-blocking pty as stdin", signal.SIGINT,
                                                                    "refusing poll")]
            if STRACE:
                # A poll that fails counts as one that would wait.
                cases += [("fifo", None, "failing poll")]
        for source, ending, poll in cases:
            with self.subTest(source=source, ending=ending, poll=poll):
                self.feed_in_pieces(source, ending, poll)

    def feed_in_pieces(self, source, ending, poll):
        layout, big = "14", False
        stdin, feeder, closers = None, None, []
        env = {"refusing poll": dict(os.environ, LD_PRELOAD=POLL_SHIM, ASAN_OPTIONS="verify_asan_link_order=0"),
               "failing poll": TRACED}.get(poll)
        if source == "fifo":
            # Held open for reading too, so that the tool never finds it
            # without a writer before the first piece.
            path = os.path.join(self.dir.name, f"fifo {poll}")
            os.mkfifo(path)
            feeder = os.open(path, os.O_RDWR)
        elif source == "stdin":
            path, (stdin, feeder) = "/dev/stdin", os.pipe()
        elif source.endswith("as stdin"):
            path, (master, stdin) = "/dev/stdin", raw_terminal()
            if source.startswith("pty master"):
                stdin, feeder = master, stdin
            else:
                feeder = master
                os.set_blocking(stdin, False)
        else:
            feeder, terminal = raw_terminal()
            path = os.ttyname(terminal)
            closers.append(terminal)
            if source == "com":
                link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com5")
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(path, link)
                path = "COM5"
        failing = [STRACE, "-o", os.devnull, "-P", path, "-e", "inject=poll:error=ENOMEM"] if poll == "failing poll" else []
        proc = subprocess.Popen(RUNNER + failing + [TOOL, path, "-L", layout], stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, env=env, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        if stdin is not None:
            os.close(stdin)
        sent, shown = b"", b""
        try:
            for piece in self.PIECES:
                os.write(feeder, piece)
                sent += piece
                expected = console(whole_fields(sent, layout, big))
                # Read as soon as it is all there; the deadline only ends a
                # failing row, so it allows for a loaded machine.
                shown += read_for(proc.stdout, len(expected) - len(shown), 10)
                self.assertEqual(shown, expected, f"after {len(sent)} bytes")
            if not WINDOWS:
                self.assertLess(cpu_seconds_while_idle(proc.pid), 0.1, "the tool spent CPU time waiting")
        finally:
            if ending:
                proc.send_signal(ending)
            os.close(feeder)
            for fd in closers:
                os.close(fd)
            rest = proc.stdout.read()
            proc.stdout.close()
            code = proc.wait(timeout=10)
        if ending:
            self.assertEqual((rest, code), (b"", -ending))
        else:
            self.assertEqual((shown + rest, code), (console(reference_dump(sent, layout, big)), 0))

    @unittest.skipIf(WINDOWS or os.geteuid() != 0 or not shutil.which("unshare"), "tracefs needs root on Linux")
    def test_kernel_file_that_blocks(self):
        # trace_pipe is a regular file of size 0 whose reads wait for more: a
        # marker's record is out while the tool waits. The tracefs is mounted
        # in a mount namespace of the test's own, where one can be made (not
        # in a chroot or an unprivileged container).
        probe = subprocess.run(["unshare", "-m", "true"], stderr=subprocess.PIPE)
        if probe.returncode != 0:
            self.skipTest(f"no mount namespace here: {probe.stderr.decode().strip()}")
        mount = os.path.join(self.dir.name, "tracing")
        os.mkdir(mount)
        script = ('mount -t tracefs nodev "$1" && [ "$(cat "$1/tracing_on")" = 1 ] || exit 77; '
                  '(sleep 0.5; echo marker > "$1/trace_marker") & shift; exec "$@"')
        proc = subprocess.Popen(["unshare", "-m", "sh", "-c", script, "sh", mount] + RUNNER +
                                [TOOL, os.path.join(mount, "trace_pipe"), "-B", "1"], stdout=subprocess.PIPE)
        expected = b"".join(b"%02X \n" % c for c in b"marker\n")
        shown, deadline = b"", time.monotonic() + 10
        while expected not in shown and time.monotonic() < deadline and proc.poll() is None:
            shown += read_for(proc.stdout, 1 << 16, 0.2)
        proc.kill()
        proc.stdout.close()
        if proc.wait() == 77:
            self.skipTest("no tracefs with tracing on here")
        self.assertIn(expected, shown)

    @unittest.skipIf(WINDOWS, "non-blocking descriptors are Linux's")
    def test_non_blocking_output_read_slowly(self):
        data = random.Random(5).randbytes(400_000)
        reader, writer = os.pipe()
        os.set_blocking(writer, False)
        proc = subprocess.Popen(RUNNER + [TOOL, self.file(data), "-B", "8"], stdout=writer, stderr=subprocess.PIPE)
        os.close(writer)
        out = b""
        while chunk := os.read(reader, 32768):
            out += chunk
            time.sleep(0.002)
        os.close(reader)
        self.assertEqual((out, proc.wait(), proc.stderr.read()), (reference_dump(data, "8", True), 0, b""))
        proc.stderr.close()


if __name__ == "__main__":
    unittest.main()
