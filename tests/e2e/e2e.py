#!/usr/bin/python3
"""End-to-end checks of the alarm programs on a pseudo-terminal.

usage: e2e.py [--wine | --emulator COMMAND] PROGRAM SCENARIO

PROGRAM is the path of one of the four programs; its name tells which one it is. With --wine
it is a Windows program, run under Wine, whose console Wine draws onto the terminal with escape
sequences of its own: the checks then read the rendered screen. With --emulator the program
runs under COMMAND, split as a shell would, e.g. 'qemu-arm -L /usr/arm-linux-gnueabihf'.

past_2038 and past_2106 expect the program to read the calendar clock of the preloaded fixture
(tests/fixtures/shifted_clock.cpp), which COMMAND is to load into it, e.g.
'env LD_PRELOAD=.../libshifted_clock.so'. With SHIFTED_CLOCK_RATE=N in the environment every
scenario expects that clock, running N times as fast: its seconds last 1/N of a real one, and
every timing check is made in the program's seconds.
"""

import fcntl
import math
import os
import re
import select
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time

import pyte

from harness import (CLEAR, COLS, ROWS, Failure, Recording, Terminal, bells, redraws, visible,
                     whole_line)

WAKE = [5, 10, 15, 8, 7]
TITLE = ['', '       Velmorand:', '       Programm zum mehrfachen Wecken', '',
         '       (mit bel. Taste weiter)']
CLOSING = ['', '       Beendigung mit bel. Taste']
TITLE_BYTES = (b'\n\r       Velmorand:\n\r       Programm zum mehrfachen Wecken'
               b'\n\n       (mit bel. Taste weiter)\n')
CLOSING_BYTES = b'\n\r       Beendigung mit bel. Taste\n\r       '

# How many of the program's seconds pass in a real one: the preloaded clock's rate.
RATE = int(os.environ.get('SHIFTED_CLOCK_RATE', '1'))

# How far a bell may come after the second it belongs to, in the program's seconds. Generous,
# because the checks run in parallel with other busy programs; the benchmark measures the real
# figures. A busy machine's hold on a process counts RATE times over on the fast clock, and a
# bell still stays short of the next second.
LATE = 0.5 if RATE == 1 else 0.8


def program_time(stamp):
    """A real time stamp in the program's seconds, whose boundaries fall on real multiples of
    1/RATE s."""
    return stamp * RATE


def status_text(idx, tj):
    return f'       [Idx:{idx}]   Zeit:{tj:3d}  [Weckzeiten:   5  10  15   8   7]'


def status_bytes(idx, tj):
    return b'\n\r' + status_text(idx, tj).encode() + b'\r'


def sequential_shown():
    """What each alarm of the sequential program draws, when it follows the clock closely."""
    shown = [list(range(6))]
    shown.append([5] * 6 + list(range(6, 11)))
    shown.append([10] * 11 + list(range(11, 16)))
    shown.append([15] * 16)
    shown.append([15] * 16)
    return shown


class Program:
    def __init__(self, path, wine=False, emulator=()):
        self.path = path
        self.wine = wine
        self.argv = (['wine'] if wine else list(emulator)) + [path]
        self.emulated = bool(emulator)
        name = os.path.basename(path)
        self.sequential = 'sequential' in name
        self.locked = 'locked' in name


def check(condition, term, message):
    if not condition:
        term.fail(message)


def expect_screen(term, rows, cursor, what):
    lines = term.lines()
    want = rows + [''] * (len(lines) - len(rows))
    check(lines == want and term.cursor() == cursor, term,
          f'{what}: expected rows {rows!r} with the cursor at {cursor}')


def start(program, argv=None, env=None):
    term = Terminal(program.argv + (argv or []), env=env, snapshots=program.wine)
    term.wait_for_text('(mit bel. Taste weiter)', 10, 'the title screen')
    term.pump(0.2)
    expect_screen(term, TITLE, (5, 0), 'title screen')
    return term


SHOWN = re.compile(rb'Zeit: *(\d+)')


def wait_for_second(term, tj, timeout=10):
    """Waits until some alarm has drawn elapsed second tj or a later one (read from the stream:
    the unlocked program may wipe the line off the screen before it can be seen). Threads that
    only start after the stamped second has turned begin with second 1."""
    term.wait_until(lambda: any(int(m.group(1)) >= tj for m in SHOWN.finditer(term.data())),
                    timeout, f'an alarm to draw second {tj}')


def finish_cleanly(term, timeout=10):
    rc, before, after = term.finish(timeout)
    check(rc == '0', term, f'exit status {rc}, expected 0')
    check(before == after, term, f'terminal modes changed:\n  before {before}\n  after  {after}')


def start_second(shown):
    """The second the alarms count from, in the program's seconds, from the arrival of the
    first 'Zeit: 1'."""
    first_one = min(t for t, _, tj in shown if tj == 1)
    return math.floor(program_time(first_one)) - 1


