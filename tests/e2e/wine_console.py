#!/usr/bin/python3
"""Wine's rendered console: the whole run of a Windows program under Wine, read from the screen
as Wine's console draws it onto the pseudo-terminal with escape sequences of its own.

usage: wine_console.py --wine PROGRAM full_run

Wine starts each update of its console with a cursor-home; the terminal keeps the screen as it
stood before each one, with its time, and the checks read those screens.
"""

import math

from alarms_testing.checks import LATE, Failure, check, finish_cleanly, main, run_to_closing
from alarms_testing.screen import HEADER, SEQUENTIAL_BELLS, WAKE, status_text


def check_rendered_alarms(term, program):
    """The alarm phase as the screen showed it: when each alarm drew which second, and, with the
    display lock, one whole status line on an otherwise empty screen before every clear."""
    snapshots = term.snapshots
    begin = next(i for i, (_, rows) in enumerate(snapshots) if HEADER.search('\n'.join(rows)))
    end = next(i for i, (_, rows) in enumerate(snapshots) if 'Beendigung' in ''.join(rows))
    first_seen = {}
    for stamp, rows in snapshots[begin:end]:
        for row in rows:
            match = HEADER.match(row)
            if match:
                first_seen.setdefault((int(match.group(1)), int(match.group(2))), stamp)
    start_at = math.floor(min(t for (_, tj), t in first_seen.items() if tj == 1)) - 1
    due = SEQUENTIAL_BELLS if program.sequential else WAKE
    if program.display_lock or program.sequential:
        # The bell follows the redraw of its second at once; Wine does not pass it to the
        # terminal, so the alarm's last second on the screen stands for it.
        missing = [(n, due[n]) for n in range(len(WAKE)) if (n, due[n]) not in first_seen]
        check(not missing, term, f'never shown: {missing}')
        rang = [round(first_seen[(n, due[n])] - start_at, 3) for n in range(len(WAKE))]
        print('last redraw of each alarm after the start (s):', rang)
        check(all(-0.05 <= r - d <= LATE for r, d in zip(rang, due)), term,
              f'alarms due at {due} s drew their last second at {rang} s')
    else:
        # Unlocked, another thread's clear may wipe any redraw before Wine shows it, even an
        # alarm's last one, and on a busy machine Wine may show none of an alarm's later
        # seconds; what the screen does show reliably is that no alarm draws past its wake time
        # nor after it, and that some alarm is seen in every second. piped_run checks every
        # redraw and bell from the program's own writes.
        for n in range(len(WAKE)):
            seen = [(t - start_at, tj) for (idx, tj), t in first_seen.items() if idx == n]
            last_time, last_second = max(seen) if seen else (0, 0)
            print(f'alarm {n}: last seen at {last_time:.3f} s showing second {last_second}')
            check(max(tj for _, tj in seen) <= due[n] and last_time <= due[n] + LATE, term,
                  f'alarm {n}, due at {due[n]} s, was last seen showing second {last_second} '
                  f'at {last_time:.3f} s')
        seconds = sorted({tj for _, tj in first_seen})
        check(seconds == list(range(max(WAKE) + 1)), term, f'the screen showed the seconds {seconds}')
    late = sorted(round((t - start_at - tj) * 1000, 2) for (_, tj), t in first_seen.items()
                  if tj > 0 and t == min(u for (_, sj), u in first_seen.items() if sj == tj))
    print('lateness of each new second on the screen (ms):', late)
    if not program.display_lock:
        return
    for n in range(len(WAKE)):
        seen = sorted(tj for idx, tj in first_seen if idx == n)
        check(seen == list(range(WAKE[n] + 1)), term, f'alarm {n} showed seconds {seen}')
    blank = [''] * len(snapshots[0][1])
    for (_, before), (_, after) in zip(snapshots[begin:end], snapshots[begin + 1:end]):
        check(before[0] == '' and all(row == '' for row in before[2:]), term,
              f'text outside the status row: {before[:4]}')
        if after == blank and before != blank:
            match = HEADER.match(before[1])
            check(match is not None and before[1] == status_text(int(match.group(1)),
                                                                 int(match.group(2))), term,
                  f'a clear came before the status line was whole: {before[1]!r}')


def full_run(program):
    """Title, when each alarm drew which second, the closing prompt, exit status 0 and the
    terminal's modes as before; under the lock, one whole status line before every clear."""
    if not program.wine:
        raise Failure('the rendered console is that of a Windows program: --wine PROGRAM')
    term = run_to_closing(program)
    check_rendered_alarms(term, program)
    term.send('x')
    finish_cleanly(term)


SCENARIOS = {f.__name__: f for f in [full_run]}

if __name__ == '__main__':
    main(SCENARIOS, __doc__)
