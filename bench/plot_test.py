#!/usr/bin/python3
"""Checks that the timeline figure is drawn from a run: a synthetic terminal stream, as the
sequential and the threaded programs write it, goes through the benchmark's analysis and plot,
and the SVG must show one panel per program, a tick per redraw and a bell marker per alarm.
The benchmark page's figure (docs/timeline.svg, shown in docs/benchmark.md) must have the same
make-up, with a panel for each program of the program list."""

import os
import re
import tempfile
import unittest

import bench
from alarms_testing import programs
from alarms_testing.programs import ROOT
from alarms_testing.screen import (CLEAR, CLOSING_BYTES, SEQUENTIAL_BELLS, TITLE_PRINTS, WAKE,
                                   status_bytes)

START = 1_700_000_000.0  # a whole second: the alarms' start
# The panels are named as bench.py names its columns.
SEQUENTIAL = programs.short(programs.first(driver='sequential'))
THREADED = programs.short(programs.first(driver='threaded'))


def redraw(idx, tj):
    return CLEAR + status_bytes(idx, tj).replace(b'\n', b'\r\n')


def stream(events):
    """Chunks of a whole run: title, the (time, bytes) events in time order, closing prompt."""
    chunks = [(START - 1, TITLE_PRINTS[-1].encode())]
    chunks += sorted(events, key=lambda e: e[0])
    chunks.append((START + max(WAKE) + 1, CLEAR + CLOSING_BYTES))
    return chunks


def threaded_run():
    events = []
    for idx, wake in enumerate(WAKE):
        for tj in range(wake + 1):
            events.append((START + tj + 0.0001 * (idx + 1), redraw(idx, tj)))
        events.append((START + wake + 0.0001 * (idx + 1) + 0.00005, b'\a'))
    return stream(events)


def sequential_run():
    """Each alarm after the first starts with a burst up to the second it begins in."""
    events, now = [], 0
    for idx, wake in enumerate(WAKE):
        for tj in range(max(now, wake) + 1):
            shown = max(tj, now)
            events.append((START + shown + 0.001 * len(events) / 100, redraw(idx, shown)))
        now = max(now, wake)
        events.append((START + now + 0.001 * len(events) / 100, b'\a'))
    return stream(events)


class Timeline(unittest.TestCase):
    def check_figure(self, svg, counts):
        for name, redraws in counts.items():
            panel = re.search(rf'<g id="panel-{name}">(.*?)\n  </g>\n', svg, re.S)
            self.assertIsNotNone(panel, f'no panel for {name}')
            for kind, want in [('bells', len(WAKE)), ('redraws', redraws)]:
                group = re.search(rf'<g id="{kind}-{name}">(.*?)</g>', panel.group(1), re.S)
                self.assertIsNotNone(group, f'no {kind} in the panel of {name}')
                if want is not None:
                    self.assertEqual(group.group(1).count('<use '), want, f'{kind} of {name}')
        self.assertEqual(len(re.findall(r'<g id="panel-', svg)), len(counts))

    def test_a_run_becomes_one_panel_per_program(self):
        runs = {SEQUENTIAL: bench.analyse(sequential_run()),
                THREADED: bench.analyse(threaded_run())}
        self.assertEqual({n: round(t, 2) for n, t in runs[THREADED]['rang'].items()},
                         dict(enumerate(WAKE)))
        self.assertEqual({n: round(t) for n, t in runs[SEQUENTIAL]['rang'].items()},
                         dict(enumerate(SEQUENTIAL_BELLS)))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'timeline.svg')
            bench.plot({name: run['timeline'] for name, run in runs.items()}, path)
            with open(path) as f:
                svg = f.read()
        # Sequentially, each alarm after the first begins with a burst of the seconds up to the
        # bell before it; threaded, each draws its seconds from 0 to its wake time.
        before = [0] + SEQUENTIAL_BELLS[:-1]
        bursts = [start + 1 for start in before[1:]]
        sequential = sum(start + 1 + max(0, wake - start) for start, wake in zip(before, WAKE))
        self.check_figure(svg, {SEQUENTIAL: sequential, THREADED: sum(w + 1 for w in WAKE)})
        for burst in bursts:
            self.assertIn(f'{burst}×', svg)

    def test_the_benchmark_pages_figure_is_such_a_plot(self):
        with open(os.path.join(ROOT, 'docs', 'timeline.svg')) as f:
            svg = f.read()
        self.check_figure(svg, {programs.short(entry): None for entry in programs.programs()})


if __name__ == '__main__':
    unittest.main()
