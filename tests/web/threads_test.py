#!/usr/bin/python3
"""Whose print is where on the alarm page: threads, garbled screens, timelines, the choice.

usage: threads_test.py --site FOLDER --node-modules FOLDER [--browser PATH]

Serves the built page, lets threads.js run every program once and load ?programs=threaded,
and checks that every print carries the thread that made it (the status line of alarm n from
thread n + 1 in the threaded programs, everything from thread 0 in the sequential one), that
each pane's garbled count is the one the terminal benchmark counts from its log and the one it
shows, that each timeline grows while the alarms run and holds every redraw and bell once they
have, that a garbled screen is shown again with each character's thread, and that
?programs=threaded shows that pane alone.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

from alarms_testing.figures import analyse, page_chunks
from alarms_testing.programs import find
from alarms_testing.screen import HEAD, STATUS
from alarms_testing.terminal import Failure
from alarms_testing.web import check_page_errors, serve

HERE = os.path.dirname(os.path.abspath(__file__))
# The garble count as a pane shows it: all of them, and how many a frame of the page showed.
COUNT = re.compile(r'(?P<garbled>\d+) von (?P<of>\d+) Bildschirm(en)? vermischt'
                   r'(: (?P<seen>\d+) davon im Terminal zu sehen, (?P<hidden>\d+) '
                   r'überschrieben, bevor der Browser (ihn|sie) zeichnete)?')

# How far the page's two clocks may stand apart, in ms: the date of an arrival and the
# high-resolution time a program stamps its print with.
CLOCKS_APART_MS = 50


def check_threads(entry):
    """Each print's thread: main's title and closing prompt, and each redraw's first print from
    the thread of its alarm."""
    name, log = entry['name'], entry['log']
    threaded = find(name)['driver'] == 'threaded'
    threads = [item[2] for item in log]
    if any(not isinstance(thread, int) or not 0 <= thread <= 5 for thread in threads):
        raise Failure(f'{name}: prints without a thread 0 to 5: {sorted(set(map(str, threads)))}')
    if not threaded and set(threads) != {0}:
        raise Failure(f'{name}: one thread only, yet prints from {sorted(set(threads))}')
    for item in log[:3] + log[-2:]:
        if item[2] != 0:
            raise Failure(f'{name}: {item[1]!r} of the title or closing from thread {item[2]}')
    wrong = []
    for at, text, thread, made, *_ in log:
        match = STATUS.search(text.encode().replace(b'\n', b'\r\n'))
        if match and threaded and thread != int(match.group(1)) + 1:
            wrong.append((int(match.group(1)), thread))
        # made is read on the browser's high-resolution clock, which may stand a few
        # milliseconds apart from the date that at is read on.
        if not -CLOCKS_APART_MS <= at - made < 5000:
            raise Failure(f'{name}: printed at {made}, reached the page at {at}')
    if wrong:
        raise Failure(f'{name}: status lines (alarm, thread) not from thread alarm + 1: {wrong}')


def check_run(result):
    for entry, during, after, ended in zip(result['panes'], result['during'], result['after'],
                                           result['ended']):
        name = entry['name']
        check_threads(entry)
        figures = analyse(page_chunks(entry['log']))
        broken, stretches = figures['broken'], figures['stretches']
        if entry['garbled'] != broken:
            raise Failure(f'{name}: the page counts {entry["garbled"]} garbled screens, its log '
                          f'{broken} of {stretches}')
        count = COUNT.fullmatch(after['count'])
        if (not count or (int(count['garbled']), int(count['of'])) != (broken, stretches) or
                broken and int(count['seen']) + int(count['hidden']) != broken or
                int(count['seen'] or 0) != entry['garbledSeen']):
            raise Failure(f'{name}: the page shows {after["count"]!r}, its log {broken} of '
                          f'{stretches}, {entry["garbledSeen"]} of them seen')
        redraws = len(STATUS.findall(b''.join(c for _, c in page_chunks(entry['log']))))
        if not 0 < during['ticks'] < after['ticks'] == redraws:
            raise Failure(f'{name}: timeline ticks {during["ticks"]} while running, '
                          f'{after["ticks"]} after, for {redraws} redraws')
        if (after['bells'], after['garbles']) != (5, broken):
            raise Failure(f'{name}: timeline has {after["bells"]} bells and {after["garbles"]} '
                          f'garbled marks, the log 5 and {broken}')
        if ended != after:
            raise Failure(f'{name}: the timeline changed when the program ended: {ended}')
        print(f'ok {name}: threads of {len(entry["log"])} prints, {broken} of {stretches} '
              f'garbled, timeline {during["ticks"]} then {after["ticks"]} redraws')


def check_fixture(fixture):
    """Thread 2 cleared right after thread 1, then their status lines interleave: two garbled
    screens of three, the first gone before any frame, the second shown for frames and shown
    again as the terminal drew it, each character with its thread; the replay closes by Escape,
    by its button and by a click elsewhere."""
    want = '\n'.join(['', HEAD.format(idx=2, tj=3), HEAD.format(idx=1, tj=3) + '   5   5', '', '',
                      '', ''])
    letters = len(HEAD.format(idx=2, tj=3).replace(' ', ''))
    threads = (['Thread 2 (Alarm 1)'] * letters + ['Thread 1 (Alarm 0)'] * (letters + 1) +
               ['Thread 2 (Alarm 1)'])
    got = (fixture['garbled'], fixture['seen'], fixture['stretches'], fixture['marks'],
           fixture['shown'], fixture['count'], fixture['closed'])
    count = ('2 von 3 Bildschirmen vermischt: 1 davon im Terminal zu sehen, '
             '1 überschrieben, bevor der Browser ihn zeichnete')
    if got != (2, 1, 3, 2, want, count, ['Escape', 'button']) or (
            fixture['threads'] != threads):
        raise Failure(f'a garbled screen fed to a timeline: garbled, seen, stretches, marks, the '
                      f'screen shown again, the count and how the replay closed {got}, its '
                      f'threads {fixture["threads"]}')
    names = fixture['names']
    if (len(names) != 2 or not names[0].endswith('überschrieben, bevor der Browser ihn '
                                                  'zeichnete') or
            not re.fullmatch(r'vermischter Bildschirm bei 0,0 s, \d+ ms zu sehen', names[1]) or
            fixture['caption'] != 'Schrittansicht: Probe, Bildschirm ab 0,003 s (vermischter '
                                  'Bildschirm)'):
        raise Failure(f'the garbled screens are called {names}, the replay says '
                      f'{fixture["caption"]!r}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--browser', default='/usr/bin/chromium')
    args = parser.parse_args()
    started = time.monotonic()
    server, url = serve(args.site)
    try:
        with tempfile.TemporaryDirectory(prefix='alarms-threads-') as folder:
            out = os.path.join(folder, 'threads.json')
            subprocess.run(['node', os.path.join(HERE, 'threads.js'), url, args.browser, out],
                           env=dict(os.environ, NODE_PATH=args.node_modules), check=True,
                           timeout=150)
            with open(out) as f:
                result = json.load(f)
        check_page_errors(result)
        check_fixture(result['fixture'])
        check_run(result)
        chosen = result['chosen']
        if chosen != {'panes': ['alarms_threaded'], 'entries': ['alarms_threaded'],
                      'ticked': ['threaded']}:
            raise Failure(f'?programs=threaded shows {chosen}')
    except (Failure, subprocess.SubprocessError) as failure:
        print(f'FAIL web threads: {failure}')
        return 1
    finally:
        server.kill()
        server.wait()
    print(f'ok web threads ({time.monotonic() - started:.1f} s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
