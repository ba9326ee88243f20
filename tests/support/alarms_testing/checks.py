"""The checks of a run that the end-to-end scenarios, the page's tests and the pupils' code
tasks share: which program runs and how, the screens it shows, what each alarm drew and when
the bells rang, and the command line every scenario script takes.

With SHIFTED_CLOCK_RATE=N in the environment the program is expected to read the preloaded
clock (tests/fixtures/shifted_clock.cpp) running N times as fast: its seconds last 1/N of a
real one, and every timing check is made in the program's seconds.
"""

import concurrent.futures
import os
import re
import shlex
import sys
import time

import pyte

from . import programs
from .screen import (CLEAR, CLOSING, CLOSING_TEXT, SEQUENTIAL_BELLS, SHOWN, STATUS, TITLE, TITLE_TEXT,
                     WAKE, status_text, whole_line)
from .stream import bells, first_second, redraws
from .terminal import COLS, ROWS, Failure, Terminal, visible

# How many of the program's seconds pass in a real one: the preloaded clock's rate.
RATE = int(os.environ.get('SHIFTED_CLOCK_RATE', '1'))

# How far a bell may come after the second it belongs to, on the real clock, in seconds.
# Generous, because the checks run in parallel with other busy programs; the benchmark measures
# the real figures. On the fast clock a bell is judged by where it stands in the output instead
# (bell_order_fault), since there the test's reader, held by a busy machine, can take a chunk
# later than a program second after it was written.
LATE = 0.5


class Program:
    """One program to run: its path, how it runs (under Wine, or an emulator's command) and its
    build choices from the program list, found by its file name."""

    def __init__(self, path, wine=False, emulator=()):
        self.path = path
        self.wine = wine
        self.argv = (['wine'] if wine else list(emulator)) + [path]
        self.emulated = bool(emulator)
        entry = programs.find(path)
        if entry is None:
            raise Failure(f'{path} is none of the programs of cmake/programs.cmake')
        self.name = entry['name']
        self.driver = entry['driver']
        self.display_lock = entry['display_lock']
        self.time_bits = entry['time_bits']

    @property
    def sequential(self):
        return self.driver == 'sequential'


def program_time(stamp):
    """A real time stamp in the program's seconds, whose boundaries fall on real multiples of
    1/RATE s."""
    return stamp * RATE


def check(condition, term, message):
    if not condition:
        term.fail(message)


def expect_screen(term, rows, cursor, what):
    lines = term.lines()
    want = rows + [''] * (len(lines) - len(rows))
    check(lines == want and term.cursor() == cursor, term,
          f'{what}: expected rows {rows!r} with the cursor at {cursor}')


def rendered(data):
    """The rows and the cursor that the bytes leave on a terminal of the tests' size."""
    screen = pyte.Screen(COLS, ROWS)
    pyte.ByteStream(screen).feed(data)
    return [row.rstrip() for row in screen.display], (screen.cursor.y, screen.cursor.x)


def start(program, argv=None, env=None, held=False):
    """The program on a terminal, showing its title screen; with held, on a clock that stands
    at its start until term.release_clock()."""
    term = Terminal(program.argv + (argv or []), env=env, snapshots=program.wine, held=held)
    term.wait_for_text(TITLE_TEXT, 10, 'the title screen')
    term.pump(0.2)
    expect_screen(term, TITLE, (5, 0), 'title screen')
    return term


def wait_for_second(term, tj, timeout=10):
    """Waits until some alarm has drawn elapsed second tj or a later one (read from the stream:
    the unlocked program may wipe the line off the screen before it can be seen). Threads that
    only start after the stamped second has turned begin with second 1."""
    term.wait_until(lambda: any(int(m.group(1)) >= tj for m in SHOWN.finditer(term.data())),
                    timeout, f'an alarm to draw second {tj}')


def finish_cleanly(term, timeout=10, what=None):
    """Waits for the end: exit status 0 and the terminal's modes as found; `what` names the
    case in the messages."""
    rc, before, after = term.finish(timeout)
    said = f'{what}: ' if what else ''
    check(rc == '0', term, f'{said}exit status {rc}, expected 0')
    check(before == after, term,
          f'{said}terminal modes changed:\n  before {before}\n  after  {after}')


def send_early_in_second(term, keys):
    """Sends keys just after the boundary of one of the program's seconds. The threads take
    their first reading some milliseconds after the table is stamped (tens of them under qemu);
    started so, they all take it in the stamped second, where a thread that only starts in the
    next one would rightly begin with a burst of two redraws."""
    second = 1 / RATE
    time.sleep((0.02 * second - time.time()) % second)
    term.send(keys)


def start_second(shown):
    """The second the alarms count from, in the program's seconds."""
    return first_second([(program_time(t), idx, tj) for t, idx, tj in shown])


def check_bells(term, due):
    """The bells, due at the seconds `due` in the order they ring. On the real clock each comes
    within LATE of its second by arrival time; on the fast clock each stands in the output
    right after its alarm's last redraw, before any redraw of a later second."""
    data = term.data()
    marks = bells(data, term.offsets())
    check(len(marks) == len(due), term, f'{len(marks)} bells, expected {len(due)}')
    if RATE > 1:
        fault = bell_order_fault(data, due)
        check(fault is None, term, fault)
        return
    start_at = start_second(redraws(data, term.offsets()))
    rang = [program_time(t) - start_at for t in marks]
    late = [round(t - d, 3) for t, d in zip(rang, due)]
    print('bells after the start (s):', [round(t, 3) for t in rang])
    check(all(-0.05 <= x <= LATE for x in late), term,
          f'bells due at {due} s came {late} s late')