def check_bells(term, start_at, due):
    rang = [program_time(t) - start_at for t in bells(term.data(), term.offsets())]
    check(len(rang) == len(due), term, f'{len(rang)} bells, expected {len(due)}')
    late = [round(t - d, 3) for t, d in zip(rang, due)]
    print('bells after the start (s):', [round(t, 3) for t in rang])
    check(all(-0.05 <= x <= LATE for x in late), term,
          f'bells due at {due} s came {late} s late')


def check_whole_lines(term, begin, end):
    """Between two clears stands exactly one complete status line, and so does the screen."""
    data = term.data()[begin:end]
    pieces = data.split(CLEAR)
    check(len(pieces) > 2, term, 'no redraws in the alarm phase')
    # The first piece is empty (the phase starts with a clear); the last ends before the
    # closing clear and so is a redraw too.
    screen = pyte.Screen(100, 30)
    stream = pyte.ByteStream(screen)
    for number, piece in enumerate(pieces[1:], 1):
        match = whole_line(piece)
        check(match is not None, term, f'redraw {number} is not one whole status line: '
                                       f'{visible(piece)}')
        stream.feed(CLEAR + piece)
        rows = [row.rstrip() for row in screen.display]
        want = ['', status_text(int(match.group(1)), int(match.group(2)))] + [''] * 28
        check(rows == want and (screen.cursor.y, screen.cursor.x) == (1, 0), term,
              f'after redraw {number} the screen is not one status line: {rows[:3]}')


HEADER = re.compile(r'       \[Idx:(\d)\]   Zeit:( *\d+)  \[Weckzeiten:')


def check_rendered_alarms(term, program):
    """The alarm phase as the screen showed it: when each alarm drew which second, and, for the
    locked programs, one whole status line on an otherwise empty screen before every clear."""
    snapshots = term.snapshots
    begin = next(i for i, (_, rows) in enumerate(snapshots) if HEADER.search('\n'.join(rows)))
    end = next(i for i, (_, rows) in enumerate(snapshots) if 'Beendigung' in ''.join(rows))
    first_seen = {}
    for stamp, rows in snapshots[begin:end]:
        for row in rows:
            match = HEADER.match(row)
            if match:
                first_seen.setdefault((int(match.group(1)), int(match.group(2))), stamp)
    start_at = math.floor(min(t for (_, tj), t in first_seen.items() if tj == 1)) - 1
    due = [5, 10, 15, 15, 15] if program.sequential else WAKE
    if program.locked or program.sequential:
        # The bell follows the redraw of its second at once; Wine does not pass it to the
        # terminal, so the alarm's last second on the screen stands for it.
        missing = [(n, due[n]) for n in range(5) if (n, due[n]) not in first_seen]
        check(not missing, term, f'never shown: {missing}')
        rang = [round(first_seen[(n, due[n])] - start_at, 3) for n in range(5)]
        print('last redraw of each alarm after the start (s):', rang)
        check(all(-0.05 <= r - d <= LATE for r, d in zip(rang, due)), term,
              f'alarms due at {due} s drew their last second at {rang} s')
    else:
        # Unlocked, another thread's clear may wipe any redraw before Wine shows it, even an
        # alarm's last one, and on a busy machine Wine may show none of an alarm's later
        # seconds; what the screen does show reliably is that no alarm draws past its wake time
        # nor after it, and that some alarm is seen in every second. piped_run checks every
        # redraw and bell from the program's own writes.
        for n in range(5):
            seen = [(t - start_at, tj) for (idx, tj), t in first_seen.items() if idx == n]
            last_time, last_second = max(seen) if seen else (0, 0)
            print(f'alarm {n}: last seen at {last_time:.3f} s showing second {last_second}')
            check(max(tj for _, tj in seen) <= due[n] and last_time <= due[n] + LATE, term,
                  f'alarm {n}, due at {due[n]} s, was last seen showing second {last_second} '
                  f'at {last_time:.3f} s')
        seconds = sorted({tj for _, tj in first_seen})
        check(seconds == list(range(16)), term, f'the screen showed the seconds {seconds}')
    late = sorted(round((t - start_at - tj) * 1000, 2) for (_, tj), t in first_seen.items()
                  if tj > 0 and t == min(u for (_, sj), u in first_seen.items() if sj == tj))
    print('lateness of each new second on the screen (ms):', late)
    if not program.locked:
        return
    for n in range(5):
        seen = sorted(tj for idx, tj in first_seen if idx == n)
        check(seen == list(range(WAKE[n] + 1)), term, f'alarm {n} showed seconds {seen}')
    blank = [''] * len(snapshots[0][1])
    for (_, before), (_, after) in zip(snapshots[begin:end], snapshots[begin + 1:end]):
        check(before[0] == '' and all(row == '' for row in before[2:]), term,
              f'text outside the status row: {before[:4]}')
        if after == blank and before != blank:
            match = HEADER.match(before[1])
            check(match is not None and before[1] == status_text(int(match.group(1)),
                                                                 int(match.group(2))), term,
                  f'a clear came before the status line was whole: {before[1]!r}')


