#!/usr/bin/python3
"""The pupils' code tasks of docs/code-aufgaben.md, each applied to a copy of the source, built
with the command the guide gives and run as the teachers' answers describe.

usage: code_tasks.py --clock LIBRARY --work FOLDER [--runs N] TASK

Everything is read from the guide, so that guide and code cannot drift apart: each quoted
excerpt must be lines of the file it names, each change's old lines must stand exactly once in
its file, and the build is the command a pupil types, run without a shell. TASK is `excerpts`
or a task's number. The program runs on a pseudo-terminal under the preloaded clock LIBRARY
(tests/fixtures/shifted_clock.cpp), at SHIFTED_CLOCK_RATE as in the end-to-end tests. A
threaded task is run up to three times until a garbled redraw shows (on one processor, where
none may show, it is skipped with status 77); with --runs N it is run N times and every run's
figures are printed, which is where the answers' figures come from.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

from alarms_testing import checks
from alarms_testing.programs import ROOT
from alarms_testing.screen import CLEAR, CLOSING_TEXT, WAKE, whole_line
from alarms_testing.stream import arrivals, redraws
from alarms_testing.terminal import Failure

GUIDE = os.path.join(ROOT, 'docs', 'code-aufgaben.md')
MARK = re.compile(r'^<!-- (auszug|aenderung|befehl) (\S+)(?: (\S+))? -->$', re.M)
FENCE = re.compile(r'^```[a-z]*\n(.*?)^```$', re.M | re.S)

# Whether a pupil can see a garbled screen: it stays on view this long, in the program's
# seconds (the page's benchmark counts 100 ms on the real clock).
ON_VIEW = 0.1
# A garble is a matter of chance: runs of a threaded task before it counts as not shown.
TRIES = 3
# The exit status of a task that cannot show its outcome here, which ctest reports as skipped.
SKIPPED = 77


class Skip(Exception):
    pass


def read_guide():
    """The guide's excerpts [(file, text)], changes {name: (file, old, new)} and commands."""
    with open(GUIDE, encoding='utf-8') as f:
        text = f.read()
    excerpts, changes, commands = [], {}, {}
    for mark in MARK.finditer(text):
        kind, name, path = mark.groups()
        blocks = [m.group(1) for m in FENCE.finditer(text, mark.end())][:2]
        if kind == 'auszug':
            excerpts.append((name, blocks[0]))
        elif kind == 'aenderung':
            changes[name] = (path, blocks[0], blocks[1])
        else:
            commands[name] = blocks[0].strip()
    return excerpts, changes, commands


def excerpts_match():
    excerpts, _, _ = read_guide()
    if not excerpts:
        raise Failure('the guide quotes no excerpt')
    for path, block in excerpts:
        with open(os.path.join(ROOT, path), encoding='utf-8') as f:
            source = f.read()
        if '\n' + block not in '\n' + source:
            raise Failure(f'the excerpt of {path} is not lines of that file:\n{block}')
    print(f'{len(excerpts)} excerpts, each lines of the file it names')


class Task:
    def __init__(self, work, clock):
        self.work = work
        self.clock = clock
        self.src = os.path.join(work, 'src')
        _, self.changes, self.commands = read_guide()
        shutil.rmtree(work, ignore_errors=True)
        skip = {'build', '.git'}
        shutil.copytree(ROOT, self.src, ignore=lambda folder, names: [
            n for n in names if (folder == ROOT and n in skip) or n == '__pycache__'])

    def change(self, name):
        """Makes the change the guide names in the copy."""
        if name not in self.changes:
            raise Failure(f'the guide has no change {name}')
        path, old, new = self.changes[name]
        with open(os.path.join(self.src, path), encoding='utf-8') as f:
            source = f.read()
        if source.count(old) != 1:
            raise Failure(f'change {name}: the old lines stand {source.count(old)} times in '
                          f'{path}, not once:\n{old}')
        with open(os.path.join(self.src, path), 'w', encoding='utf-8') as f:
            f.write(source.replace(old, new))

    def build(self, name):
        """Runs the guide's command up to the program's start; returns (status, output, the
        program's path)."""
        if name not in self.commands:
            raise Failure(f'the guide has no command {name}')
        *steps, program = self.commands[name].split(' && ')
        output = ''
        for step in steps:
            done = subprocess.run(shlex.split(step), cwd=self.src, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, timeout=300)
            output += done.stdout
            if done.returncode != 0:
                return done.returncode, output, None
        return 0, output, os.path.join(self.src, program)

    def built(self, name):
        rc, output, program = self.build(name)
        if rc != 0:
            raise Failure(f'command {name} failed ({rc}):\n{output[-3000:]}')
        return checks.Program(program, emulator=['env', f'LD_PRELOAD={self.clock}'])


def run_program(program):
    """One whole run with a key at the title and one at the closing prompt; the terminal."""
    term = checks.start(program)
    try:
        checks.send_early_in_second(term, ' ')
        term.wait_for_text(CLOSING_TEXT, 30, 'the closing prompt')
        term.pump(0.3)
        term.send('x')
        checks.finish_cleanly(term)
    finally:
        term.close()
    return term


