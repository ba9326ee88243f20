#!/usr/bin/python3
"""Runs the four alarm programs on pseudo-terminals and prints what each did, side by side.

usage: bench.py [--runs N] PROGRAM...

Each program runs N times (default 3), one run at a time so the runs do not compete for the
processor. A key starts the alarms; the byte stream is read as it arrives, each chunk stamped
with the wall-clock time, and a key ends the program at its closing prompt. The reader takes a
processor of its own while it runs.
"""

import argparse
import bisect
import gc
import math
import os
import pty
import re
import statistics
import time

CLEAR = b'\x1b[H\x1b[2J'
HEADER = re.compile(rb'\n\r {7}\[Idx:(\d)\]   Zeit:( *\d+)  \[Weckzeiten:')
WHOLE = re.compile(rb'\r\n\r {7}\[Idx:\d\]   Zeit:( *\d+)  \[Weckzeiten:   5  10  15   8   7\]\r')
WAKE = [5, 10, 15, 8, 7]


def run_once(path):
    """Runs the program once; returns its chunks [(time, bytes)] and its CPU seconds."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(path, [path])
    # The reader polls without sleeping, as the alarms do, so that waking it up adds nothing to
    # the lateness it measures,
    # and the collector never pauses it mid-run.
    os.set_blocking(fd, False)
    gc.disable()
    chunks, started = [], False
    give_up = time.monotonic() + 60
    while True:
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            if time.monotonic() > give_up:
                raise SystemExit(f'{path}: still running after 60 s')
            continue
        except OSError:  # the program has ended and closed the terminal
            break
        if not data:
            break
        chunks.append((time.time(), data))
        seen = b''.join(c for _, c in chunks[-3:])
        if not started and b'(mit bel. Taste weiter)' in seen:
            started = True
            os.write(fd, b' ')
        if b'Beendigung mit bel. Taste' in seen:
            os.write(fd, b' ')
    gc.enable()
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f'{path}: exit status {os.waitstatus_to_exitcode(status)}')
    return chunks, usage.ru_utime + usage.ru_stime


def analyse(chunks):
    data = b''.join(c for _, c in chunks)
    stamps, offset = [], 0
    for stamp, chunk in chunks:
        stamps.append((offset + len(chunk), stamp))
        offset += len(chunk)

    ends = [end for end, _ in stamps]

    def arrival(position):
        return stamps[min(bisect.bisect_right(ends, position), len(stamps) - 1)][1]

    headers = [(arrival(m.start()), m.start(), int(m.group(1)), int(m.group(2)))
               for m in HEADER.finditer(data)]
    start = math.floor(min(t for t, _, _, tj in headers if tj == 1)) - 1

    # An alarm's bell follows its last redraw, so bells and last redraws come in the same order.
    last = sorted(range(5), key=lambda n: max(p for _, p, idx, _ in headers if idx == n))
    bells = [arrival(m.start()) - start for m in re.finditer(rb'\a', data)]
    rang = dict(zip(last, bells))

    per_second = [0] * 16
    for t, _, _, _ in headers:
        second = int(t - start)
        if 0 <= second < len(per_second):
            per_second[second] += 1

    # The alarm phase runs from the clear after the title to the clear before the closing prompt.
    phase = data[data.index(CLEAR) + len(CLEAR):data.rindex(CLEAR)]
    pieces = phase.split(CLEAR)[1:]
    broken = sum(1 for p in pieces if not WHOLE.fullmatch(p.replace(b'\a', b'')))

    # A new second drawn on time: an alarm's first redraw of second tj right after it drew
    # tj - 1 (a catch-up burst is late by design and not counted).
    # The screen's own turn is the first of these for each second.
    late, first = [], {}
    previous = {}
    for t, _, idx, tj in headers:
        if tj > 0 and previous.get(idx) == tj - 1:
            late.append((t - start - tj) * 1000)
            first.setdefault(tj, late[-1])
        previous[idx] = tj
    return rang, per_second, broken, len(pieces), list(first.values()), late


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, math.ceil(fraction * len(ordered)) - 1)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('programs', nargs='+')
    args = parser.parse_args()

    columns = {}
    for path in args.programs:
        name = os.path.basename(path).removeprefix('alarms_')
        rings, seconds, broken, redraws, first, late, cpu = [], [], 0, 0, [], [], []
        for number in range(args.runs):
            print(f'running {name} ({number + 1} of {args.runs}) ...', flush=True)
            chunks, cpu_seconds = run_once(path)
            rang, per_second, run_broken, run_redraws, run_first, run_late = analyse(chunks)
            rings.append(rang)
            seconds.append(per_second)
            broken += run_broken
            redraws += run_redraws
            first += run_first
            late += run_late
            cpu.append(cpu_seconds)
        column = {}
        for n in range(5):
            times = [r[n] for r in rings if n in r]
            column[f'alarm {n} (wake {WAKE[n]:2d} s) rang at, s'] = (
                f'{statistics.mean(times):.3f}' if times else '-')
        for second in range(16):
            counts = sorted({s[second] for s in seconds})
            column[f'redraws in second {second:2d}'] = '/'.join(map(str, counts))
        column['stretches between clears not one line'] = f'{broken} of {redraws}'
        for label, short, values in [('screen turns to a new second', 'screen', first),
                                     ('an alarm draws its new second', 'alarm', late)]:
            column[f'{label}: times seen'] = str(len(values))
            for figure, fraction in [('p50', 0.50), ('p99', 0.99), ('max', 1.0)]:
                column[f'  {short} lateness {figure}, ms'] = f'{percentile(values, fraction):.3f}'
        column['CPU seconds per run'] = f'{statistics.mean(cpu):.1f}'
        columns[name] = column

    names = list(columns)
    rows = list(columns[names[0]])
    width = max(map(len, rows))
    print()
    print(f'{"":{width}}  ' + '  '.join(f'{n:>12}' for n in names))
    for row in rows:
        print(f'{row:{width}}  ' + '  '.join(f'{columns[n][row]:>12}' for n in names))
    print(f'\n{args.runs} run(s) each; per-second counts that differ between runs are shown as a/b.')


if __name__ == '__main__':
    main()