def send_early_in_second(term, keys):
    """Sends keys just after the boundary of one of the program's seconds. The threads take
    their first reading some milliseconds after the table is stamped (tens of them under qemu);
    started so, they all take it in the stamped second, where a thread that only starts in the
    next one would rightly begin with a burst of two redraws."""
    second = 1 / RATE
    time.sleep((0.02 * second - time.time()) % second)
    term.send(keys)


def full_run(program, env=None):
    if RATE > 1 and 'SHIFTED_CLOCK_LOG' not in (env or {}):
        with tempfile.TemporaryDirectory(prefix='alarms-clock-') as folder:
            log = os.path.join(folder, 'clock.log')
            full_run(program, dict(env or {}, SHIFTED_CLOCK_LOG=log))
        return
    term = start(program, env=env)
    send_early_in_second(term, ' ')
    term.wait_for_text('Beendigung mit bel. Taste', 30, 'the closing prompt')
    if RATE > 1:
        check(os.path.exists(env['SHIFTED_CLOCK_LOG']), term, f'SHIFTED_CLOCK_RATE is {RATE}, '
              'but the program did not read the preloaded clock')
    term.pump(0.3)
    expect_screen(term, CLOSING, (2, 7), 'closing screen')
    check(not term.eof, term, 'the program ended without waiting for a key')

    if program.wine:
        check_rendered_alarms(term, program)
        term.send('x')
        finish_cleanly(term)
        return

    check_alarms(term, program)
    term.send('x')
    finish_cleanly(term)


class Piped(Recording):
    """A program with its input and output on pipes instead of a terminal: its own writes, each
    chunk stamped as it arrived. A Windows program's text mode writes a line feed as CR LF,
    which is undone here, so the bytes read as a terminal would receive them."""

    def __init__(self, program):
        self.argv = program.argv
        self.child = subprocess.Popen(self.argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.chunks = []
        self.crlf = program.wine
        self.held = b''

    def send(self, keys):
        self.child.stdin.write(keys.encode())
        self.child.stdin.flush()

    def read_until(self, text, timeout, what):
        end = time.monotonic() + timeout
        while text not in self.data():
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.child.stdout], [], [], left)[0]:
                self.fail('timed out waiting for ' + what)
            data = os.read(self.child.stdout.fileno(), 65536)
            if not data:
                self.fail(f'the output ended before {what}')
            if self.crlf:
                data = self.held + data
                self.held = b'\r' if data.endswith(b'\r') else b''
                data = data[:len(data) - len(self.held)].replace(b'\r\n', b'\n')
            self.chunks.append((time.time(), data))

    def fail(self, message):
        raise Failure(f'{message}\ncommand: {shlex.join(self.argv)}\n'
                      f'last bytes: {visible(self.data())}')


def piped_run(program):
    """The whole run with input and output on pipes: every redraw and bell of the program's own
    writes, and when it arrived, where a console shows only what it has time to draw."""
    piped = Piped(program)
    try:
        piped.read_until(TITLE_BYTES, 10, 'the title')
        send_early_in_second(piped, ' ')
        piped.read_until(CLOSING_BYTES, 30, 'the closing prompt')
        check(piped.data().startswith(TITLE_BYTES) and piped.data().endswith(CLOSING_BYTES),
              piped, 'the output is not the title, the alarms and the closing prompt')
        check(CLEAR not in piped.data(), piped, 'a clear went into the pipe')
        check_alarms(piped, program, whole_lines=False)
        piped.send('x')
        rc = piped.child.wait(10)
        check(rc == 0, piped, f'exit status {rc}, expected 0')
    finally:
        if piped.child.poll() is None:
            piped.child.kill()
            piped.child.wait()


def polled(times, wake, first):
    """Whether one alarm's seconds are what its loop draws from the clock it read: a redraw for
    every second from 0 to the last, each showing the second then read (a second the program
    was held through shows as a repeat of the next), from `first` on, up to the first reading
    at or past `wake`."""
    return (bool(times) and times == sorted(times) and times[0] >= first
            and len(times) == times[-1] + 1 and all(tj >= k for k, tj in enumerate(times))
            and all(tj < wake for tj in times if tj != times[-1]) and times[-1] >= wake)


def drawing_fault(by_alarm, sequential, slow_start=False):
    """What is wrong with the seconds the five alarms drew, or None. Each alarm draws every
    second once, from 0 to its wake time; in the sequential program each begins where the one
    before it ended. On the fast clock a thread's start, or a busy machine holding the program,
    can outlast one of its seconds, which the loop then draws as a repeat of the next; so can a
    host that starts threads slowly (slow_start)."""
    first = 0
    for n, times in enumerate(by_alarm):
        exact = sequential_shown()[n] if sequential else list(range(WAKE[n] + 1))
        if times != exact:
            if (RATE == 1 and not slow_start) or not polled(times, WAKE[n],
                                                            first if sequential else 0):
                return f'alarm {n} drew {times}, expected {exact}'
            print(f'alarm {n} drew {times}: held through a second of the fast clock')
        first = max([first] + times)
    return None


