#!/usr/bin/python3
"""Writes docs/stage-times.md whole from saved logs of tools/test.sh.

usage: stage_times.py --commit C [--out PAGE] --column LABEL COMMAND LOG [LOG...] [--column ...]

Each --column is one setting (a machine, a number of processors): a label, the command that
made its logs as it was typed, and one or more logs of that command's output, several runs
of the same setting giving a range. A log is what tools/test.sh printed (every stage's
"== NAME took N s", the closing "== stages passed:" and when the background had installed
the packages and built the presets); run inside /work/shared/tools/fresh-machine it also
ends in "== exit 0 after N s", and the time not spent in stages is the fresh root's set-up. A
log of a run that did not pass is refused: its times say nothing of a passing suite.

  tools/test.sh 2>&1 | tee build/test.log
  tools/stage_times.py --commit "$(git rev-parse --short HEAD)" \\
      --column 'nine processors' 'taskset -c 3-11 tools/test.sh' build/test.log
"""

import argparse
import datetime
import os
import re
import sys

STARTED = re.compile(r'^== (\S+): ')
TOOK = re.compile(r'^== (\S+) took (\d+) s(?: \((\d+) s waiting for the background, then '
                  r'processor time (\d+) s on (\d+) processors\))?$')
CTEST_TOTAL = re.compile(r'^Total Test time \(real\) = +([\d.]+) sec')
EXIT = re.compile(r'^== exit (\d+) after (\d+) s$')
AHEAD = re.compile(r'^== ahead: packages in (\d+) s, builds in (\d+) s, from the start$')


def read_log(path):
    """{stage: (seconds, ctest's total or None, the share of the processors its own
    processes kept busy once it ran, or None)}, the stages in order, the whole run's
    seconds where the log has them, and when the background had installed the packages and
    built the presets, in seconds from the start of the stages, where the log has it."""
    stages, order, total, ahead = {}, [], None, None
    current, tests = None, None
    passed = False
    with open(path, errors='replace') as f:
        for line in f:
            line = line.rstrip('\n')
            if m := TOOK.match(line):
                if m[1] != current:
                    sys.exit(f'{path}: "{line}" without its stage\'s start')
                ran = int(m[2]) - int(m[3] or 0)
                busy = int(m[4]) / (ran * int(m[5])) if m[4] and ran > 0 else None
                stages[current] = (int(m[2]), tests, busy)
                order.append(current)
                current = None
            elif m := AHEAD.match(line):
                ahead = (int(m[1]), int(m[2]))
            elif m := STARTED.match(line):
                current, tests = m[1], None
            elif (m := CTEST_TOTAL.match(line)) and current:
                tests = (tests or 0) + float(m[1])
            elif line == '== stages passed:':
                passed = True
            elif m := EXIT.match(line):
                if m[1] != '0':
                    sys.exit(f'{path}: the run ended with exit {m[1]}')
                total = int(m[2])
    if current or not passed:
        sys.exit(f'{path}: the run did not pass'
                 + (f' (stage {current} unfinished)' if current else ''))
    return stages, order, total, ahead


def span(values, unit=' s', digits=0):
    low, high = (f'{v:,.{digits}f}' for v in (min(values), max(values)))
    return (low if low == high else f'{low}–{high}') + unit


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--commit', required=True, help='the commit the logs were made from')
    parser.add_argument('--date', help='the day of the runs, YYYY-MM-DD (default: the logs\' '
                                       'modification days, UTC)')
    parser.add_argument('--out', default='docs/stage-times.md')
    parser.add_argument('--column', nargs='+', action='append', required=True,
                        metavar='LABEL COMMAND LOG', help='a setting: label, command, its logs')
    args = parser.parse_args()

    columns, order = [], []
    for item in args.column:
        if len(item) < 3:
            parser.error('--column takes a label, a command and at least one log')
        label, command, logs = item[0], item[1], item[2:]
        runs = [read_log(path) for path in logs]
        for _, names, _, _ in runs:
            order += [s for s in names if s not in order]
        dates = {args.date} if args.date else {
            datetime.datetime.fromtimestamp(os.path.getmtime(p), datetime.timezone.utc)
            .strftime('%Y-%m-%d') for p in logs}
        columns.append((label, command, runs, sorted(dates)))

    lines = [
        '# Stage times',
        '',
        'Written whole by `tools/stage_times.py` from saved logs of `tools/test.sh`; do not edit',
        'by hand. What each stage checks: `tools/test.sh --list`, and [testing](testing.md).',
        '',
        f'Commit {args.commit}. Each column, with the command that made its logs:',
        '',
    ]
    for label, command, runs, dates in columns:
        lines.append(f'- **{label}**: `{command}`, {len(runs)} run{"s" if len(runs) > 1 else ""}, '
                     f'{", ".join(dates)}')
    lines += ['',
              'The Debian packages are installed and the presets built ahead, in the background',
              'at the idle priority, while the tests of earlier stages run. Seconds from a',
              'stage\'s start to its end: any wait for its packages and builds, its tests; in',
              'brackets, where the stage runs ctest, ctest\'s own total for its tests; then how',
              'busy the stage\'s own processes kept the processors once it ran (the processor',
              'time of the processes it waited for, over its seconds after the wait, on all',
              'processors): the rest is what the background could have.',
              'Several runs of one setting give a range.',
              '',
              '| stage | ' + ' | '.join(c[0] for c in columns) + ' |',
              '|---|' + '---:|' * len(columns)]
    for stage in order:
        cells = []
        for _, _, runs, _ in columns:
            seen = [stages[stage] for stages, _, _, _ in runs if stage in stages]
            if len(seen) < len(runs):
                cells.append('–' if not seen else f'{span([s for s, _, _ in seen])} '
                             f'(in {len(seen)} of {len(runs)} runs)')
                continue
            cell = span([s for s, _, _ in seen])
            if all(t is not None for _, t, _ in seen):
                cell += f' ({span([t for _, t, _ in seen], " s", 0)})'
            if all(b is not None for _, _, b in seen):
                cell += f', {span([100 * b for _, _, b in seen], " %", 0)}'
            cells.append(cell)
        lines.append(f'| {stage} | ' + ' | '.join(cells) + ' |')
    sums, wholes, setups, installed, built = [], [], [], [], []
    for _, _, runs, _ in columns:
        sums.append(span([sum(s for s, _, _ in stages.values()) for stages, _, _, _ in runs]))
        aheads = [a for _, _, _, a in runs]
        known = all(a is not None for a in aheads)
        installed.append(span([a[0] for a in aheads]) if known else '–')
        built.append(span([a[1] for a in aheads]) if known else '–')
        totals = [(t, sum(s for s, _, _ in stages.values())) for stages, _, t, _ in runs]
        if all(t is not None for t, _ in totals):
            wholes.append(span([t for t, _ in totals]))
            setups.append(span([t - s for t, s in totals]))
        else:
            wholes.append('–')
            setups.append('–')
    lines.append('| all stages | ' + ' | '.join(sums) + ' |')
    if any(i != '–' for i in installed):
        lines.append('| the packages installed, from the start of the stages | '
                     + ' | '.join(installed) + ' |')
        lines.append('| the presets built, from the start of the stages | '
                     + ' | '.join(built) + ' |')
    if any(w != '–' for w in wholes):
        lines.append('| the fresh root\'s set-up, before the stages | ' + ' | '.join(setups)
                     + ' |')
        lines.append('| the whole run | ' + ' | '.join(wholes) + ' |')
    with open(args.out, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    print(f'{args.out}: {len(order)} stages, {len(columns)} columns')


if __name__ == '__main__':
    main()
