#!/usr/bin/python3
"""Checks tools/test's handling of Wine's servers with stand-ins: a copy of
the scripts whose build step does nothing, and on PATH a stand-in CTest that
runs shell commands, Wine's loader, and Wine's server. Their processes are
copies of bash named like Wine's, so that the scripts take them for Wine's;
the Windows programs are shell scripts.

Usage: check_test_run.py SOURCE_DIR     exit status 0 when every check holds
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

SOURCE = None

# Wine's loader: runs the program in a process named like Wine's; Windows'
# cmd.exe waits on "pause" (its input is a pipe that nobody writes) and
# ends at once otherwise.
WINE64 = r'''#!/bin/bash
case $1 in
  *cmd.exe) [ "$3" != pause ] || exec "$BIN/winebash" -c 'read -r _'; exit 0 ;;
  *) exec "$BIN/winebash" "$@" ;;
esac
'''

# Wine's server: -p... starts one for WINEPREFIX, a process named like
# Wine's server that waits until it is killed, unless one runs there
# (status 2); -k ends it.
WINESERVER = r'''#!/bin/bash
pidfile=$WINEPREFIX/server.pid
running() { pid=$(cat "$pidfile" 2>/dev/null) && [[ $(ps -o stat= -p "$pid") == [RSD]* ]]; }
case $1 in
  -p*)
    ! running || exit 2
    rm -f "$pidfile"
    setsid "$BIN/wineserver-bash" -c 'echo $$ >"$0"; read -r _ <>"$1"' "$pidfile" "$BIN/fifo" \
      </dev/null >/dev/null 2>&1 &
    until [ -s "$pidfile" ]; do sleep 0.01; done ;;
  -k) ! running || kill "$pid" ;;
esac
'''

# CTest: for --show-only, the prefixes in $PREFIXES as tests' environment;
# otherwise runs the shell commands in $TESTS.
CTEST = r'''#!/bin/bash
case $1 in
  --show-only=*) for p in $PREFIXES; do echo "\"VELKARO_WINEPREFIX=$p\""; done ;;
  *) eval "$TESTS" ;;
esac
'''

# The Windows programs. Each notes in $LOG its name, its prefix's name, and
# whether that prefix's server was up.
NOTE = r'''note() {
  local state
  state=$(ps -o stat= -p "$(cat "$WINEPREFIX/server.pid")")
  [[ $state == [RSD]* ]] && state=up || state=down
  echo "${0##*/} ${WINEPREFIX##*/} $1$state" >>"$LOG"
}
'''
PROGRAMS = {
    'ok.exe': 'note',
    # Wait $1 seconds.
    'slow.exe': 'note "started, "; read -r -t "$1" _ <>"$BIN/fifo"; note',
    'other.exe': 'note "started, "; read -r -t "$1" _ <>"$BIN/fifo"; note',
    # Ends with status 0 as its prefix's server dies.
    'cut.exe': 'note; kill -SEGV "$(cat "$WINEPREFIX/server.pid")"',
}


class Fixture:
    """A folder with the copy of the scripts, a build folder with its
    wine-run and prefix, two other prefixes x and x2, and the stand-ins."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.top = top = self.folder.name
        self.root = os.path.join(top, 'root')
        self.build = os.path.join(top, 'build')
        self.bin = os.path.join(top, 'bin')
        self.programs = os.path.join(top, 'programs')
        self.log = os.path.join(top, 'log')
        tools = os.path.join(self.root, 'tools')
        for folder in (tools, self.bin, self.programs):
            os.makedirs(folder)
        for name in ('test', 'common.sh', 'wine-servers.sh', 'wine-prefix', 'no-32bit'):
            shutil.copy(os.path.join(SOURCE, 'tools', name), tools)
        self.write(os.path.join(tools, 'build'), '#!/bin/sh\n')
        with open(os.path.join(SOURCE, 'tools', 'wine-run.in')) as f:
            wine_run = f.read()
        wine_run = wine_run.replace('@CMAKE_SOURCE_DIR@', self.root)
        self.write(os.path.join(self.build, 'wine-run'),
                   wine_run.replace('@CMAKE_BINARY_DIR@', self.build))
        for prefix in (os.path.join(self.build, 'wineprefix'), self.prefix('x'), self.prefix('x2')):
            os.makedirs(prefix)
            open(os.path.join(prefix, '.velkaro-ready'), 'w').close()
        bash = shutil.which('bash')
        for name in ('winebash', 'wineserver-bash'):
            shutil.copy(bash, os.path.join(self.bin, name))
        os.mkfifo(os.path.join(self.bin, 'fifo'))
        self.write(os.path.join(self.bin, 'wine64'), WINE64)
        self.write(os.path.join(self.bin, 'wineserver'), WINESERVER)
        self.write(os.path.join(self.bin, 'ctest'), CTEST)
        for name, body in PROGRAMS.items():
            self.write(os.path.join(self.programs, name), NOTE + body + '\n')
        self.env = {name: value for name, value in os.environ.items()
                    if not name.startswith(('VELKARO_', 'WINE'))}
        self.env.update(PATH=self.bin + os.pathsep + os.environ['PATH'], BIN=self.bin,
                        P=self.programs, T=top, LOG=self.log, VELKARO_BUILD=self.build,
                        VELKARO_JOBS='2')

    @staticmethod
    def write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)
        os.chmod(path, 0o755)

    def prefix(self, name):
        return os.path.join(self.top, name)

    def start(self, tests, prefixes=(), **env):
        """Starts tools/test, its output going to a file, as the leader of a
        process group of its own."""
        run_env = dict(self.env, TESTS=textwrap.dedent(tests),
                       PREFIXES=' '.join(self.prefix(p) for p in prefixes), **env)
        output = tempfile.TemporaryFile(mode='w+')
        process = subprocess.Popen([os.path.join(self.root, 'tools', 'test')], env=run_env,
                                   stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        process.output = output
        return process

    def run(self, tests, prefixes=(), **env):
        """Runs tools/test; its exit status, and its output's lines."""
        return self.finish(self.start(tests, prefixes, **env))

    @staticmethod
    def finish(process):
        """Waits for a run; its exit status, and its output's lines."""
        status = process.wait(timeout=60)
        with process.output:
            process.output.seek(0)
            return status, process.output.read().splitlines()

    def clear_notes(self):
        if os.path.exists(self.log):
            os.remove(self.log)

    def notes(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def processes(self):
        """The processes that are not zombies and whose environment names
        the fixture's folder: (process id, command line)."""
        found = []
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open('/proc/%s/environ' % pid, 'rb') as f:
                    if self.top.encode() not in f.read():
                        continue
                if not alive(int(pid)):
                    continue
                with open('/proc/%s/cmdline' % pid, 'rb') as f:
                    found.append((int(pid), f.read().replace(b'\0', b' ').decode().strip()))
            except OSError:
                pass
        return found

    def end(self):
        for pid, _ in self.processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.folder.cleanup()


def alive(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


def deaths(lines):
    """The lines about deaths, up to the server's output."""
    return [line.split(' (its output')[0] for line in lines if 'died' in line]


class TestRunTest(unittest.TestCase):
    def setUp(self):
        self.fixture = Fixture()
        self.addCleanup(self.fixture.end)

    def test_a_death_of_a_server_fails_the_run_and_names_the_tests_it_cut_off(self):
        # (what happens, the tests' own prefixes, the tests, the caller's
        # environment, whether the run passes, the lines about deaths, the
        # programs' notes)
        cases = [
            ('no death', ['x2'], '''
                ./wine-run "$P/ok.exe"
                VELKARO_WINEPREFIX=$T/x2 ./wine-run "$P/ok.exe"
             ''', {}, True, [], ['ok.exe wineprefix up', 'ok.exe x2 up']),
            ('a death as the last test ends, just before CTest', [], '''
                ./wine-run "$P/cut.exe"
             ''', {}, False,
             ["Wine's server of wineprefix died during the run while these tests ran: cut"],
             ['cut.exe wineprefix up']),
            ('a death among tests of several prefixes; the tests after it run', ['x', 'x2'], '''
                VELKARO_WINEPREFIX=$T/x ./wine-run "$P/ok.exe"
                VELKARO_WINEPREFIX=$T/x2 ./wine-run "$P/other.exe" 3 &
                VELKARO_WINEPREFIX=$T/x ./wine-run "$P/slow.exe" 3 &
                sleep 1
                VELKARO_WINEPREFIX=$T/x ./wine-run "$P/cut.exe"
                sleep 1
                VELKARO_WINEPREFIX=$T/x ./wine-run "$P/ok.exe"
                ./wine-run "$P/ok.exe"
                wait
             ''', {}, False,
             ["Wine's server of x died during the run while these tests ran: cut slow"],
             ['ok.exe x up', 'other.exe x2 started, up', 'slow.exe x started, up',
              'cut.exe x up', 'ok.exe x up', 'ok.exe wineprefix up', 'other.exe x2 up']),
            ("a prefix in the caller's environment", [], '''
                ./wine-run "$P/ok.exe"
             ''', {'VELKARO_WINEPREFIX': self.fixture.prefix('x')}, True, [],
             ['ok.exe wineprefix up']),
        ]
        for what, prefixes, tests, env, passes, death_lines, notes in cases:
            with self.subTest(what):
                self.fixture.clear_notes()
                status, lines = self.fixture.run(tests, prefixes, **env)
                self.assertEqual(status == 0, passes, lines)
                self.assertEqual(deaths(lines), death_lines, lines)
                self.assertEqual(sorted(self.fixture.notes()), sorted(notes), lines)

    def test_a_stopped_run_leaves_nothing_that_acts_on_the_next(self):
        # (how the run is stopped, the signal, whether to its whole process
        # group, the status it ends with, what of it may be left after a
        # while: the servers, the test that was running)
        cases = [
            ('SIGKILL to tools/test alone', signal.SIGKILL, False, -signal.SIGKILL,
             ('wineserver-bash', 'slow.exe')),
            ('SIGKILL to its process group', signal.SIGKILL, True, -signal.SIGKILL,
             ('wineserver-bash',)),
            ('SIGTERM to tools/test', signal.SIGTERM, False, 128 + signal.SIGTERM, ()),
        ]
        for how, sent, group, stopped_status, may_stay in cases:
            with self.subTest(how):
                self.fixture.clear_notes()
                stopped = self.fixture.start('VELKARO_WINEPREFIX=$T/x2 ./wine-run "$P/slow.exe" 30',
                                             ['x2'])
                deadline = time.monotonic() + 30
                while 'slow.exe x2 started, up' not in self.fixture.notes():
                    self.assertLess(time.monotonic(), deadline, 'the test never started')
                    time.sleep(0.05)
                (os.killpg if group else os.kill)(stopped.pid, sent)
                self.assertEqual(stopped.wait(timeout=30), stopped_status)
                stopped.output.close()
                time.sleep(2)
                left = self.fixture.processes()
                for pid, command in left:
                    self.assertTrue(any(word in command for word in may_stay), command)
                # The next run: while it runs, nothing is left of the stopped
                # one; it passes, and leaves nothing either.
                following = self.fixture.start('./wine-run "$P/ok.exe"; sleep 2')
                while len(self.fixture.notes()) < 2:
                    self.assertIsNone(following.poll(), 'the next run ended early')
                    time.sleep(0.05)
                self.assertEqual([(pid, command) for pid, command in left if alive(pid)], [])
                status, lines = self.fixture.finish(following)
                self.assertEqual(status, 0, lines)
                self.assertEqual(deaths(lines), [], lines)
                self.assertEqual(self.fixture.notes()[-1], 'ok.exe wineprefix up', lines)
                self.assertEqual(self.fixture.processes(), [])


class WinePidsTest(unittest.TestCase):
    """wine_pids finds exactly the Wine processes of one prefix."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.top = self.folder.name

    def wine_pids(self, prefix, proc=None):
        env = dict(os.environ)
        if proc:
            env['VELKARO_PROC'] = proc
        out = subprocess.run(
            ['bash', '-c', 'source "$0"; wine_pids "$1"',
             os.path.join(SOURCE, 'tools', 'wine-servers.sh'), prefix],
            env=env, check=True, capture_output=True, text=True).stdout
        return sorted(int(pid) for pid in out.split())

    def test_only_the_wine_processes_of_the_exact_prefix(self):
        shutil.copy(shutil.which('bash'), os.path.join(self.top, 'winebash'))
        shutil.copy(sys.executable, os.path.join(self.top, 'winepython'))
        fifo = os.path.join(self.top, 'fifo')
        os.mkfifo(fifo)
        x = os.path.join(self.top, 'x')
        processes = {}

        def start(name, prefix, *command):
            processes[name] = subprocess.Popen(
                command, env=dict(os.environ, WINEPREFIX=prefix), stdout=subprocess.PIPE)
            self.addCleanup(processes[name].stdout.close)
            self.addCleanup(processes[name].wait)
            self.addCleanup(processes[name].kill)

        wait = ['-c', 'echo; read -r _ <>"$0"', fifo]
        start('x', x, os.path.join(self.top, 'winebash'), *wait)
        start('x2', x + '2', os.path.join(self.top, 'winebash'), *wait)
        start('x/', x + '/', os.path.join(self.top, 'winebash'), *wait)
        start('not Wine', x, 'bash', *wait)
        # A Wine process whose main thread has ended.
        start('no main thread', x, os.path.join(self.top, 'winepython'), '-c', textwrap.dedent('''
            import ctypes, threading, time
            threading.Thread(target=time.sleep, args=(60,)).start()
            print(flush=True)
            ctypes.CDLL(None).pthread_exit(None)
        '''))
        for process in processes.values():
            process.stdout.readline()
        pid = {name: process.pid for name, process in processes.items()}
        self.assertEqual(self.wine_pids(x), sorted([pid['x'], pid['no main thread']]))
        self.assertEqual(self.wine_pids(x + '2'), [pid['x2']])
        self.assertEqual(self.wine_pids(x + '/'), [pid['x/']])
        self.assertEqual(self.wine_pids(os.path.join(self.top, 'y')), [])

    def test_a_process_seen_through_its_threads(self):
        # A stand-in /proc: (process id, [(thread id, environment or None
        # where it cannot be read, program)]); the main thread is the first.
        x = '/prefixes/x'
        table = [
            # Its main thread has ended: on older kernels its environment
            # reads as empty...
            (100, [(100, b'', None), (101, b'WINEPREFIX=/prefixes/x\0', 'wine64-preloader')]),
            # ...and on newer ones it cannot be read.
            (200, [(200, None, None), (201, b'A=1\0WINEPREFIX=/prefixes/x\0', 'wineserver64')]),
            (300, [(300, b'WINEPREFIX=/prefixes/x\0', 'sleep')]),
            (400, [(400, b'WINEPREFIX=/prefixes/x2\0', 'wine64')]),
            (500, [(500, b'', None)]),
        ]
        proc = os.path.join(self.top, 'proc')
        for pid, threads in table:
            folders = [os.path.join(proc, str(pid))] + [
                os.path.join(proc, str(pid), 'task', str(tid)) for tid, _, _ in threads]
            for folder, (tid, environ, program) in zip(folders, threads[:1] + threads):
                os.makedirs(folder, exist_ok=True)
                if environ is None:
                    os.symlink('/nowhere', os.path.join(folder, 'environ'))
                else:
                    with open(os.path.join(folder, 'environ'), 'wb') as f:
                        f.write(environ)
                if program:
                    os.symlink('/usr/lib/wine/' + program, os.path.join(folder, 'exe'))
        self.assertEqual(self.wine_pids(x, proc), [100, 200])


if __name__ == '__main__':
    SOURCE = sys.argv.pop(1)
    unittest.main()