def check_alarms(term, program, whole_lines=True, slow_start=False):
    """The alarm phase in the bytes the terminal received: what each alarm drew, when the bells
    rang and, with the lock and whole_lines, one whole status line between clears."""
    data = term.data()
    shown = redraws(data, term.offsets())
    start_at = start_second(shown)
    by_alarm = [[tj for _, idx, tj in shown if idx == n] for n in range(5)]
    fault = drawing_fault(by_alarm, program.sequential, slow_start)
    check(fault is None, term, fault)
    if program.sequential:
        check_bells(term, start_at, [5, 10, 15, 15, 15])
    else:
        check_bells(term, start_at, sorted(WAKE))
        if program.locked and whole_lines:
            phase_begin = data.index(CLEAR) + len(CLEAR)  # main's clear, then the redraws
            phase_end = data.rindex(CLEAR)
            check_whole_lines(term, phase_begin, phase_end)

    late = [round((program_time(t) - start_at - tj) / RATE * 1000, 2) for t, _, tj in
            {tj: (t, i, tj) for t, i, tj in reversed(shown) if tj > 0}.values()]
    print('lateness of each new second (real ms):', sorted(late))


def keys_queued(program):
    """A key typed during the alarms is neither echoed nor lost: it ends the closing wait."""
    term = start(program)
    term.send(' ')
    wait_for_second(term, 2)
    sent = len(term.data())
    term.send('q')
    term.wait_for_text('Beendigung mit bel. Taste', 30, 'the closing prompt')
    prompt_at = time.time()
    finish_cleanly(term, timeout=2)
    check(time.time() - prompt_at < 1.5, term, 'the queued key did not end the closing wait')
    check(b'q' not in term.data()[sent:], term, 'the key typed during the alarms was echoed')


def arrow_key(program):
    """A key sent as several bytes: its first byte ends the title, the next the closing wait."""
    term = start(program)
    term.send('\x1b[A')
    wait_for_second(term, 0)
    term.wait_for_text('Beendigung mit bel. Taste', 30, 'the closing prompt')
    finish_cleanly(term, timeout=2)


# After the program, reads for 0.3 s whatever input is there or comes, as the shell's next read
# would get it, then prints a marker. Echo stays off, so that input still coming cannot scroll
# the program's last screen away.
BLIND_WRAPPER = ('stty -g > before; "$@"; echo $? > rc; stty -g > after; '
                 'stty -icanon -echo min 0 time 3; dd bs=65536 count=1 of=left 2>/dev/null; '
                 'printf PROMPT')


def send_all(term, data, sent, stop):
    """Writes data to the terminal as a paste arrives, waiting while the terminal's input is
    full, until all is sent or stop is set; notes in sent[0] how much went."""
    view = memoryview(data)
    fd = term.child.child_fd
    try:
        while sent[0] < len(data) and not stop.is_set():
            if select.select([], [fd], [], 0.1)[1]:
                sent[0] += os.write(fd, view[sent[0]:sent[0] + 1024])
    except OSError:  # the terminal has gone
        pass


def blind_run(program, what, at_title=b' ', during=b'', at_closing=b''):
    """One run with keys typed blind: at_title at the title (written as a paste), during once
    the alarms run, at_closing at the closing prompt. Afterwards the next reader of the
    terminal must get nothing of them, and nothing of them was shown."""
    term = Terminal(program.argv, shell=['/bin/dash', '-c', BLIND_WRAPPER, 'dash', *program.argv])
    sent, stop = [0], threading.Event()
    # A daemon: a write that the terminal never takes must not keep the test from ending.
    writer = threading.Thread(target=send_all, args=(term, at_title, sent, stop), daemon=True)
    try:
        term.wait_for_text('(mit bel. Taste weiter)', 10, f'{what}: the title screen')
        shown = len(term.data())
        writer.start()
        wait_for_second(term, 1)
        if during:
            term.send(during)
        # From the bytes: input that comes after the end could scroll the screen.
        term.wait_until(lambda: b'Beendigung mit bel. Taste' in term.data(), 30,
                        f'{what}: the closing prompt')
        if at_closing:
            term.send(at_closing)
        rc, before, after = term.finish(10)
        check(rc == '0', term, f'{what}: exit status {rc}, expected 0')
        check(before == after, term, f'{what}: terminal modes changed:\n  before {before}\n'
                                     f'  after  {after}')
        with open(os.path.join(term.dir, 'left'), 'rb') as f:
            left = f.read()
        check(left == b'', term, f'{what}: the next reader got {len(left)} bytes: '
                                 f'{visible(left, 200)}')
        check(b'TYPED' not in term.data()[shown:], term, f'{what}: the typed text was shown')
    finally:
        stop.set()
        if writer.is_alive():
            writer.join(2)
        term.close()
    print(f'ok: {what} ({sent[0]} bytes at the title)')


def typed_blind(program):
    """A command and Enter typed unseen during the alarms, or typed on after the key at the
    closing prompt, never reaches the shell; the first key typed during the alarms still ends
    the closing wait."""
    blind_run(program, 'typed during the alarms', during=b'echo TYPED\r')
    blind_run(program, 'typed after the closing key', at_closing=b'xecho TYPED\r')


