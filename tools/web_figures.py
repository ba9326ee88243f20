#!/usr/bin/python3
"""Writes docs/web-figures.md whole from a saved log of the page's test (tests/web/web_test.py).

usage: web_figures.py --commit C --command CMD [--date YYYY-MM-DD] [--out PAGE] LOG

LOG is what web_test.py printed, directly or through ctest: `ctest --preset web -R web.page -V`
(whose lines start with the test's number) or the build's Testing/Temporary/LastTest.log after
any run of the web stage. The page gives what the test measured and printed: the size of the
site, the terminals' font at each screen size in each browser, and how many characters the
live regions received during a run. A log in which a session failed is refused.

  taskset -c 0,1 ctest --preset web -R web.page
  tools/web_figures.py --commit "$(git rev-parse --short HEAD)" \\
      --command 'taskset -c 0,1 ctest --preset web -R web.page' \\
      build/web/Testing/Temporary/LastTest.log
"""

import argparse
import datetime
import os
import re
import sys

PREFIX = re.compile(r'^\d+: ')
SITE = re.compile(r'^--- the page: (\d+) bytes in ')
SESSION = re.compile(r'^--- (\w+), (.+)$')
LAYOUT = re.compile(r'^layout: (.*)$')
ONE_LAYOUT = re.compile(r'^(\d+x\d+) (\S+) font ([\d.]+) px$')
HEARD = re.compile(r'^screen reader: (\d+) characters during the run$')
FAILED = re.compile(r'^FAIL web page, (.*)$')


def read_log(path):
    """The site's size, and for each session (browser, server) its layouts and live text."""
    size, sessions, current = None, {}, None
    with open(path, errors='replace') as f:
        for line in f:
            line = PREFIX.sub('', line.rstrip('\n'))
            if m := SITE.match(line):
                size = int(m[1])
            elif m := SESSION.match(line):
                current = (m[1], m[2])
                sessions[current] = {'layouts': [], 'heard': None}
            elif (m := LAYOUT.match(line)) and current:
                for item in m[1].split('; '):
                    one = ONE_LAYOUT.match(item)
                    if not one:
                        sys.exit(f'{path}: a layout this script cannot read: {item!r}')
                    sessions[current]['layouts'].append((one[1], one[2], one[3]))
            elif (m := HEARD.match(line)) and current:
                sessions[current]['heard'] = int(m[1])
            elif m := FAILED.match(line):
                sys.exit(f'{path}: a session failed ({m[1]}); its figures say nothing')
    if size is None or not sessions:
        sys.exit(f'{path}: no output of tests/web/web_test.py in it')
    return size, sessions


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--commit', required=True, help='the commit the log was made from')
    parser.add_argument('--command', required=True, help='the command that made the log')
    parser.add_argument('--date', help='the day of the run (default: the log\'s, UTC)')
    parser.add_argument('--out', default='docs/web-figures.md')
    parser.add_argument('log')
    args = parser.parse_args()
    size, sessions = read_log(args.log)
    date = args.date or datetime.datetime.fromtimestamp(
        os.path.getmtime(args.log), datetime.timezone.utc).strftime('%Y-%m-%d')

    lines = [
        '# The page as the web test measured it',
        '',
        'Written whole by `tools/web_figures.py` from a saved log of the page\'s test',
        '(`tests/web/web_test.py`, `web.page` in the web stage); do not edit by hand. What the',
        'test checks of these figures: [browser.md](browser.md); how late bells and new seconds',
        'reach the page on few processors: [web-bench.md](web-bench.md).',
        '',
        f'{date}, commit {args.commit}, `{args.command}`.',
        '',
        f'The site, every file of `build/web/web/site/`: {size:,} bytes.',
    ]
    measured = [(key, s) for key, s in sessions.items() if s['layouts']]
    if measured:
        lines += ['',
                  'The terminals\' font, in px, the same in every pane (the test fails '
                  'otherwise):',
                  'resized during the second run (from its 5th second on, each size reached '
                  'from the one before),',
                  'or loaded afresh at that size; every program\'s pane unless the address asks '
                  'for fewer.',
                  '',
                  '| screen | how | ' + ' | '.join(f'{b} ({server})' for (b, server), _ in measured)
                  + ' |',
                  '|---|---|' + '---:|' * len(measured)]
        rows = []
        for _, session in measured:
            rows += [(screen, how) for screen, how, _ in session['layouts']
                     if (screen, how) not in rows]
        for screen, how in rows:
            cells = [next((font for s, h, font in session['layouts'] if (s, h) == (screen, how)),
                          '–') for _, session in measured]
            shown = how.replace('loaded?', 'loaded, `?') + ('`' if '?' in how else '')
            lines.append(f'| {screen} | {shown} | ' + ' | '.join(cells) + ' |')
    lines += ['', 'Characters the live regions received during one run, which a screen reader '
              'reads out:', '']
    for (browser, server), session in sessions.items():
        heard = session['heard']
        lines.append(f'- {browser}, {server}: ' + (f'{heard:,}' if heard is not None else '–'))
    with open(args.out, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    print(f'{args.out}: {len(sessions)} sessions')


if __name__ == '__main__':
    main()
