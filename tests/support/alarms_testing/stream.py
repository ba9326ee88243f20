"""A terminal's byte stream by arrival time: chunks [(time, bytes)] and what they hold."""

import math
import re

from .screen import CLEAR, STATUS


def offsets_of(chunks):
    """(offset, time): the time at which each chunk's first byte offset arrived."""
    result, offset = [], 0
    for stamp, chunk in chunks:
        result.append((offset, stamp))
        offset += len(chunk)
    return result


def arrivals(offsets, positions):
    """The arrival time of the byte at each of the ascending `positions`."""
    result = []
    times = iter(offsets + [(float('inf'), None)])
    current, upcoming = next(times), next(times)
    for position in positions:
        while upcoming[0] <= position:
            current, upcoming = upcoming, next(times)
        result.append(current[1])
    return result


def redraws(data, offsets):
    """Every redraw in the byte stream, by its first print: (arrival time, index, elapsed
    seconds shown), the time being that of the print's last byte."""
    matches = list(STATUS.finditer(data))
    times = arrivals(offsets, [m.end() - 1 for m in matches])
    return [(t, int(m.group(1)), int(m.group(2))) for t, m in zip(times, matches)]


def first_second(shown):
    """The second the alarms count from, by the redraws' times in the program's seconds. The
    first redraw of k seconds arrives in second start + k, or later where the program or its
    reader was held; so the start is the least of its arrival's second less k, over every k
    from 1 (second 0 is drawn for as long as a clock held at its start stands). A hold at the
    start, as a browser gave the whole page when the threads started, delays a few seconds'
    redraws, not the rest."""
    first = {}
    for t, _, tj in shown:
        first.setdefault(tj, t)
    return min(math.floor(t) - tj for tj, t in first.items() if tj > 0)


def bells(data, offsets):
    """Arrival time of every bell character in the byte stream."""
    return arrivals(offsets, [m.start() for m in re.finditer(rb'\a', data)])


def alarm_stretches(data):
    """The stretches between clears in the alarm phase, which runs from the clear after the
    title to the clear before the closing prompt."""
    phase = data[data.index(CLEAR) + len(CLEAR):data.rindex(CLEAR)]
    return phase.split(CLEAR)[1:]


def clear_times(chunks):
    """The stream and, for every clear in it, its offset and arrival time."""
    data = b''.join(chunk for _, chunk in chunks)
    clears = [m.start() for m in re.finditer(re.escape(CLEAR), data)]
    return data, clears, arrivals(offsets_of(chunks), clears)