def paste_at_title(program):
    """100 kB pasted at the title: its first key ends the title, its next the closing wait,
    and the rest, however much the terminal still sends after the end, is dropped."""
    paste = (b'echo TYPED\r' * 10000)[:100000]
    blind_run(program, '100 kB pasted at the title', at_title=paste)


# Sets the terminal, which is the program's input and output, non-blocking, then runs it.
NONBLOCKING = 'import os, sys; os.set_blocking(0, False); os.execvp(sys.argv[1], sys.argv[1:])'


def nonblocking_input(program):
    """With its terminal non-blocking, the program still waits for both its keys and loses no
    output."""
    term = Terminal([sys.executable, '-c', NONBLOCKING] + program.argv)
    try:
        term.wait_for_text('(mit bel. Taste weiter)', 10, 'the title screen')
        term.pump(0.5)
        check(not term.eof, term, 'the program did not wait at the title')
        send_early_in_second(term, ' ')
        term.wait_for_text('Beendigung mit bel. Taste', 30, 'the closing prompt')
        term.pump(0.5)
        check(not term.eof, term, 'the program did not wait at the closing prompt')
        check_alarms(term, program)
        term.send('x')
        finish_cleanly(term)
    finally:
        term.close()


def signals_at_start(program):
    """SIGTERM at the very start, from before the program's first print to its title screen:
    however early it comes, the status is honest and the terminal as found."""
    for delay in [0, 0.0003, 0.001, 0.002, 0.003, 0.005, 0.008, 0.012, 0.02, 0.04] * 2:
        term = Terminal(program.argv,
                        shell=['/bin/dash', '-c', ENDED_WRAPPER, 'dash', *program.argv])
        try:
            give_up = time.monotonic() + 5
            pid = None
            while pid is None and time.monotonic() < give_up:
                pid = child_running(term.child.pid, program.path)
            check(pid is not None, term, 'the program did not start')
            time.sleep(delay)
            os.kill(pid, signal.SIGTERM)
            rc, before, after = term.finish(5)
            what = f'SIGTERM {delay * 1000:g} ms after the start'
            check(rc == str(128 + signal.SIGTERM), term, f'{what}: exit status {rc}')
            check(before == after, term, f'{what}: terminal modes changed:\n  before {before}\n'
                                         f'  after  {after}')
        finally:
            term.close()


def child_running(parent, path):
    """The pid of the child of `parent` that runs `path` (or an emulator running it), or None;
    not a child that is still dash, before it runs a command."""
    try:
        with open(f'/proc/{parent}/task/{parent}/children') as f:
            pids = f.read().split()
        for pid in pids:
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                args = f.read().split(b'\0')
            if args[0] != b'/bin/dash' and path.encode() in args:
                return int(pid)
    except OSError:  # it has just ended
        pass
    return None


# Runs the program under dash, which repairs nothing of the terminal after it, then prints a
# marker where a shell would put its prompt; dash notes first a signal that ended the program
# ("Terminated"), except Ctrl-C.
ENDED_WRAPPER = 'ulimit -c 0; stty -g > before; "$@"; echo $? > rc; stty -g > after; printf MARK'
# The trap keeps dash alive through a Ctrl-C meant for the program, which itself starts with the
# default action: a trap with a command is not inherited.
SIGNAL_WRAPPER = 'trap : INT; ' + ENDED_WRAPPER


def rendered(data):
    screen = pyte.Screen(COLS, ROWS)
    pyte.ByteStream(screen).feed(data)
    return [row.rstrip() for row in screen.display], (screen.cursor.y, screen.cursor.x)


def program_bytes(data, signum):
    """What the program wrote, without dash's note of the signal, an emulator's note before it
    and the MARK after them."""
    note = data.rfind(signal.strsignal(signum).encode())
    end = note if note >= 0 else len(data) - len(b'MARK')
    emulator = data.rfind(b'qemu: ', 0, end)
    return data[:emulator if emulator >= 0 else end]


def check_fresh_line(term, what, signum, rows):
    """The program's last screen stands whole, `rows` on top, and the shell's next output starts
    on the line below it, at its start: dash's note of the signal (none after Ctrl-C, and an
    emulator may add one of its own), then MARK. Without `rows`, the screen is what the
    program's bytes drew before dash's note."""
    data = term.data()
    check(data.endswith(b'MARK'), term, f'{what}: no MARK after the program')
    if rows is None:
        drawn, (row, column) = rendered(program_bytes(data, signum))
        check(column == 0 and not any(drawn[row:]), term,
              f'{what}: the program left the cursor at {(row, column)}, not at the start of an '
              f'empty line')
        rows = drawn[:row]
    lines = term.lines()
    check(lines[:len(rows)] == rows, term,
          f'{what}: the shell wrote over the last screen, expected {rows!r} on top')
    after = lines[len(rows):]
    shell = after[:max([n + 1 for n, line in enumerate(after) if line], default=0)]
    check(shell and all(shell) and shell[-1] == 'MARK' and not shell[0].startswith(' '), term,
          f'{what}: the shell\'s output does not start on the line below the last screen')


