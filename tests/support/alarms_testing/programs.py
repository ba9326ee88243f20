"""The programs and their build choices, read from cmake/programs.cmake itself, so that a
script needs no build: the same list, in the same order, as the build's programs.json, read by
the same grammar as cmake/program_list.cmake's and refused where it refuses, with the same
words (the table tests/unit/program_lines.txt holds both to it).

usage: python3 -m alarms_testing.programs [CHOICE=VALUE...]
prints the names (NAME of alarms_NAME) on one line, with choices given only those that have
them, e.g. DRIVER=threaded DISPLAY_LOCK=1; this is how the shell scripts read the list.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
LIST = os.path.join(ROOT, 'cmake', 'programs.cmake')

# A program's line, as CMake's reader takes it: set(ALARMS_CHOICES_NAME KEY VALUE...).
LINE = re.compile(r'^set\(ALARMS_CHOICES_')
NAME = re.compile(r'^set\(ALARMS_CHOICES_([a-z0-9_]+) ')
KEYS = ('DRIVER', 'DISPLAY_LOCK', 'TIME_BITS')
VALID = {'DRIVER': r'sequential|threaded', 'DISPLAY_LOCK': r'[01]', 'TIME_BITS': r'32|64'}


class ListError(ValueError):
    pass


def parse_choices(words):
    """The one-value keywords as cmake_parse_arguments reads them: a keyword takes the next
    word unless that is a keyword too, a later one wins; what no keyword takes is left over."""
    given, left, k = {}, [], 0
    while k < len(words):
        if words[k] in KEYS:
            value = words[k + 1] if k + 1 < len(words) and words[k + 1] not in KEYS else ''
            given[words[k]] = value
            k += 2 if value else 1
        else:
            left.append(words[k])
            k += 1
    return given, left


def read(path=LIST):
    """The list in `path`, or ListError saying what CMake's reader says of its first bad line."""
    with open(path) as f:
        lines = [line.rstrip('\n') for line in f if LINE.match(line)]
    result = []
    for line in lines:
        name = NAME.match(line)
        if name is None:
            raise ListError(f"{path}: a program's name is lower-case letters, digits and _: "
                            f"{line}")
        program = name.group(1)
        body = line[name.end():]
        given, left = parse_choices(body[:body.rindex(')')].split() if ')' in body else [])
        if left or not all(re.fullmatch(VALID[key], given.get(key, '')) for key in KEYS):
            raise ListError(f'{path}: alarms_{program} needs DRIVER sequential or threaded, '
                            f'DISPLAY_LOCK 0 or 1 and TIME_BITS 32 or 64: {line}')
        if given['DRIVER'] == 'sequential' and given['DISPLAY_LOCK'] == '1':
            raise ListError(f'{path}: alarms_{program} runs on the main thread alone, which '
                            f'needs no display lock: DISPLAY_LOCK 0')
        if any(entry['name'] == f'alarms_{program}' for entry in result):
            raise ListError(f'{path}: alarms_{program} is listed twice')
        result.append({'name': f'alarms_{program}', 'driver': given['DRIVER'],
                       'display_lock': given['DISPLAY_LOCK'] == '1',
                       'time_bits': int(given['TIME_BITS'])})
    if not result:
        raise ListError(f'{path} lists no program')
    return result


def programs(path=LIST):
    """[{'name': 'alarms_NAME', 'driver': 'sequential' or 'threaded', 'display_lock': bool,
    'time_bits': 32 or 64}, ...] in the list's order."""
    return read(path)


def find(name):
    """The entry of program `name` (alarms_NAME, with or without .exe), or None."""
    name = os.path.basename(name)
    name = name[:-len('.exe')] if name.lower().endswith('.exe') else name
    return next((entry for entry in programs() if entry['name'] == name), None)


def short(entry):
    """NAME of alarms_NAME, as the page's ?programs= and the benchmark's columns call it."""
    return entry['name'].removeprefix('alarms_')


def first(**choices):
    """The first program with the given choices, e.g. first(driver='threaded',
    display_lock=False)."""
    for entry in programs():
        if all(entry[key] == value for key, value in choices.items()):
            return entry
    raise LookupError(f'no program in {LIST} has the choices {choices}')


def spelled(entry, key):
    """A choice of an entry as the list writes it: DISPLAY_LOCK 1, TIME_BITS 64."""
    value = entry[key.lower()]
    return str(int(value)) if isinstance(value, bool) else str(value)


def main(wanted):
    """Prints the names of the programs with the choices CHOICE=VALUE in `wanted`."""
    choices = {}
    for item in wanted:
        key, _, value = item.partition('=')
        if key not in KEYS:
            sys.exit(f'programs: no choice {key}; choices: {", ".join(KEYS)}')
        choices[key] = value
    try:
        entries = read()
    except ListError as error:
        sys.exit(str(error))
    names = [short(entry) for entry in entries
             if all(spelled(entry, key) == value for key, value in choices.items())]
    if not names:
        sys.exit(f'programs: no program has {" ".join(wanted)}')
    print(' '.join(names))


if __name__ == '__main__':
    main(sys.argv[1:])
