#!/usr/bin/python3
"""The program list as the shared test package reads it from cmake/programs.cmake, against the
build's own reading of the same file and, where the build wrote it, its programs.json; and the
lines its reader refuses, the table that CMake's reader is held to too, each refused with the
same words.

usage: programs_test.py [--json FILE] [--refused TABLE] NAME:DRIVER:DISPLAY_LOCK:TIME_BITS...
"""

import argparse
import json
import os
import sys
import tempfile

from alarms_testing.programs import ListError, programs, read


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--json', help="the build's programs.json, checked if it exists")
    parser.add_argument('--refused', help='the table of refused lines: NAME | LINE | SAID')
    parser.add_argument('programs', nargs='+')
    args = parser.parse_args()
    want = []
    for item in args.programs:
        name, driver, lock, bits = item.split(':')
        want.append({'name': f'alarms_{name}', 'driver': driver, 'display_lock': lock == '1',
                     'time_bits': int(bits)})
    got = programs()
    if got != want:
        print(f'FAIL the package reads {got}\nthe build reads {want}')
        return 1
    if args.json and os.path.exists(args.json):
        with open(args.json) as f:
            written = json.load(f)
        if written != got:
            print(f'FAIL {args.json} holds {written}\nthe package reads {got}')
            return 1
        print(f'{args.json}: the same list')
    print(f'ok: {len(got)} programs, the same choices in the same order')
    return refusals(args.refused) if args.refused else 0


GOOD = 'set(ALARMS_CHOICES_locked DRIVER threaded DISPLAY_LOCK 1 TIME_BITS 32)\n'


def refusals(table):
    """Each line of the table, after one good line (alone for "none"), refused with its words."""
    with open(table) as f:
        cases = [line.rstrip('\n').split(' | ') for line in f
                 if line.strip() and not line.startswith('#')]
    failed = 0
    with tempfile.TemporaryDirectory(prefix='alarms-lines-') as folder:
        path = os.path.join(folder, 'programs.cmake')
        for name, line, said in cases:
            with open(path, 'w') as f:
                f.write(('' if name == 'none' else GOOD) + line + '\n')
            try:
                read(path)
                print(f'FAIL {name}: the line was taken: {line}')
                failed += 1
            except ListError as error:
                if said not in str(error):
                    print(f'FAIL {name}: refused with "{error}", which does not say "{said}"')
                    failed += 1
    print(f'{len(cases) - failed} of {len(cases)} refused lines refused with their words')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