HEADER_BYTES = re.compile(rb'\r\n\r {7}\[Idx:(\d)\]   Zeit:( *\d+)  \[Weckzeiten:')


def check_cut_redraw(term, program, what, signum):
    """What the program wrote after its last clear, up to the fresh line the signal added, is
    one status line, whole or cut short between its prints: the signal does not wait for the
    redraw it lands in. Without the lock the threads' prints mix anyway, so nothing is
    expected of them."""
    last = program_bytes(term.data(), signum)
    last = last[last.rindex(CLEAR) + len(CLEAR):]
    # The terminal writes the fresh line, CR LF, as CR CR LF.
    check(last.endswith(b'\r\r\n'), term, f'{what}: no fresh line after the last redraw')
    if not (program.locked or program.sequential):
        return
    body = last[:-3].replace(b'\a', b'')
    match = HEADER_BYTES.match(body)
    whole = (status_bytes(int(match.group(1)), int(match.group(2))).replace(b'\n', b'\r\n')
             if match else b'')
    check(whole.startswith(body), term,
          f'{what}: the last redraw is not a status line, whole or cut: {visible(last)}')


def signal_run(program, name, where, by_key=False, wrapper=SIGNAL_WRAPPER, during=None):
    """One run that signal `name` ends `where` (at the title, in the alarm phase or at the
    closing prompt), sent as Ctrl-C if by_key; during(term), if given, once the alarms run."""
    what = f'{name} {where}'
    signum = getattr(signal, name)
    term = Terminal(program.argv, shell=['/bin/dash', '-c', wrapper, 'dash', *program.argv])
    try:
        term.wait_for_text('(mit bel. Taste weiter)', 10, 'the title screen')
        rows = TITLE
        if where != 'at the title':
            term.send(' ')
            wait_for_second(term, 0)
            if during:
                during(term)
        if where == 'in the alarm phase':
            # Away from the turn of one of the program's seconds, where the redraws of the new
            # one are made.
            term.pump(0.3)
            phase = program_time(time.time()) % 1.0
            if not 0.2 <= phase < 0.9:
                time.sleep((0.2 - phase) % 1.0 / RATE)
        elif where == 'at the closing prompt':
            term.wait_for_text('Beendigung mit bel. Taste', 30, f'{what}: the closing prompt')
            term.pump(0.3)
            rows = CLOSING + ['']
        if by_key:
            term.send('\x03')
        else:
            term.kill(signum)
        rc, before, after = term.finish(5)
        check(rc == str(128 + signum), term, f'{what}: exit status {rc}, expected {128 + signum}')
        check(before == after, term, f'{what}: terminal modes changed:\n  before {before}\n'
                                     f'  after  {after}')
        if where == 'in the alarm phase':
            check_cut_redraw(term, program, what, signum)
            rows = None
        check_fresh_line(term, what, signum, rows)
    finally:
        term.close()
    return f'{what}: terminal restored, status {rc}, the shell on a fresh line'


# Each of Ctrl-C, SIGTERM and SIGHUP in the alarm phase, where the programs differ, and one at
# the title. The closing prompt comes only after the whole alarm phase: keys_e2e.py's
# ignored_at_start, which waits it out anyway, ends there by a signal.
SIGNAL_RUNS = [('SIGTERM', 'at the title'), ('SIGINT', 'in the alarm phase'),
               ('SIGTERM', 'in the alarm phase'), ('SIGHUP', 'in the alarm phase')]


def signals(program):
    """Ctrl-C, SIGTERM and SIGHUP at the title and in the alarm phase: the terminal is restored,
    the status honest, and the shell's next output starts a line of its own under the program's
    last screen."""
    for name, where in SIGNAL_RUNS:
        print(signal_run(program, name, where, by_key=name == 'SIGINT'))


def suspend(program):
    """Ctrl-Z gives the shell a sane terminal; fg brings the program's key mode back."""
    term = Terminal([program.path], shell=['/bin/bash', '--norc', '--noprofile', '-i'],
                    env={'PS1': '$ ', 'HISTFILE': '/dev/null'})
    term.wait_for_text('$', 10, 'the shell prompt')
    term.send('stty -g > before\r')
    term.pump(0.3)
    term.send(shlex.join(program.argv) + '\r')
    term.wait_for_text('(mit bel. Taste weiter)', 10, 'the title screen')
    term.send(' ')
    wait_for_second(term, 1)
    term.send('\x1a')
    term.wait_for_text('Stopped', 5, 'the shell to report the stop')
    term.send('stty -g > stopped\r')
    term.pump(0.5)
    term.send('fg\r')
    resumed = len(term.data())
    term.wait_until(lambda: b'[Idx:' in term.data()[resumed:], 5, 'the alarms to go on')
    typed = len(term.data())
    term.send('q')
    term.wait_for_text('Beendigung mit bel. Taste', 30, 'the closing prompt')
    term.wait_until(lambda: term.data().rstrip().endswith(b'$'), 5,
                    'the shell prompt after the program')
    check(b'q' not in term.data()[typed:], term, 'a key typed after fg was echoed')
    term.send('echo "rc=$?"; stty -g > after; exit\r')
    term.wait_until(lambda: term.eof, 5, 'the shell to end')
    before = term.read_file('before')
    check(term.read_file('stopped') == before, term, 'the stopped program left its key mode on')
    check(term.read_file('after') == before, term, 'the terminal was not restored at the end')
    check(b'rc=0' in term.data(), term, 'the program did not end with status 0')


