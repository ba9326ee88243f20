#!/usr/bin/python3
"""The fast clock's judge of the bells, on streams made to order: where each bell stands among
the redraws of a threaded run, right or wrong. A bell is judged so wherever a test's reader
happened to take it, so this is where it must be shown to catch a bell out of place.

usage: checks_test.py
"""

import sys

from alarms_testing.checks import bell_order_fault
from alarms_testing.screen import CLEAR, WAKE, status_bytes


def run(events):
    """The bytes of a run from [(alarm, second) for a redraw, or 'bell']."""
    return b''.join(b'\a' if event == 'bell' else CLEAR + status_bytes(*event)
                    for event in events)


def threaded(move=None):
    """Each second's redraws by every alarm still running, each alarm's bell right after its
    last; `move` (alarm, seconds) puts that alarm's bell after the redraws that many seconds
    later, or before its last redraw where negative."""
    events = []
    for tj in range(max(WAKE) + 1):
        for idx, wake in enumerate(WAKE):
            if tj <= wake:
                events.append((idx, tj))
            if tj == wake and (move is None or move[0] != idx):
                events.append('bell')
    if move is not None:
        idx, shift = move
        if shift < 0:
            events.insert(events.index((idx, WAKE[idx])), 'bell')
        else:
            later = [n for n, e in enumerate(events) if e != 'bell' and e[1] == WAKE[idx] + shift]
            events.insert(later[-1] + 1, 'bell')
    return run(events)


CASES = [
    ('every bell right after its alarm\'s last redraw', threaded(), None),
    ('alarm 4 rings after the redraws of its next second', threaded((4, 1)), 'came after'),
    ('alarm 0 rings before its last redraw', threaded((0, -1)), 'before the last redraw'),
    ('alarm 1 rings without drawing its 10 s',
     threaded().replace(CLEAR + status_bytes(1, 10), b''), 'last drew 9 s'),
]


def main():
    failed = 0
    for what, data, said in CASES:
        fault = bell_order_fault(data, sorted(WAKE))
        if (said is None) != (fault is None) or (said and said not in fault):
            print(f'FAIL {what}: judged {fault!r}, expected {said or "no fault"}')
            failed += 1
    print(f'{len(CASES) - failed} of {len(CASES)} streams judged as expected')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
