#!/usr/bin/python3
"""The tree's checks on made-up inputs, built from alarm/screen.json as it stands: what is
the programs' passes, and one number off fails where it stands."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import recorded_runs  # noqa: E402
import stated_wake_times  # noqa: E402
from alarms_testing import screen  # noqa: E402
from alarms_testing.programs import first  # noqa: E402

OFF = max(screen.WAKE) + 40  # a wake time no alarm has


def run_text(prints):
    return json.dumps({'panes': [{'program': first(driver='threaded')['name'], 'prints': [
        {'thread': thread, 'text': text} for thread, text in prints]}]})


def whole_run(wake_prints=None):
    """A threaded run as the programs print it: alarm 0's redraws come from thread 1."""
    prints = [(0, text) for text in screen.TITLE_PRINTS] + [(0, screen.CLEAR.decode())]
    for tj in range(screen.WAKE[0] + 1):
        prints += [(1, screen.CLEAR.decode())]
        prints += [(1, text) for text in ([screen.HEAD_PRINT % (0, tj)]
                                          + (wake_prints or screen.WAKE_PRINTS)
                                          + [screen.END_PRINT])]
    return prints + [(1, screen.BELL), (0, screen.CLEAR.decode()), (0, screen.CLOSING_PRINT)]


class RunFile(unittest.TestCase):
    def test_todays_prints_pass(self):
        self.assertEqual(recorded_runs.run_file(run_text(whole_run())), [])

    def test_an_old_wake_time_is_named_with_the_print(self):
        wakes = list(screen.WAKE_PRINTS)
        wakes[3] = screen.WAKE_PRINT % OFF
        faults = recorded_runs.run_file(run_text(whole_run(wakes)))
        self.assertEqual(len(faults), screen.WAKE[0] + 1, faults)  # once in each redraw
        self.assertIn(f'print {len(screen.TITLE_PRINTS) + 7} (thread 1)', faults[0])
        self.assertIn(repr(screen.WAKE_PRINTS[3]), faults[0])

    def test_a_second_past_the_wake_time_and_a_foreign_print_fail(self):
        prints = whole_run()
        at = prints.index((1, screen.HEAD_PRINT % (0, 0)))
        prints[at] = (1, screen.HEAD_PRINT % (0, screen.WAKE[0] + 1))
        prints.insert(len(prints) - 1, (0, 'Programm zum einmaligen Wecken'))
        faults = recorded_runs.run_file(run_text(prints))
        self.assertEqual(len(faults), 2, faults)

    def test_a_run_without_closing_fails(self):
        faults = recorded_runs.run_file(run_text(whole_run()[:-1]))
        self.assertEqual(faults, [f'{first(driver="threaded")["name"]}: no closing as '
                                  'today\'s programs print it'])


class DemoRecording(unittest.TestCase):
    def row(self, times):
        return (f'<text>{screen.status_text(2, 3).split(screen.HEAD_LABEL)[0]}'
                f'{screen.HEAD_LABEL}{times} &#9474; x</text>')

    def test_whole_and_cut_rows_pass_and_an_old_time_fails(self):
        cut = ''.join(screen.WAKE_PRINTS)[:6]
        self.assertEqual(recorded_runs.demo_svg(self.row(screen.TIMES) + '\n' + self.row(cut)),
                         [])
        faults = recorded_runs.demo_svg(self.row(screen.WAKE_PRINTS[0]
                                                 + screen.WAKE_PRINT % OFF))
        self.assertEqual(len(faults), 1, faults)
        self.assertIn(f"'{OFF}'", faults[0])


class StatedWakeTimes(unittest.TestCase):
    def test_which_lists_are_stale(self):
        wake, ordered = screen.WAKE, sorted(screen.WAKE)
        one_off = wake[:3] + [OFF] + wake[4:]
        cases = [
            (wake, False), (ordered, False), (screen.SEQUENTIAL_BELLS, False),
            (list(range(len(wake))), False),  # the alarms' numbers
            (one_off, True), (ordered[:2] + [OFF] + ordered[3:], True),
            (one_off[1:], True), (wake[1:], False),  # all but the first alarm
        ]
        for numbers, want in cases:
            with self.subTest(numbers=numbers):
                self.assertEqual(stated_wake_times.stale(numbers), want)

    def test_a_quoted_status_row_with_an_old_wake_time_is_named(self):
        wakes = list(screen.WAKE_PRINTS)
        wakes[3] = screen.WAKE_PRINT % OFF
        row = screen.status_text(3, 7)
        old = row.replace(''.join(screen.WAKE_PRINTS), ''.join(wakes))
        text = f'Die Statuszeile:\n\n```\n{row}\n```\n\nFrüher:\n\n```\n{old}\n```\n'
        faults = list(stated_wake_times.faults('docs/x.md', text))
        self.assertEqual(len(faults), 1, faults)
        self.assertTrue(faults[0].startswith(f'docs/x.md:10: a status row shows {OFF},'), faults[0])

    def test_a_stale_list_is_named_with_file_and_line_across_a_line_break(self):
        old = screen.WAKE[:3] + [OFF] + screen.WAKE[4:]
        head = ', '.join(map(str, old[:-1]))
        text = f'Einleitung.\n\nFünf Alarme klingeln {head}\nund {old[-1]} Sekunden.\n' \
               f'Richtig: {screen.wake_list("de")}; sortiert {screen.wake_list("de", "sorted")}.'
        faults = list(stated_wake_times.faults('docs/x.md', text))
        self.assertEqual(len(faults), 1, faults)
        self.assertTrue(faults[0].startswith(f'docs/x.md:3: "{head} und {old[-1]}"'), faults[0])


if __name__ == '__main__':
    unittest.main()
