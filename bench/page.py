#!/usr/bin/python3
"""Writes the benchmark's page, docs/benchmark.md, whole.

usage: page.py [--made-by TEXT] PAGE.md RESULT.json...

Each RESULT.json comes from `bench.py --save` and gives one column of the lateness table,
headed by the processors it ran on; the first one's full output follows the table. TEXT says
what made the runs (the commit and the command), beside their date.
"""

import json
import sys

from bench import format_cpus

INTRO = """# The lesson in numbers

`tools/docs.sh` wrote this page from fresh runs; do not edit it by hand.

`cmake --build --preset release --target bench` runs a reference program and each program
three times on a pseudo-terminal, one run at a time, in rounds (reference, sequential,
threaded, locked, locked_wide, reference, ...), and prints what each did: when each alarm rang,
counted from the second the alarms started; how many redraws each elapsed second brought; how
many stretches between two clears were not one whole status line; the CPU time spent; and how
long after the true second boundary a new second reached the terminal (the first redraw of each
second, and every alarm's own). The reference (`bench/reference.cpp`) reads the clock without
pause and writes one short line per new second, nothing else: its lateness is the limit that the
machine, the scheduler and the pseudo-terminal set, and every program's p50 and p99 are also
given as a ratio to it. For more runs, or pinned to fewer processors as on a small machine:

```sh
PYTHONPATH=tests/support /usr/bin/python3 bench/bench.py --runs 10 --cpus 0,1 --reference \\
    build/release/bench/bench_reference build/release/programs/alarms_*
```

`--plot FILE` draws the first round as a timeline. `tools/docs.sh` makes this page, the
timeline and the demo recording afresh: ten rounds on all processors (`CPUS_ALL`), then ten on
two (`CPUS_TWO`) and ten on one (`CPUS_ONE`), these two side by side on disjoint processors.

![Timeline of one run of each program: redraws as ticks per alarm, bells as stars](timeline.svg)
"""


def cpus_text(cpus):
    if len(cpus) == 1:
        return f'1 CPU ({cpus[0]})'
    return f'{len(cpus)} CPUs ({format_cpus(cpus)})'


def section(results, made_by):
    labels = list(results)
    first = results[labels[0]]
    rows = [(r['program'], r['kind']) for r in first['lateness']]
    lines = [INTRO,
             f'Measured on {first["date"][:10]}' + (f', {made_by}' if made_by else '')
             + f'; {first["runs"]} run{"s" if first["runs"] != 1 else ""} of each program '
             'interleaved with the reference\'s.',
             '',
             '| new second on the terminal: p50 / p99, ms (ratio to the reference) | '
             + ' | '.join(cpus_text(results[label]['cpus']) for label in labels)
             + ' |',
             '|---|' + '---|' * len(labels)]
    names = {'line': '', 'screen': ', screen', 'alarm': ', each alarm'}
    for program, kind in rows:
        cells = []
        for label in labels:
            row = next(r for r in results[label]['lateness']
                       if (r['program'], r['kind']) == (program, kind))
            cell = f'{row["p50"]:.3f} / {row["p99"]:.3f}'
            if program != 'reference':
                cell += f' ({row["p50 ratio"]:.1f} / {row["p99 ratio"]:.1f})'
            cells.append(cell)
        lines.append(f'| `{program}`{names[kind]} | ' + ' | '.join(cells) + ' |')
    lines += ['', f'The full output on {cpus_text(first["cpus"])}:', '', '```',
              *first['table'], '```']
    return '\n'.join(lines)


def main():
    args = sys.argv[1:]
    made_by = None
    if args[:1] == ['--made-by']:
        made_by, args = args[1], args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    page, paths = args[0], args[1:]
    results = {}
    for path in paths:
        with open(path) as f:
            results[path] = json.load(f)
    with open(page, 'w') as f:
        f.write(section(results, made_by) + '\n')


if __name__ == '__main__':
    main()
