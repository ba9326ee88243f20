#!/usr/bin/python3
"""Holds every recorded run in the tree to what today's programs print, as alarm/screen.json
states it: the page's example run print by print, the demo's recording and the benchmark's
figures by the texts and wake times they show. A file that no longer agrees fails with its name
and the command that records it again.

usage: recorded_runs.py [--check KIND FILE]

With --check, only FILE, as the recorded file of that kind is checked (run_file, demo_svg,
wake_labels): a fresh recording before it replaces the tree's.
"""

import html
import json
import os
import re
import sys

from alarms_testing import screen
from alarms_testing.programs import ROOT, programs

# Each recorded file, how it is checked and what records it again.
RECORDS = [
    ('web/beispiel-lauf.json', 'run_file',
     'cmake --build --preset web && tools/record_run.py --cpus LIST'),
    # The first code task's change, built for the web into a copy of the site (docs/lehrer.md).
    ('web/aufgabe-1-lauf.json', 'run_file',
     'tools/record_run.py --site SITE --program alarms_locked --seen 1 web/aufgabe-1-lauf.json'),
    ('docs/demo.svg', 'demo_svg', 'tools/docs.sh demo'),
    ('docs/timeline.svg', 'wake_labels', 'tools/docs.sh bench'),
    ('docs/benchmark.md', 'wake_labels', 'tools/docs.sh bench'),
]

HEAD = re.compile(screen.head_pattern(signed=True))


def run_file(text):
    """The faults of a saved run: each pane's prints, thread by thread, must be prints that
    today's programs make, in their order."""
    run = json.loads(text)
    names = {entry['name'] for entry in programs()}
    faults = []
    for pane in run['panes']:
        program = pane['program']
        if program not in names:
            faults.append(f'{program}: not a program of cmake/programs.cmake')
        pending = {}  # thread: the prints that must come next, in order
        seen = set()
        for number, made in enumerate(pane['prints'], 1):
            thread, text = made['thread'], made['text']
            where = f'{program}, print {number} (thread {thread})'
            due = pending.get(thread)
            if due:
                # A wrong print takes its place, so that the ones after it are read on.
                if text != due[0]:
                    faults.append(f'{where}: {text!r} where today\'s programs print {due[0]!r}')
                due.pop(0)
                continue
            if text == screen.TITLE_PRINTS[0]:
                pending[thread] = screen.TITLE_PRINTS[1:]
                seen.add('title')
            elif text == screen.CLOSING_PRINT:
                seen.add('closing')
            elif text in (screen.CLEAR.decode(), screen.BELL):
                pass
            elif m := HEAD.fullmatch(text.lstrip('\n\r')):
                idx, tj = int(m[1]), int(m[2])
                if idx >= len(screen.WAKE) or not 0 <= tj <= max(screen.WAKE):
                    faults.append(f'{where}: {text!r} shows alarm {idx} at second {tj}, '
                                  f'which no alarm of the table draws')
                elif tj > screen.WAKE[idx] and program_is_threaded(program):
                    faults.append(f'{where}: alarm {idx} drew second {tj}, past its wake time '
                                  f'{screen.WAKE[idx]}')
                pending[thread] = screen.WAKE_PRINTS + [screen.END_PRINT]
                seen.add('status')
            else:
                faults.append(f'{where}: {text!r} is no print of today\'s programs')
        for thread, due in pending.items():
            if due:
                faults.append(f'{program}, thread {thread}: ends before {due[0]!r}')
        for part in ['title', 'status', 'closing']:
            if part not in seen:
                faults.append(f'{program}: no {part} as today\'s programs print it')
    return faults


def program_is_threaded(name):
    return any(entry['name'] == name and entry['driver'] == 'threaded'
               for entry in programs())


def demo_svg(text):
    """The faults of the demo's recording: every status row it shows, whole or cut off by a
    pane's edge or another thread's print, holds only wake times of the table."""
    label = screen.HEAD_LABEL
    wrong, rows = {}, 0
    for content in re.findall(r'>([^<]*)<', text):
        content = html.unescape(content)
        at = content.find(label)
        while at >= 0:
            rows += 1
            # A pane's row ends at its border.
            for piece in screen.foreign_wake_times(content[at + len(label):].split('\u2502')[0]):
                wrong[piece] = wrong.get(piece, 0) + 1
            at = content.find(label, at + 1)
    faults = [f'{count} status rows show {piece!r}, not a wake time of {screen.WAKE}'
              for piece, count in wrong.items()]
    if not rows:
        faults.append(f'no status row ({label!r})')
    return faults


def wake_labels(text):
    """The faults of a benchmark figure or page: each alarm's label names its wake time."""
    labels = re.findall(r'(?:>|alarm )(\d+) \((?:wake +)?(\d+) s\)', text)
    faults = [f'alarm {idx} is labelled with {wake} s, the table has '
              f'{screen.WAKE[int(idx)] if int(idx) < len(screen.WAKE) else "no such alarm"}'
              for idx, wake in labels
              if int(idx) >= len(screen.WAKE) or int(wake) != screen.WAKE[int(idx)]]
    if not labels:
        faults.append('no alarm labelled with its wake time')
    return faults


def main():
    records = RECORDS
    if sys.argv[1:2] == ['--check'] and len(sys.argv) == 4:
        records = [(os.path.abspath(sys.argv[3]), sys.argv[2], 'the command that made it')]
    elif len(sys.argv) > 1:
        sys.exit(__doc__)
    failed = False
    for path, how, command in records:
        with open(os.path.join(ROOT, path), encoding='utf-8') as f:
            found = globals()[how](f.read())
        # The same fault in several places once, with its count.
        faults = [fault + (f' ({found.count(fault)} times)' if found.count(fault) > 1 else '')
                  for fault in dict.fromkeys(found)]
        for fault in faults[:10]:
            print(f'FAIL {path}: {fault}')
        if faults:
            failed = True
            more = f' ({len(faults) - 10} more)' if len(faults) > 10 else ''
            print(f'FAIL {path}: {len(faults)} fault{"s" if len(faults) > 1 else ""}{more}: it '
                  f'differs from what today\'s programs print (alarm/screen.json); record it '
                  f'again: {command}')
        else:
            print(f'{path}: as today\'s programs print it')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
