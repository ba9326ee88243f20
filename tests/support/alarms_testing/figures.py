"""What one run of a program did, in the benchmark's terms, from a terminal's chunks
[(arrival time, bytes)]: when each alarm rang, how many redraws each second brought, how many
stretches between clears were not one whole status line, and how late new seconds arrived. The
benchmarks print these; the page's tests compare the page's own counts with them."""

import math

from .screen import WAKE, whole_line
from .stream import alarm_stretches, bells, first_second, offsets_of, redraws


def page_chunks(log):
    """A page's pane log as a terminal's chunks: (arrival, bytes), with line feeds turned into
    CR LF, as the page's terminal and a pseudo-terminal both do."""
    return [(entry[0] / 1000, entry[1].encode().replace(b'\n', b'\r\n')) for entry in log]


def analyse(chunks):
    """One run of an alarm program: what it did, how late, and its timeline."""
    data = b''.join(c for _, c in chunks)
    offsets = offsets_of(chunks)
    shown = redraws(data, offsets)
    start = first_second(shown)

    # An alarm's bell follows its last redraw, so bells and last redraws come in the same order.
    last = {idx: number for number, (_, idx, _) in enumerate(shown)}
    rang = dict(zip(sorted(last, key=last.get), [t - start for t in bells(data, offsets)]))

    per_second = [0] * (max(WAKE) + 1)
    for t, _, _ in shown:
        second = int(t - start)
        if 0 <= second < len(per_second):
            per_second[second] += 1

    pieces = alarm_stretches(data)
    broken = sum(1 for p in pieces if whole_line(p) is None)

    # A new second drawn on time: an alarm's first redraw of second tj right after it drew
    # tj - 1 (a catch-up burst is late by design and not counted).
    # The screen's own turn is the first of these for each second.
    late, first = [], {}
    previous = {}
    for t, idx, tj in shown:
        if tj > 0 and previous.get(idx) == tj - 1:
            late.append((t - start - tj) * 1000)
            first.setdefault(tj, late[-1])
        previous[idx] = tj
    timeline = {'redraws': [(round(t - start, 6), idx, tj) for t, idx, tj in shown],
                'bells': [(round(t, 6), idx) for idx, t in sorted(rang.items())]}
    return {'rang': rang, 'per_second': per_second, 'broken': broken, 'stretches': len(pieces),
            'screen': list(first.values()), 'alarm': late, 'timeline': timeline}


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, math.ceil(fraction * len(ordered)) - 1)]
