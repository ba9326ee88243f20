#!/usr/bin/python3
"""Counts the seconds of a run in which a class sees a garbled screen: runs a program on a
pseudo-terminal N times and, for each run, prints the seconds whose screen, from one clear to
the next, stayed on view for 100 ms or more (as the page benchmark counts them) and did not show
one whole status line, rendered as a terminal would; then each such screen, as its rows and as
the bytes that made it.

usage: on_view.py [--runs N] [--json FILE] PROGRAM

Pin it as a small machine would run it: taskset -c 0,1 bench/on_view.py ... (two processors).
"""

import argparse
import json
import os
import sys

import pyte

import bench
from alarms_testing.screen import CLEAR, CLOSING_WAIT, TITLE_WAIT, WHOLE_ROW
from alarms_testing.stream import clear_times
from web_bench import VISIBLE_MS


def rows_of(piece):
    """The screen that the bytes after a clear leave, as its rows without trailing blanks."""
    screen = pyte.Screen(80, 10)
    pyte.ByteStream(screen).feed(piece)
    return [row.rstrip() for row in screen.display]


def garbled_screens(chunks):
    """Each screen of the alarm phase that stayed on view and was not one whole status line:
    (seconds after the first clear, ms on view, rows, bytes)."""
    data, clears, times = clear_times(chunks)
    found = []
    # The alarm phase runs from the clear after the title to the one before the closing prompt.
    for number in range(1, len(clears) - 1):
        piece = data[clears[number] + len(CLEAR):clears[number + 1]]
        shown = (times[number + 1] - times[number]) * 1000
        rows = rows_of(piece)
        whole = rows[0] == '' and WHOLE_ROW.fullmatch(rows[1]) and not any(rows[2:])
        if shown >= VISIBLE_MS and not whole:
            found.append((times[number] - times[1], shown, [r for r in rows if r], piece))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--json', help='file for every garbled screen found, as JSON')
    parser.add_argument('program')
    args = parser.parse_args()
    runs = []
    for run in range(args.runs):
        chunks, _ = bench.run_once(args.program, [(TITLE_WAIT, b' '), (CLOSING_WAIT, b' ')])
        found = garbled_screens(chunks)
        runs.append(found)
        seconds = ', '.join(f'{at:.1f}' for at, _, _, _ in found)
        print(f'run {run + 1}: {len(found)} screens on view garbled, at {seconds or "-"} s',
              flush=True)
    counts = [len(found) for found in runs]
    print(f'{args.runs} runs on CPUs {sorted(os.sched_getaffinity(0))}: a garbled screen on '
          f'view in {min(counts)} to {max(counts)} seconds of a run, '
          f'{sum(counts) / len(counts):.1f} on average')
    for found in runs:
        for at, shown, rows, piece in found:
            print(f'\n{at:.1f} s, {shown:.0f} ms on view:')
            print('\n'.join(f'  |{row}' for row in rows))
            print(f'  {piece!r}')
    if args.json:
        with open(args.json, 'w') as f:
            json.dump([[{'at': at, 'ms': shown, 'rows': rows, 'bytes': piece.decode('latin-1')}
                        for at, shown, rows, piece in found] for found in runs], f, indent=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