def run_redirected(program, stdout, popen=False):
    """Runs the program with its input at end of file and some command-line arguments; with
    popen, returns the running child."""
    argv = program.argv + ['--help', '-x', 'ä' * 300]
    options = dict(stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                   env=dict(os.environ, TERM='dumb', COLUMNS='3'))
    if popen:
        return subprocess.Popen(argv, **options)
    return subprocess.run(argv, timeout=40, **options)


def input_at_end_of_file(program):
    """No terminal: end of file counts as the key, and the output holds the text alone."""
    result = run_redirected(program, subprocess.PIPE)
    if result.returncode != 0:
        raise Failure(f'exit status {result.returncode}: {result.stderr!r}')
    check_redirected(program, result.stdout)


def check_redirected(program, out):
    """The whole output of a run whose input is at end of file and whose output no terminal."""
    if not out.startswith(TITLE_BYTES) or not out.endswith(CLOSING_BYTES) or CLEAR in out:
        raise Failure(f'unexpected output: {visible(out, 600)}')
    # Nothing waits for a second's turn here; the exact seconds are checked in real time in the
    # full runs.
    alarms = out[len(TITLE_BYTES):len(out) - len(CLOSING_BYTES)].split(b'\a')
    if program.sequential:
        if alarms[-1] or len(alarms) != 6:
            raise Failure(f'not five alarms, each ending in a bell: {visible(out, 600)}')
        by_alarm = [[int(tj) for tj in re.findall(rb'Zeit: *(\d+)', body)] for body in alarms[:5]]
        for idx, (body, times) in enumerate(zip(alarms, by_alarm)):
            if body != b''.join(status_bytes(idx, tj) for tj in times):
                raise Failure(f'alarm {idx} drew more than its status lines: {visible(body)}')
        fault = drawing_fault(by_alarm, True)
        if fault:
            raise Failure(fault)
    else:
        counts = [len(re.findall(rb'\[Idx:%d\]' % idx, out)) for idx in range(5)]
        rung = out.count(b'\a')
        if rung != 5 or any(n < wake + 1 or (RATE == 1 and n != wake + 1)
                            for n, wake in zip(counts, WAKE)):
            raise Failure(f'unexpected output: {counts} status lines of each alarm, {rung} '
                          f'bells: {visible(out, 600)}')


