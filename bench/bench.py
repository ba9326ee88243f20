#!/usr/bin/python3
"""Runs the alarm programs on pseudo-terminals and prints what each did, side by side.

usage: bench.py [--runs N] [--cpus LIST] [--reference PATH] [--plot FILE] [--save FILE]
                PROGRAM...

Each program runs N times (default 3), one run at a time so the runs do not compete for the
processor, in rounds: the reference first, then each program, then the next round. A key starts
the alarms; the terminal is read as the end-to-end tests read it (tests/support/alarms_testing),
waiting for output as a terminal emulator does and stamping each chunk with the wall-clock
time, and a key ends the program at its closing prompt.

The reference (bench/reference.cpp) only reads the clock and writes a line per new second: how
late its lines arrive is the limit the machine sets, and every program's lateness is also given
as a ratio to it. --cpus pins the programs and the reader to those processors (e.g. 0,1 for a
small machine). --plot draws the first round as a timeline (SVG); --save keeps the figures and
the runs as JSON.
"""

import argparse
import datetime
import json
import math
import os
import re
import resource
import statistics

from alarms_testing.figures import analyse, percentile
from alarms_testing.screen import CLOSING_WAIT, TITLE_WAIT, WAKE
from alarms_testing.stream import arrivals, offsets_of
from alarms_testing.terminal import Terminal
# The reference's line: the calendar second that has just begun.
REFERENCE_LINE = re.compile(rb'(\d+)\r\n')


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_once(path, replies):
    """Runs the program once on a terminal; returns its chunks [(time, bytes)] and CPU seconds."""
    cpu_before = children_cpu()
    path = os.path.abspath(path)  # the terminal starts in a folder of its own
    term = Terminal([path], shell=[path], render=False)
    try:
        term.follow(replies)
        status = term.exit_status()
    finally:
        term.close()
    if status != 0:
        raise SystemExit(f'{path}: exit status {status}')
    return term.chunks, children_cpu() - cpu_before


def analyse_reference(chunks):
    """One run of the reference: how late each of its new seconds arrived, in ms."""
    data = b''.join(c for _, c in chunks)
    matches = list(REFERENCE_LINE.finditer(data))
    times = arrivals(offsets_of(chunks), [m.start() for m in matches])
    return [(t - int(m.group(1))) * 1000 for t, m in zip(times, matches)]


def behaviour_table(results):
    """What each program did: rows of figures, one column per program."""
    columns = {}
    for name, runs in results.items():
        column = {}
        for n in range(len(WAKE)):
            times = [r['rang'][n] for r in runs if n in r['rang']]
            column[f'alarm {n} (wake {WAKE[n]:2d} s) rang at, s'] = (
                f'{statistics.mean(times):.3f}' if times else '-')
        for second in range(max(WAKE) + 1):
            counts = sorted({r['per_second'][second] for r in runs})
            column[f'redraws in second {second:2d}'] = '/'.join(map(str, counts))
        column['stretches between clears not one line'] = (
            f'{sum(r["broken"] for r in runs)} of {sum(r["stretches"] for r in runs)}')
        column['CPU seconds per run'] = f'{statistics.mean(r["cpu"] for r in runs):.1f}'
        columns[name] = column
    names = list(columns)
    rows = list(columns[names[0]])
    width = max(map(len, rows))
    lines = [f'{"":{width}}  ' + '  '.join(f'{n:>12}' for n in names)]
    for row in rows:
        lines.append(f'{row:{width}}  ' + '  '.join(f'{columns[n][row]:>12}' for n in names))
    return lines


def lateness_rows(reference, results):
    """How late a new second reached the terminal: the reference first, then per program the
    screen's turn (first redraw of each second) and every alarm's own, with ratios to the
    reference."""
    rows = []

    def add(name, kind, values):
        p50, p99 = percentile(values, 0.50), percentile(values, 0.99)
        rows.append({'program': name, 'kind': kind, 'seen': len(values), 'p50': p50, 'p99': p99,
                     'max': max(values)})

    if reference:
        add('reference', 'line', reference)
    for name, runs in results.items():
        add(name, 'screen', [v for r in runs for v in r['screen']])
        add(name, 'alarm', [v for r in runs for v in r['alarm']])
    if reference:
        for row in rows:
            row['p50 ratio'] = row['p50'] / rows[0]['p50']
            row['p99 ratio'] = row['p99'] / rows[0]['p99']
    return rows


def lateness_table(rows):
    ratios = 'p50 ratio' in rows[0]
    head = (f'{"new second reached the terminal":33}{"seen":>6}'
            f'{"p50 ms":>9}{"p99 ms":>9}{"max ms":>9}')
    lines = [head + (f'{"p50/ref":>9}{"p99/ref":>9}' if ratios else '')]
    for row in rows:
        line = (f'{row["program"]:12} {row["kind"]:20}{row["seen"]:6d}{row["p50"]:9.3f}'
                f'{row["p99"]:9.3f}{row["max"]:9.3f}')
        if ratios:
            line += f'{row["p50 ratio"]:9.1f}{row["p99 ratio"]:9.1f}'
        lines.append(line)
    return lines


