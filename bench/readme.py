#!/usr/bin/python3
"""Writes the benchmark's figures into the README, between its bench markers.

usage: readme.py README.md RESULT.json...

Each RESULT.json comes from `bench.py --save` and gives one column of the lateness table,
headed by the processors it ran on; the first one's full output follows the table.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import format_cpus  # noqa: E402

BEGIN = '<!-- bench: begin; tools/docs.sh writes what follows -->'
END = '<!-- bench: end -->'


def cpus_text(cpus):
    if len(cpus) == 1:
        return f'1 CPU ({cpus[0]})'
    return f'{len(cpus)} CPUs ({format_cpus(cpus)})'


def section(results):
    labels = list(results)
    first = results[labels[0]]
    rows = [(r['program'], r['kind']) for r in first['lateness']]
    lines = [f'Measured by `tools/docs.sh` on {first["date"][:16].replace("T", " ")} UTC, '
             f'{first["runs"]} runs of each program interleaved with the reference\'s; '
             f'load average at the start of each setting: '
             + ', '.join(f'{results[label]["load"]:.1f} on {cpus_text(results[label]["cpus"])}'
                         for label in labels) + '.',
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
    readme, paths = sys.argv[1], sys.argv[2:]
    results = {}
    for path in paths:
        with open(path) as f:
            results[path] = json.load(f)
    with open(readme) as f:
        text = f.read()
    head, rest = text.split(BEGIN)
    _, tail = rest.split(END)
    with open(readme, 'w') as f:
        f.write(head + BEGIN + '\n' + section(results) + '\n' + END + tail)


if __name__ == '__main__':
    main()