def nonblocking_output(program):
    """An output that is non-blocking and full makes a print wait for room: none is lost."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    filler = b'-' * 4000  # room for no more than one status line
    os.write(write_end, filler)
    os.set_blocking(write_end, False)
    with os.fdopen(read_end, 'rb') as reader:
        result = run_redirected(program, write_end, popen=True)
        os.close(write_end)
        time.sleep(0.5)  # meanwhile the program meets the full pipe
        out = reader.read()
    rc = result.wait(timeout=40)
    if rc != 0:
        raise Failure(f'exit status {rc}: {result.stderr.read()!r}')
    if not out.startswith(filler):
        raise Failure(f'the pipe lost its first bytes: {visible(out[:100])}')
    check_redirected(program, out[len(filler):])


def closed_output(program):
    """A reader that goes away ends the program as it ends any filter, by SIGPIPE; where the
    input is a terminal, the program first gives it back as found."""
    child = subprocess.Popen(program.argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    child.stdout.close()
    rc = child.wait(timeout=40)
    if rc != -signal.SIGPIPE:
        raise Failure(f'exit status {rc} with the output closed, expected {-signal.SIGPIPE}')
    wrapper = 'stty -g > before; { "$@"; echo $? > rc; } | :; stty -g > after; printf MARK'
    term = Terminal(program.argv, shell=['/bin/dash', '-c', wrapper, 'dash', *program.argv])
    try:
        # The title may have gone into the pipe before its reader ended; the alarms' redraws
        # come after.
        term.pump(0.3)
        term.send(' ')
        rc, before, after = term.finish(10)
        check(rc == str(128 + signal.SIGPIPE), term, f'on a terminal: exit status {rc}')
        check(before == after, term, f'terminal modes changed:\n  before {before}\n'
                                     f'  after  {after}')
    finally:
        term.close()


def error_line(program, stdout, shell=None):
    """Runs the program with its input at end of file, `shell` setting limits first; returns
    its exit status, output and error output as text."""
    command = program.argv if shell is None else ['/bin/sh', '-c', shell, 'sh'] + program.argv
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=subprocess.PIPE, timeout=40)
    return result.returncode, result.stdout, result.stderr.decode('utf-8', 'replace')


def output_failure(program):
    """Every write fails (/dev/full; under Wine the Windows program's writes fail with
    ERROR_DISK_FULL): the run goes on to its end, then says so in one German line on the error
    output and ends with status 1."""
    with open('/dev/full', 'wb') as full:
        rc, _, err = error_line(program, full)
    name = os.path.basename(program.path)
    want = (f'{name}: Die Ausgabe konnte nicht geschrieben werden (kein Speicherplatz mehr auf '
            'dem Gerät).\n')
    if program.wine:  # the Windows error code, its line ending and no .exe in the name
        want = (f'{name[:-len(".exe")]}: Die Ausgabe konnte nicht geschrieben werden (kein Platz '
                'mehr frei).\r\n')
    if rc != 1 or err != want:
        raise Failure(f'exit status {rc}, expected 1; error output {err!r}, expected {want!r}')


def thread_start_failure(program):
    """Alarm threads that cannot start, for want of address space for their stacks (1 GB each,
    2.6 GB for the whole process): the started ones are waited for and ring, the closing prompt
    comes, one German line says how many failed and the status is 1."""
    limits = 'ulimit -s 1000000 && ulimit -v 2600000 && exec "$@"'
    rc, out, err = error_line(program, subprocess.PIPE, shell=limits)
    name = re.escape(os.path.basename(program.path))
    match = re.fullmatch(rf'{name}: (\d+) Threads? konnten? nicht gestartet werden\.\n', err)
    failed = int(match.group(1)) if match else 0
    rang = out.count(b'\a')
    print(f'{failed} threads failed to start; {rang} bells')
    if rc != 1 or not 0 < failed < 5 or rang != 5 - failed:
        raise Failure(f'exit status {rc}, {rang} bells, error output {err!r}')
    if not out.endswith(CLOSING_BYTES):
        raise Failure(f'the run did not reach its closing prompt: {visible(out, 600)}')


# The run starts this many seconds before the calendar second that no longer fits the low 31
# or 32 bits, so the alarms count through it.
LEAD = 4


def shifted_run(program, boundary):
    """The whole run under the preloaded clock, starting LEAD seconds before `boundary`."""
    with tempfile.TemporaryDirectory(prefix='alarms-clock-') as folder:
        log = os.path.join(folder, 'clock.log')
        full_run(program, env={'SHIFTED_CLOCK_START': str(boundary - LEAD),
                               'SHIFTED_CLOCK_LOG': log})
        notes = []
        if os.path.exists(log):
            with open(log) as f:
                notes = [line.split() for line in f]
    if not notes:
        raise Failure('the program did not read the shifted clock (it noted nothing)')
    # The program polls the clock without pause, so it sees every second of the run; the
    # alarm phase alone lasts 15 of them.
    failed = [n for n in notes if 'EOVERFLOW' in n]
    seconds = [int(n[-1]) for n in notes]
    widths = sorted({n[0] for n in notes})
    print(f'clock readings from {seconds[0]} to {seconds[-1]} through {widths}')
    if failed or widths != ['64-bit']:
        raise Failure(f'the clock was read through {widths}, failing at {failed[:1]}')
    first = boundary - LEAD
    if seconds != list(range(first, seconds[-1] + 1)) or seconds[-1] < first + 15:
        raise Failure(f'clock readings {seconds}, expected each second from {first} on, '
                      f'past {first + 15}')


def past_2038(program):
    """Through 2038-01-19 03:14:07 UTC, the last second a signed 32-bit count holds."""
    shifted_run(program, 2**31)


def past_2106(program):
    """Through 2106-02-07 06:28:15 UTC, the last second an unsigned 32-bit count holds."""
    shifted_run(program, 2**32)


SCENARIOS = {f.__name__: f for f in [full_run, piped_run, keys_queued, arrow_key, signals, suspend,
                                     input_at_end_of_file, closed_output, past_2038,
                                     past_2106, typed_blind, paste_at_title, nonblocking_input,
                                     nonblocking_output, signals_at_start, output_failure,
                                     thread_start_failure]}


def run(scenarios, usage):
    """Runs the scenario named on the command line against the program named there."""
    args = sys.argv[1:]
    wine = args[:1] == ['--wine']
    args = args[1:] if wine else args
    emulator = []
    if args[:1] == ['--emulator'] and len(args) > 1:
        emulator, args = shlex.split(args[1]), args[2:]
    if len(args) != 2 or args[1] not in scenarios:
        sys.exit(usage + '\nscenarios: ' + ', '.join(scenarios))
    program = Program(os.path.abspath(args[0]), wine, emulator)
    started = time.monotonic()
    try:
        scenarios[args[1]](program)
    except Failure as failure:
        print(f'FAIL {args[1]}: {failure}')
        sys.exit(1)
    print(f'ok {args[1]} ({time.monotonic() - started:.1f} s)')


if __name__ == '__main__':
    run(SCENARIOS, __doc__)