def plot(timelines, path, note=''):
    """Draws one panel per program: each redraw as a tick in its alarm's row, each bell as a
    marker, the time since the alarms started on the x axis. A burst of redraws within a few
    milliseconds is labelled with its count."""
    import matplotlib
    matplotlib.use('svg')
    import matplotlib.pyplot as plt
    matplotlib.rcParams['svg.hashsalt'] = 'alarms'
    matplotlib.rcParams['svg.fonttype'] = 'none'

    names = list(timelines)
    figure, axes = plt.subplots(len(names), 1, sharex=True, figsize=(9, 1.5 + 1.45 * len(names)),
                                squeeze=False)
    for ax, name in zip(axes[:, 0], names):
        timeline = timelines[name]
        ax.set_gid(f'panel-{name}')
        shown = timeline['redraws']
        ax.plot([t for t, _, _ in shown], [idx for _, idx, _ in shown], linestyle='none',
                marker='|', markersize=9, color='#1f5fa8', label='redraw',
                gid=f'redraws-{name}')
        rang = timeline['bells']
        ax.plot([t for t, _ in rang], [idx for _, idx in rang], linestyle='none', marker='*',
                markersize=13, color='#d62728', markeredgecolor='black', markeredgewidth=0.5,
                label='bell', gid=f'bells-{name}', zorder=3)
        for idx in range(len(WAKE)):
            times = sorted(t for t, i, _ in shown if i == idx)
            burst = []
            for t in times + [math.inf]:
                if burst and t - burst[0] > 0.05:
                    if len(burst) > 1:
                        ax.annotate(f'{len(burst)}×', (burst[0], idx), xytext=(-4, 0),
                                    textcoords='offset points', ha='right', va='center',
                                    fontsize=8, color='#1f5fa8')
                    burst = []
                burst.append(t)
        ax.set_ylim(len(WAKE) - 0.4, -0.6)
        ax.set_yticks(range(len(WAKE)), [f'{n} ({wake} s)' for n, wake in enumerate(WAKE)],
                      fontsize=8)
        ax.set_ylabel('alarm', fontsize=8)
        ax.set_title(f'alarms_{name}: bells at '
                     + ', '.join(f'{t:.1f}' for t, _ in sorted(rang)) + ' s',
                     fontsize=9, loc='left')
        ax.grid(axis='x', color='#dddddd')
        ax.set_axisbelow(True)
    last = axes[-1, 0]
    last.set_xlim(-0.8, max(WAKE) + 1.5)
    last.set_xticks(range(max(WAKE) + 2))
    last.set_xlabel('seconds since the alarms started' + (f'   ({note})' if note else ''),
                    fontsize=8)
    axes[0, 0].legend(loc='upper right', fontsize=8, ncol=2, framealpha=0.9)
    figure.tight_layout()
    figure.savefig(path, metadata={'Date': None, 'Title': 'Alarm timeline',
                                   'Description': note or None})
    plt.close(figure)


def parse_cpus(text):
    """'0,1' or '0-3' or '0-1,4': the processor numbers."""
    cpus = set()
    for part in text.split(','):
        first, _, last = part.partition('-')
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def format_cpus(cpus):
    """[0, 1, 2, 3, 5] as '0-3,5'."""
    parts, run = [], []
    for cpu in sorted(cpus) + [None]:
        if run and (cpu is None or cpu != run[-1] + 1):
            parts.append(f'{run[0]}-{run[-1]}' if len(run) > 2 else ','.join(map(str, run)))
            run = []
        run.append(cpu)
    return ','.join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--cpus', help='processors to pin everything to, e.g. 0,1 or 0-3')
    parser.add_argument('--reference', help='the reference program (bench/reference.cpp)')
    parser.add_argument('--plot', help='SVG file for the timeline of the first round')
    parser.add_argument('--save', help='JSON file for the figures and the runs')
    parser.add_argument('programs', nargs='+')
    args = parser.parse_args()

    cpus = sorted(os.sched_getaffinity(0))
    if args.cpus:
        cpus = sorted(parse_cpus(args.cpus))
        # The programs inherit it from the reader.
        os.sched_setaffinity(0, cpus)
    names = [os.path.basename(p).removeprefix('alarms_') for p in args.programs]

    results = {name: [] for name in names}
    reference = []
    for number in range(args.runs):
        if args.reference:
            print(f'running reference ({number + 1} of {args.runs}) ...', flush=True)
            chunks, _ = run_once(args.reference, [])
            reference += analyse_reference(chunks)
        for name, path in zip(names, args.programs):
            print(f'running {name} ({number + 1} of {args.runs}) ...', flush=True)
            chunks, cpu = run_once(path, [(TITLE_WAIT, b' '), (CLOSING_WAIT, b' ')])
            run = analyse(chunks)
            run['cpu'] = cpu
            results[name].append(run)

    conditions = f'{args.runs} run(s) each, on CPUs {format_cpus(cpus)} of {os.cpu_count()}'
    lines = behaviour_table(results)
    lines += ['', *lateness_table(lateness_rows(reference, results)), '',
              conditions + '; per-second counts that differ between runs are shown as a/b.']
    print()
    print('\n'.join(lines))

    if args.plot:
        plot({name: runs[0]['timeline'] for name, runs in results.items()}, args.plot,
             f'first of the runs, {conditions}')
    if args.save:
        with open(args.save, 'w') as f:
            json.dump({'date': datetime.datetime.now(datetime.timezone.utc).isoformat(),
                       'runs': args.runs, 'cpus': cpus, 'table': lines,
                       'lateness': lateness_rows(reference, results),
                       'timelines': {n: r[0]['timeline'] for n, r in results.items()}}, f)


if __name__ == '__main__':
    main()