def bell_order_fault(data, due):
    """What is wrong with where the bells stand among the redraws, or None. An alarm rings
    right after its last redraw, which shows the first second it read at or past its wake
    time; so the k-th bell follows the k-th alarm to draw its last, which shows a second of at
    least due[k], and comes before any redraw of a later second than that one. The order of the
    prints is the program's own, whenever a reader happens to take them."""
    shown = [(m.start(), int(m.group(1)), int(m.group(2))) for m in STATUS.finditer(data)]
    last = {}  # alarm: (position, second, alarm) of its last redraw
    for position, idx, tj in shown:
        last[idx] = (position, tj, idx)
    finished = sorted(last.values())
    rung = [m.start() for m in re.finditer(rb'\a', data)]
    if len(finished) != len(due):
        return f'{len(finished)} alarms drew, expected {len(due)}'
    for k, (bell, (drawn_at, tj, idx), want) in enumerate(zip(rung, finished, due)):
        what = f'bell {k + 1} of {len(due)} (due at {want} s, at byte {bell})'
        if tj < want:
            return f'{what}: alarm {idx}, number {k + 1} to finish, last drew {tj} s'
        if bell < drawn_at:
            return f'{what} came before the last redraw of its alarm (byte {drawn_at})'
        later = sorted({s for p, _, s in shown if p < bell and s > tj})
        if later:
            return f'{what} came after redraws of {later[:5]} s, its alarm\'s last showed {tj} s'
    return None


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


def sequential_shown():
    """What each alarm of the sequential program draws, when it follows the clock closely."""
    shown, now = [], 0
    for wake in WAKE:
        # It starts once the one before has rung: every second up to then at once, showing then.
        shown.append([now] * (now + 1) + list(range(now + 1, wake + 1)))
        now = max(now, wake)
    return shown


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
    by_alarm = [[tj for _, idx, tj in shown if idx == n] for n in range(len(WAKE))]
    fault = drawing_fault(by_alarm, program.sequential, slow_start)
    check(fault is None, term, fault)
    if program.sequential:
        check_bells(term, SEQUENTIAL_BELLS)
    else:
        check_bells(term, sorted(WAKE))
        if program.display_lock and whole_lines:
            phase_begin = data.index(CLEAR) + len(CLEAR)  # main's clear, then the redraws
            phase_end = data.rindex(CLEAR)
            check_whole_lines(term, phase_begin, phase_end)

    late = [round((program_time(t) - start_at - tj) / RATE * 1000, 2) for t, _, tj in
            {tj: (t, i, tj) for t, i, tj in reversed(shown) if tj > 0}.values()]
    print('lateness of each new second (real ms):', sorted(late))


def side_by_side(jobs):
    """Runs the jobs at the same time; raises the failures of all of them."""
    failures = []
    with concurrent.futures.ThreadPoolExecutor(len(jobs)) as pool:
        for future in [pool.submit(job) for job in jobs]:
            try:
                print('ok:', future.result())
            except Failure as failure:
                failures.append(str(failure))
    if failures:
        raise Failure('\n\n'.join(failures))


def main(scenarios, usage):
    """Runs the scenario named on the command line against the program named there:
    [--wine | --emulator COMMAND] PROGRAM SCENARIO. With --wine PROGRAM is a Windows program,
    run under Wine; with --emulator it runs under COMMAND, split as a shell would."""
    args = sys.argv[1:]
    wine = args[:1] == ['--wine']
    args = args[1:] if wine else args
    emulator = []
    if args[:1] == ['--emulator'] and len(args) > 1:
        emulator, args = shlex.split(args[1]), args[2:]
    if len(args) != 2 or args[1] not in scenarios:
        sys.exit(usage + '\nscenarios: ' + ', '.join(scenarios))
    started = time.monotonic()
    try:
        program = Program(os.path.abspath(args[0]), wine, emulator)
        scenarios[args[1]](program)
    except Failure as failure:
        print(f'FAIL {args[1]}: {failure}')
        sys.exit(1)
    print(f'ok {args[1]} ({time.monotonic() - started:.1f} s)')


def wait_for_first_redraws(term, program):
    """Waits until every alarm that starts at once has drawn its second 0: the sequential
    program's first, or each threaded one's. On a held clock (SHIFTED_CLOCK_HOLD) the alarms
    then stand there, however long their threads took to start, until the clock runs on."""
    first = {0} if program.sequential else set(range(len(WAKE)))
    term.wait_until(lambda: first <= {idx for _, idx, tj in redraws(term.data(), term.offsets())
                                      if tj == 0},
                    30, f'alarms {sorted(first)} to draw second 0')


def run_to_closing(program, env=None, held=False):
    """A whole run up to its closing prompt, started by a key early in a second: the terminal,
    with the closing screen checked and the program still waiting for its key. With held, the
    clock runs once the alarms have all drawn their second 0, so that they count from its
    first second however long their threads took to start."""
    term = start(program, env=env, held=held)
    send_early_in_second(term, ' ')
    if held:
        wait_for_first_redraws(term, program)
        term.release_clock()
    term.wait_for_text(CLOSING_TEXT, 30, 'the closing prompt')
    if RATE > 1:
        check(os.path.exists(env['SHIFTED_CLOCK_LOG']), term, f'SHIFTED_CLOCK_RATE is {RATE}, '
              'but the program did not read the preloaded clock')
    term.pump(0.3)
    expect_screen(term, CLOSING, (2, 7), 'closing screen')
    check(not term.eof, term, 'the program ended without waiting for a key')
    return term
