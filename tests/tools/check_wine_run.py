#!/usr/bin/python3
"""Checks the build's wine-run, the launcher CTest runs every test program
through, with a stand-in for Wine's loader (a shell script named wine64
first on PATH) in a prefix that counts as made.

Under tools/test (VELKARO_RUNNING set) wine-run marks the program as started
in that folder, under its process id; in every case the program's exit
code, or the signal that ended it, must come back unchanged, and a signal
sent to wine-run must reach the program.

Usage: check_wine_run.py WINE_RUN     exit status 0 when every check holds
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

WINE_RUN = None

# The stand-in loader: writes what it saw to $SEEN (the marks in
# VELKARO_RUNNING and the file's first line), then does what its first
# argument after the program says (waiting for TERM half a minute at most).
FAKE_WINE = r'''#!/bin/bash
{
  for mark in "$VELKARO_RUNNING"/*; do
    [ -e "$mark" ] && echo "${mark##*/} $(head -n1 "$mark")"
  done
} >"$SEEN" 2>/dev/null
case $2 in
  exit) exit "$3" ;;
  signal) kill -"$3" $$ ;;
  wait-term)
    trap 'echo got TERM >>"$SEEN"; exit 5' TERM
    touch "$SEEN.ready"
    for i in $(seq 600); do sleep 0.05; done
    exit 6 ;;
esac
'''


class WineRunTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        root = self.folder.name
        self.prefix = os.path.join(root, 'prefix')
        os.makedirs(self.prefix)
        open(os.path.join(self.prefix, '.velkaro-ready'), 'w').close()
        bin_folder = os.path.join(root, 'bin')
        os.makedirs(bin_folder)
        loader = os.path.join(bin_folder, 'wine64')
        with open(loader, 'w') as f:
            f.write(FAKE_WINE)
        os.chmod(loader, 0o755)
        self.running = os.path.join(root, 'running')
        os.makedirs(self.running)
        self.seen = os.path.join(root, 'seen')
        self.env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ['PATH'],
                        VELKARO_WINEPREFIX=self.prefix, SEEN=self.seen)

    def tearDown(self):
        self.folder.cleanup()

    def start(self, *args, running=True):
        env = dict(self.env)
        if running:
            env['VELKARO_RUNNING'] = self.running
        else:
            env.pop('VELKARO_RUNNING', None)
        return subprocess.Popen([WINE_RUN, '/build/bin/some_test.exe'] + list(args), env=env)

    def read_seen(self):
        with open(self.seen) as f:
            return f.read().splitlines()

    def test_ends_as_the_program_ends(self):
        # (arguments, whether marked, the return code that Popen reports:
        # negative for the signal that ended the process)
        cases = [
            (['exit', '0'], True, 0),
            (['exit', '3'], True, 3),
            (['exit', '77'], True, 77),
            (['signal', 'SEGV'], True, -signal.SIGSEGV),
            (['signal', 'KILL'], True, -signal.SIGKILL),
            (['signal', 'ABRT'], True, -signal.SIGABRT),
            (['exit', '3'], False, 3),
            (['signal', 'SEGV'], False, -signal.SIGSEGV),
        ]
        for args, marked, code in cases:
            with self.subTest(args=args, marked=marked):
                for name in os.listdir(self.running):
                    os.remove(os.path.join(self.running, name))
                process = self.start(*args, running=marked)
                self.assertEqual(process.wait(timeout=30), code)

    def test_marks_the_program_under_its_process_id(self):
        process = self.start('exit', '0')
        self.assertEqual(process.wait(timeout=30), 0)
        mark = 'some_test.%d' % process.pid
        self.assertEqual(self.read_seen(), [mark + ' ' + self.prefix])
        self.assertEqual(os.listdir(self.running), [mark])

    def test_a_signal_to_the_launcher_reaches_the_program(self):
        process = self.start('wait-term')
        deadline = time.monotonic() + 30
        while not os.path.exists(self.seen + '.ready'):
            self.assertLess(time.monotonic(), deadline, 'the program never started')
            time.sleep(0.05)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=30), 5)
        self.assertEqual(self.read_seen()[-1], 'got TERM')
        self.assertEqual(os.listdir(self.running), ['some_test.%d' % process.pid])


if __name__ == '__main__':
    WINE_RUN = sys.argv.pop(1)
    unittest.main()
