"""The programs and their build choices, read from cmake/programs.cmake itself, so that a
script needs no build: the same list, in the same order, as the build's programs.json."""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
LIST = os.path.join(ROOT, 'cmake', 'programs.cmake')

# set(ALARMS_CHOICES_NAME KEY VALUE...), one line a program, in their order
CHOICES = re.compile(r'^set\(ALARMS_CHOICES_(\w+) ([^)]*)\)', re.M)


def programs(path=LIST):
    """[{'name': 'alarms_NAME', 'driver': 'sequential' or 'threaded', 'display_lock': bool,
    'time_bits': 32 or 64}, ...] in the list's order."""
    with open(path) as f:
        text = f.read()
    result = []
    for match in CHOICES.finditer(text):
        name, words = match.group(1), match.group(2).split()
        given = dict(zip(words[::2], words[1::2]))
        result.append({'name': f'alarms_{name}', 'driver': given['DRIVER'],
                       'display_lock': given['DISPLAY_LOCK'] == '1',
                       'time_bits': int(given['TIME_BITS'])})
    return result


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
