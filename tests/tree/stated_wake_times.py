#!/usr/bin/python3
"""Fails, naming file and line, where a text of the tree states the wake times as a list that
is not the table's (alarm/screen.json), neither in its order nor sorted: „5, 10, 15, 8 und 7“,
„5, 7, 8, 10 und 15“, "5, 10, 15, 8 and 7", also with "s" after each number, across a line
break, or without the first or the last alarm; and where a status row it quotes shows a wake
time that the table does not have.

usage: stated_wake_times.py [FILE...]   (default: the tree's German and English texts)
"""

import glob
import os
import re
import sys

from alarms_testing import screen
from alarms_testing.programs import ROOT

TEXTS = ['README.md', 'HACKING.md', 'CHANGELOG.md', 'docs/*.md', 'packaging/*.txt',
         'packaging/**/*.in', 'packaging/**/*.cmake', 'web/*.html', 'web/*.js']

NUMBER = r"\d{1,4}(?:\s?s\b)?"
SEPARATOR = r'(?:,\s+|,?\s+(?:und|and|oder|or)\s+)'
LIST = re.compile(rf'(?<![\d.,]){NUMBER}(?:{SEPARATOR}{NUMBER}){{2,}}(?![\d])')


def mismatches(numbers, model):
    return sum(a != b for a, b in zip(numbers, model))


def stale(numbers):
    """Whether a list reads as the wake times, all or all but one alarm's, with a number that
    is not the table's: no more than two numbers off the table's order or its sorted order
    (one where an alarm is left out)."""
    wake, ordered = screen.WAKE, sorted(screen.WAKE)
    if numbers in (wake, ordered, screen.SEQUENTIAL_BELLS):
        return False
    if len(numbers) == len(wake):
        return min(mismatches(numbers, wake), mismatches(numbers, ordered)) <= 2
    if len(numbers) == len(wake) - 1 and len(numbers) >= 3:
        windows = [model[:-1] for model in (wake, ordered)] + [model[1:] for model in
                                                              (wake, ordered)]
        return (numbers not in windows
                and min(mismatches(numbers, window) for window in windows) <= 1)
    return False


# A status row quoted in a text: its label, then the numbers and the end as the screen shows them.
ROW = re.compile(re.escape(screen.HEAD_LABEL) + r'([ \d\]]*)')


def faults(path, text):
    for m in ROW.finditer(text):
        foreign = screen.foreign_wake_times(m[1])
        if foreign:
            line = text.count('\n', 0, m.start()) + 1
            yield (f'{path}:{line}: a status row shows {", ".join(foreign)}, not wake times of '
                   f'the table ({screen.wake_list("en")}; alarm/screen.json)')
    for m in LIST.finditer(text):
        numbers = [int(n) for n in re.findall(r'\d+', m[0])]
        if stale(numbers):
            line = text.count('\n', 0, m.start()) + 1
            said = ' '.join(m[0].split())
            yield (f'{path}:{line}: "{said}" states wake times that are not the table\'s '
                   f'({screen.wake_list("en")}, sorted {screen.wake_list("en", "sorted")}; '
                   f'alarm/screen.json)')


def texts():
    for pattern in TEXTS:
        for path in sorted(glob.glob(os.path.join(ROOT, pattern), recursive=True)):
            yield os.path.relpath(path, ROOT)


def main():
    paths = sys.argv[1:] or list(texts())
    found = []
    for path in paths:
        with open(os.path.join(ROOT, path), encoding='utf-8') as f:
            found += faults(path, f.read())
    for fault in found:
        print(f'FAIL {fault}')
    print(f'{len(paths)} texts read, {len(found)} stale lists of wake times')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
