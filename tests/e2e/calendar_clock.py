#!/usr/bin/python3
"""The calendar clock: the whole run across the last second that a signed or an unsigned
32-bit count of seconds holds, every second of it read through a 64-bit call.

usage: calendar_clock.py --emulator COMMAND PROGRAM SCENARIO

The program is to read the calendar clock of the preloaded fixture
(tests/fixtures/shifted_clock.cpp), which COMMAND loads into it, e.g.
'env LD_PRELOAD=.../libshifted_clock.so'; SHIFTED_CLOCK_START sets where it starts and
SHIFTED_CLOCK_LOG where it notes each second it hands out.
"""

import os

from alarms_testing import folders
from alarms_testing.checks import main
from alarms_testing.screen import WAKE
from alarms_testing.terminal import Failure
from timing import full_run


# The run starts this many seconds before the calendar second that no longer fits the low 31
# or 32 bits, so the alarms count through it. The clock stands at its start until the alarms
# have all drawn their first second, so however late their threads start, they count from it.
LEAD = 4


def shifted_run(program, boundary):
    """The whole run under the preloaded clock, starting LEAD seconds before `boundary`."""
    with folders.folder('alarms-clock-') as folder:
        log = os.path.join(folder, 'clock.log')
        full_run(program, env={'SHIFTED_CLOCK_START': str(boundary - LEAD),
                               'SHIFTED_CLOCK_LOG': log}, held=True)
        notes = []
        if os.path.exists(log):
            with open(log) as f:
                notes = [line.split() for line in f]
    if not notes:
        raise Failure('the program did not read the shifted clock (it noted nothing)')
    # The program polls the clock without pause, so it sees every second of the run; the
    # alarm phase alone lasts until the last wake time.
    failed = [n for n in notes if 'EOVERFLOW' in n]
    seconds = [int(n[-1]) for n in notes]
    widths = sorted({n[0] for n in notes})
    print(f'clock readings from {seconds[0]} to {seconds[-1]} through {widths}')
    if failed or widths != ['64-bit']:
        raise Failure(f'the clock was read through {widths}, failing at {failed[:1]}')
    first = boundary - LEAD
    if seconds != list(range(first, seconds[-1] + 1)) or seconds[-1] < first + max(WAKE):
        raise Failure(f'clock readings {seconds}, expected each second from {first} on, '
                      f'past {first + max(WAKE)}')


def past_2038(program):
    """Through 2038-01-19 03:14:07 UTC, the last second a signed 32-bit count holds."""
    shifted_run(program, 2**31)


def past_2106(program):
    """Through 2106-02-07 06:28:15 UTC, the last second an unsigned 32-bit count holds."""
    shifted_run(program, 2**32)



SCENARIOS = {f.__name__: f for f in [past_2038, past_2106]}

if __name__ == '__main__':
    main(SCENARIOS, __doc__)