def garbles(term):
    """The alarm phase's redraws: how many, how many are not one whole status line, and of
    those the rows of each that stayed on view for ON_VIEW or longer."""
    data = term.data()
    clears = [m.start() for m in re.finditer(re.escape(CLEAR), data)]
    times = arrivals(term.offsets(), clears)
    # The phase runs from the clear after the title to the one before the closing prompt.
    stretches = range(1, len(clears) - 1)
    garbled, seen = 0, []
    for n in stretches:
        if whole_line(data[clears[n] + len(CLEAR):clears[n + 1]]) is not None:
            continue
        garbled += 1
        if checks.program_time(times[n + 1]) - checks.program_time(times[n]) >= ON_VIEW:
            rows, _ = checks.rendered(data[:clears[n + 1]])
            seen.append([row for row in rows if row])
    return len(stretches), garbled, seen


def garbled_threads(task, name, runs):
    """A threaded program whose redraws may interleave: every run's bells on time, and a
    garbled redraw in one of TRIES runs (or in each of `runs`, only reported)."""
    program = task.built(name)
    found = 0
    for number in range(1, (runs or TRIES) + 1):
        term = run_program(program)
        checks.check_bells(term, sorted(WAKE))
        redrawn, garbled, seen = garbles(term)
        print(f'run {number}: {garbled} of {redrawn} redraws not one whole status line, '
              f'{len(seen)} of them on view for {ON_VIEW} s or longer')
        for rows in seen[:1]:
            print('  one on view:', ' / '.join(repr(row) for row in rows))
        found += garbled
        if found and not runs:
            break
    if not found:
        if len(os.sched_getaffinity(0)) < 2:
            # One thread at a time: one is seldom stopped in the middle of its redraw.
            raise Skip(f'no redraw garbled in {runs or TRIES} runs on one processor')
        raise Failure(f'no redraw garbled in {runs or TRIES} runs')


def lock_released_early(task, runs):
    task.change('1')
    garbled_threads(task, '1', runs)


def lock_taken_out(task, runs):
    # The build choice alone: the entry file still says the program has the lock.
    task.change('2a')
    rc, output, _ = task.build('2')
    if rc == 0 or 'static assertion failed' not in output or 'alarms_locked.cpp:5:' not in output:
        raise Failure(f'with only the build choice changed, the build did not stop at the '
                      f'entry file\'s check (status {rc}):\n{output[-3000:]}')
    print('only the build choice changed: the build stops at programs/alarms_locked.cpp:5')
    task.change('2b')
    garbled_threads(task, '2', runs)


def sequential_model(order):
    """What each alarm draws and when it rings when they run one after another in `order`: an
    alarm started at second s first draws seconds 0 to s at once, each showing s."""
    shown, rung, now = {}, [], 0
    for n in order:
        shown[n] = [now] * (now + 1) + list(range(now + 1, WAKE[n] + 1))
        now = max(now, WAKE[n])
        rung.append(now)
    return shown, rung


def alarm_4_first(task, runs):
    task.change('3')
    program = task.built('3')
    order = [4, 0, 1, 2, 3]
    want, due = sequential_model(order)
    for number in range(1, (runs or 1) + 1):
        term = run_program(program)
        shown = redraws(term.data(), term.offsets())
        ran = [idx for k, (_, idx, _) in enumerate(shown) if k == 0 or shown[k - 1][1] != idx]
        checks.check(ran == order, term, f'the alarms ran in the order {ran}, expected {order}')
        first = 0
        for n in order:
            times = [tj for _, idx, tj in shown if idx == n]
            if times != want[n]:
                # As in the full run: on the fast clock a hold of the program can outlast a second.
                checks.check(checks.RATE > 1 and checks.polled(times, WAKE[n], first), term,
                          f'alarm {n} drew {times}, expected {want[n]}')
                print(f'alarm {n} drew {times}: held through a second of the fast clock')
            first = max([first] + times)
        print(f'run {number}: redraws of alarms 4, 0, 1, 2, 3:',
              [len([1 for _, idx, _ in shown if idx == n]) for n in order])
        checks.check_bells(term, due)


TASKS = {'1': lock_released_early, '2': lock_taken_out, '3': alarm_4_first}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--clock', help='the preloaded clock library')
    parser.add_argument('--work', help='a folder for the copy of the source and its build')
    parser.add_argument('--runs', type=int, default=0, help='runs to report on')
    parser.add_argument('task', choices=['excerpts'] + list(TASKS))
    args = parser.parse_args()
    started = time.monotonic()
    try:
        if args.task == 'excerpts':
            excerpts_match()
        else:
            if not (args.clock and args.work):
                parser.error('a task needs --clock and --work')
            TASKS[args.task](Task(os.path.abspath(args.work), os.path.abspath(args.clock)),
                             args.runs)
    except Failure as failure:
        print(f'FAIL {args.task}: {failure}')
        sys.exit(1)
    except Skip as skip:
        print(f'skipped {args.task}: {skip}')
        sys.exit(SKIPPED)
    print(f'ok {args.task} ({time.monotonic() - started:.1f} s)')


if __name__ == '__main__':
    main()
