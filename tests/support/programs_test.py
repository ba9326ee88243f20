#!/usr/bin/python3
"""The program list as the shared test package reads it from cmake/programs.cmake, against the
build's own reading of the same file and, where the build wrote it, its programs.json.

usage: programs_test.py [--json FILE] NAME:DRIVER:DISPLAY_LOCK:TIME_BITS...
"""

import argparse
import json
import os
import sys

from alarms_testing.programs import programs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--json', help="the build's programs.json, checked if it exists")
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
    return 0


if __name__ == '__main__':
    sys.exit(main())
