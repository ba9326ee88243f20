#!/usr/bin/python3
"""The judges of the bells, on streams made to order. On the fast clock: where each bell stands
among the redraws of a threaded run, right or wrong; a bell is judged so wherever a test's
reader happened to take it, so this is where it must be shown to catch a bell out of place. On
the real clock, by arrival: a run held up for a second at its start shifts no second, and a
bell that arrives late is caught.

usage: checks_test.py
"""

import sys

from alarms_testing import checks
from alarms_testing.checks import bell_order_fault
from alarms_testing.screen import CLEAR, WAKE, status_bytes
from alarms_testing.terminal import Failure, Recording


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


class Page(Recording):
    """A page's recording of a threaded run that starts at 100.2 s, each print arriving on its
    second, but `held` seconds later during second 1, `late` seconds later for the bell of the
    alarm named."""

    def __init__(self, held=0.0, late=(None, 0.0)):
        self.chunks = []
        for tj in range(max(WAKE) + 1):
            for idx, wake in enumerate(WAKE):
                at = 100 + tj + 0.01 * idx + (0.2 if tj == 0 else 0)
                if tj <= wake:
                    self.chunks.append((at + (held if tj == 1 else 0),
                                        CLEAR + status_bytes(idx, tj)))
                if tj == wake:
                    self.chunks.append((at + (late[1] if late[0] == idx else 0), b'\a'))

    def fail(self, message):
        raise Failure(message)


PAGES = [
    ('the page holds every print of second 1 for 1.2 s', Page(held=1.2), None),
    ('alarm 2\'s bell reaches the page 1 s late', Page(late=(2, 1.0)), 'came'),
]


def real_clock_fault(page):
    checks.RATE = 1
    try:
        checks.check_bells(page, sorted(WAKE))
    except Failure as failure:
        return str(failure)
    return None


def main():
    failed = 0
    judged = [(what, bell_order_fault(data, sorted(WAKE)), said) for what, data, said in CASES]
    judged += [(what, real_clock_fault(page), said) for what, page, said in PAGES]
    for what, fault, said in judged:
        if (said is None) != (fault is None) or (said and said not in fault):
            print(f'FAIL {what}: judged {fault!r}, expected {said or "no fault"}')
            failed += 1
    print(f'{len(judged) - failed} of {len(judged)} streams judged as expected')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
