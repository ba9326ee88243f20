#!/usr/bin/python3
"""The runs a page holds: none discarded, several compared, many files opened at once.

usage: runs_test.py --site FOLDER --node-modules FOLDER --browser NAME=PATH --fixture FILE

Serves the built page and lets runs.js run every program once, change the choice of programs
twice, open the example and go back, then compare the run, saved, with the example and a saved
four-pane run (FILE) for the threaded program, and drop twenty files at once, two of them
broken. Checks that the class's run comes back with the same counts and marks, without a
reload; that the comparison shows each run on one scale of time with its origin and count and
a summary line over them; and that each broken file, and only those, is named in a refusal.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time

from alarms_testing.terminal import Failure
from alarms_testing.web import drive, serve

HERE = os.path.dirname(os.path.abspath(__file__))
SUMMARY = re.compile(r'in (?P<runs>\d+) Läufen (?P<least>\d+)( bis (?P<most>\d+))? von '
                     r'\d+( bis \d+)? Bildschirmen vermischt')
COUNT = re.compile(r'(\d+) von (\d+) Bildschirm(en)? vermischt.*')


def check_kept(result):
    """The choice changed twice and the example opened and closed: the class's run as before."""
    first = result['first']
    names = [pane['name'] for pane in first]
    if len(first) < 4 or not any(pane['marks'] for pane in first):
        raise Failure(f'the run of every program shows {first}')
    for what, want in [('fewer', names[1:3]), ('other', [names[0], names[3]]), ('all', names)]:
        shown = result[what]
        if [pane['name'] for pane in shown] != want:
            raise Failure(f'„Anzeigen“ with {want} shows {[pane["name"] for pane in shown]}')
        for pane in shown:
            if pane != first[names.index(pane['name'])]:
                raise Failure(f'{pane["name"]} after „Anzeigen“: {pane}, before {first}')
    if not result['example'] or not all(pane['recorded'] for pane in result['example']):
        raise Failure(f'the example opened shows {result["example"]}')
    if result['back'] != first:
        raise Failure(f'back from the example the panes show {result["back"]}, before {first}')
    if not result['sameLoad']:
        raise Failure('the page was loaded again')


def check_compared(compared, want_runs):
    """One program's runs above each other, on one scale, each with its origin and count."""
    rows = compared['rows']
    if not compared['shown'] or compared['program'] != 'alarms_threaded' or len(rows) != want_runs:
        raise Failure(f'the comparison shows {compared["program"]} with {len(rows)} runs, '
                      f'expected alarms_threaded with {want_runs}')
    counts = []
    for row in rows:
        count = COUNT.fullmatch(row['count'])
        if not count or not row['origin'] or int(count[1]) != row['garbles']:
            raise Failure(f'a run compared: {row}')
        counts.append(int(count[1]))
    for edge in ['zero', 'sixteen']:
        places = [row[edge] for row in rows]
        if None in places or max(places) - min(places) > 0.5:
            raise Failure(f'the runs compared are drawn at other scales: second {edge} at {places}')
    summary = SUMMARY.fullmatch(compared['summary'])
    least, most = min(counts), max(counts)
    if (not summary or int(summary['runs']) != len(rows) or int(summary['least']) != least or
            int(summary['most'] or least) != most):
        raise Failure(f'the comparison sums up {compared["summary"]!r}, its counts {counts}')
    return counts


def check_dropped(dropped, runs):
    """Twenty files dropped at once, two of them broken: each broken one named, the rest open."""
    refused = dropped['refusals']
    if (len(refused) != 2 or not refused[0].startswith('kaputt.json: ') or
            not refused[1].startswith('neuer.json: ') or 'Version' not in refused[1]):
        raise Failure(f'twenty files dropped, two of them broken: the page says {refused}')
    check_compared(dropped['compared'], runs + 18)


def check_compare(result):
    """The class's run, the example, the run saved and the saved four-pane run compared; a band
    of the third opens its step view; then twenty files dropped."""
    if result.get('savedUnlike'):
        raise Failure(f'the file the page saved breaks docs/run-file.schema.json: '
                      f'{result["savedUnlike"][:5]}')
    counts = check_compared(result['compared'], 4)
    if counts[0] != counts[2]:
        raise Failure(f'the run saved and opened counts {counts[2]}, the run itself {counts[0]}')
    if not result.get('stepTitle') or 'alarms_threaded' not in result['stepTitle']:
        raise Failure(f'a band of a run compared opened {result.get("stepTitle")!r} (a click on '
                      f'{result.get("clickedOn")})')
    check_dropped(result['dropped'], 4)
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--browser', required=True, help='NAME=PATH')
    parser.add_argument('--fixture', required=True)
    args = parser.parse_args()
    kind, executable = args.browser.split('=', 1)
    started = time.monotonic()
    server, url = serve(args.site)
    try:
        result = drive(os.path.join(HERE, 'runs.js'),
                       {'url': url, 'browser': kind, 'executable': executable,
                        'fixture': args.fixture}, args.node_modules, 170)
        check_kept(result)
        counts = check_compare(result)
    except (Failure, subprocess.SubprocessError, KeyError) as failure:
        print(f'FAIL web runs {kind}: {failure!r}' if isinstance(failure, KeyError) else
              f'FAIL web runs {kind}: {failure}')
        return 1
    finally:
        server.kill()
        server.wait()
    print(f'ok web runs {kind}: the run kept through two choices and the example; compared '
          f'with counts {counts}; twenty files dropped, the two broken named '
          f'({time.monotonic() - started:.1f} s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
