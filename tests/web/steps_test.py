#!/usr/bin/python3
"""The step view of a live run and of recorded ones; the timelines from the back of a room.

usage: steps_test.py --site FOLDER --node-modules FOLDER --browser NAME=PATH [--shots FOLDER]

Serves the built page and lets steps.js run the threaded program alone once and open the step
view from its timeline: after each step the view's screen is what a terminal shows of the run's
output up to that step (pyte renders it), the captions count the steps and name each print's
thread, "Zurück", the arrow keys, "Ende", "Anfang" and "Abspielen" go where they say, a screen
reader hears each caption once, no key or click in the view reaches the program, and the view's
text and the timelines' text are large enough at 1024x768 and 1920x1080. Then the example run and
the fixture steps_fixture.json, opened as a class opens them: every screen a mark opens, step
by step, has the screen and the cursor a terminal has, says in words what CR, LF, the clear and
the bell did, quotes the text with its spaces, gives no time of 0, and ends a garbled screen on
the clear that ended it with the reason; n, p and "Zurück" go across the run; the fixture's
cases are each said as they happened; four of its steps are pictured at both sizes.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time

import pyte

from alarms_testing.programs import programs
from alarms_testing.screen import CLEAR as CLEAR_BYTES
from alarms_testing.terminal import Failure
from alarms_testing.web import drive, serve

HERE = os.path.dirname(os.path.abspath(__file__))
# The page's terminals (web/page.js).
COLS, ROWS = 62, 7
# The least text, in px: the step view's screen, and the timelines' labels with every pane
# (enlarged, where a pane leaves too little room).
STEP_FONT = {1024: 25, 1920: 49}
TIMELINE_FONT = {1024: 12, 1366: 12, 1920: 16}
CLEAR = CLEAR_BYTES.decode()
# A step's caption: its number, the thread, what it did, the times; on the last step of a
# garbled screen, why it counts.
TIME = r'(< 0,01 ms|\d{2,3} µs|\d+,\d\d ms|[\d.]+,\d{3} s)'
CAPTION = re.compile(r'Schritt ([\d.]+) von ([\d.]+): (Hauptthread|Thread (\d) \(Alarm (\d)\)) '
                     r'(löscht den Bildschirm und setzt den Cursor nach links oben|schreibt .+) '
                     rf'\((bei -?[\d.]+,\d{{3}} s|{TIME} später(; {TIME} nach dem Löschen)?)\)'
                     r'( Vermischt.+)?')


def terminal(output):
    """A terminal after the output, as the page's turns LF into CR LF."""
    screen = pyte.Screen(COLS, ROWS)
    pyte.ByteStream(screen).feed(output.encode().replace(b'\n', b'\r\n'))
    return screen


def rendered(output):
    """What a terminal shows of the output, its rows without trailing blanks."""
    return [row.rstrip() for row in terminal(output).display]


def quoted(text):
    """A print's text as a caption quotes it: the spaces at its ends as ␣."""
    inner = text.strip(' ')
    if not inner:
        return '␣' * len(text)
    lead = len(text) - len(text.lstrip(' '))
    trail = len(text) - len(text.rstrip(' '))
    return '␣' * lead + inner + '␣' * trail


def check_screen(name, steps, output, garbled):
    """One screen read step by step: each step's screen and cursor against a terminal fed the
    output so far, its caption's form, words and times; a garbled screen ends on the clear that
    ended it, dimmed, with the reason."""
    where = f'{name}, {steps[0]["title"]!r}'
    if len(steps) < 2 and garbled:
        raise Failure(f'{where}: a garbled screen of {len(steps)} step: {steps[0]["caption"]!r}')
    for number, step in enumerate(steps, 1):
        said = f'{where}, step {number} ({step["caption"]!r})'
        caption = CAPTION.fullmatch(step['caption'])
        if not caption or (int(caption[1]), int(caption[2])) != (number, len(steps)):
            raise Failure(f'{said}: not a caption of step {number} of {len(steps)}')
        if caption[4] and int(caption[4]) != int(caption[5]) + 1:
            raise Failure(f'{said}: {caption[3]} is not the thread of its alarm')
        if step['cleared']:
            text = CLEAR
        elif number == 1:
            text = output[:step['upto']] if step['screen'] == 0 else CLEAR
        else:
            text = output[steps[number - 2]['upto']:step['upto']]
        step['print'] = text
        if number == 1 and step['screen'] > 0 and not output[:step['upto']].endswith(CLEAR):
            raise Failure(f'{said}: the screen does not begin with its clear')
        want_rows = rendered(output[:step['upto']])
        if [row.rstrip() for row in step['rows']] != want_rows:
            raise Failure(f'{said} shows\n' + '\n'.join(f'  |{row}' for row in step['rows']) +
                          '\na terminal shows\n' + '\n'.join(f'  |{row}' for row in want_rows))
        if step['text'] != '\n'.join(step['rows']):
            raise Failure(f'{said}: the screen\'s text is not its lines: {step["text"]!r}')
        after = terminal(output[:step['upto']] + (CLEAR if step['cleared'] else ''))
        want = [after.cursor.y, after.cursor.x]
        if step['cursor'] != want or step['drawn'] != [[want[0], min(want[1], COLS - 1)]]:
            raise Failure(f'{said}: the cursor at {step["cursor"]}, drawn at {step["drawn"]}; a '
                          f'terminal has it at {want}')
        words = [(CLEAR in text, 'löscht den Bildschirm'),
                 ('\r' in text, '\\r: zurück an den Zeilenanfang'),
                 ('\n' in text,
                  '\\n: eine Zeile tiefer' if '\n\n' not in text else 'Zeilen tiefer'),
                 ('\x07' in text, 'schreibt ein Klingelzeichen (★ in Zeile')]
        words += [(True, f'„{quoted(part)}“') for part in re.split(r'[\n\r\x07]+', text)
                  if part and CLEAR not in text]
        for present, word in words:
            if present and word not in step['caption']:
                raise Failure(f'{said}: it says nothing of {word!r} for the print {text!r}')
        # Each space takes its room on the screen, and those at a quote's ends are named for a
        # screen reader, which says nothing for a space.
        for quote in step['quotes']:
            if quote['whiteSpace'] not in ('pre', 'pre-wrap', 'break-spaces'):
                raise Failure(f'{said}: the quote {quote["text"]!r} runs its spaces together '
                              f'(white-space: {quote["whiteSpace"]})')
            if quote['lines'] == 1 and not 0.55 <= quote['em'] / len(quote['text']) <= 0.65:
                raise Failure(f'{said}: the quote {quote["text"]!r} is {quote["em"]:.2f} em '
                              f'wide, not {len(quote["text"])} characters of a monospace font')
            if quote['text'].startswith('␣') and 'Leerzeichen, dann' not in step['spoken']:
                raise Failure(f'{said}: a screen reader hears {step["spoken"]!r}')
        if '\x07' in text and [after.cursor.y, min(after.cursor.x, COLS - 1)] not in step['bells']:
            raise Failure(f'{said}: no ★ at the cursor, bells at {step["bells"]}')
        if re.search(r'\+|(?<![\d,])0(,0+)? (ms|µs)', step['caption']):
            raise Failure(f'{said}: a time of 0')
        thread = caption[3]
        if not step['swatches'] or step['swatches'][0] != step['keyColours'].get(thread):
            raise Failure(f'{said}: the swatch {step["swatches"][:1]} before {thread}, the key '
                          f'has {step["keyColours"]}')
        last = number == len(steps)
        reason = caption[11]
        if bool(reason) != (last and garbled) or step['cleared'] != (last and garbled):
            raise Failure(f'{said}: the reason {reason!r} and the screen cleared '
                          f'{step["cleared"]} on step {number} of {len(steps)}, garbled {garbled}')
        if not step['describedBy']:
            raise Failure(f'{said}: the view is not described by its caption')


def check_steps(result):
    output = ''.join(item[1] for item in result['log'])
    steps = result['steps']
    total = len(steps)
    if total < 2 or not all(step['open'] for step in steps):
        raise Failure(f'the step view opened from the timeline ({result["opened"]}) with '
                      f'{total} steps: {steps[:2]}')
    for number, step in enumerate(steps, 1):
        caption = CAPTION.fullmatch(step['caption'])
        clears = caption and caption[6].startswith('löscht')
        if (not caption or (int(caption[1]), int(caption[2])) != (number, total) or
                (number == 1 and not clears) or (clears and 1 < number < total)):
            raise Failure(f'step {number} of {total} says {step["caption"]!r}')
        if caption[4] and int(caption[4]) != int(caption[5]) + 1:
            raise Failure(f'step {number}: {caption[3]} is not the thread of its alarm')
        want = rendered(output[:step['upto']])
        got = [row.rstrip() for row in step['text'].split('\n')]
        if got != want:
            raise Failure(f'step {number} of {total} ({step["caption"]!r}) shows\n' +
                          '\n'.join(f'  |{row}' for row in got) + '\na terminal shows\n' +
                          '\n'.join(f'  |{row}' for row in want))
        if number > 1 and step['upto'] <= steps[number - 2]['upto'] and not step['cleared']:
            raise Failure(f'step {number} shows no print after step {number - 1}')
    # The last step ends where the screen was cleared again.
    if not output[steps[-1]['upto']:].startswith('\x1b[H\x1b[2J'):
        raise Failure(f'the last step is not the screen whole: then came '
                      f'{output[steps[-1]["upto"]:][:40]!r}')
    moves = {'pastEnd': steps[-1], 'back': steps[-2], 'backKey': steps[-3 if total > 2 else 0],
             'last': steps[-1], 'first': steps[0], 'played': steps[-1]}
    for how, want in moves.items():
        got = result[how]
        if (got['caption'], got['text']) != (want['caption'], want['text']):
            raise Failure(f'after {how} the view shows {got["caption"]!r}, expected '
                          f'{want["caption"]!r}')
    if result['playing']['play'] != 'Anhalten' or result['played']['play'] != 'Abspielen':
        raise Failure(f'"Abspielen" read {result["playing"]["play"]!r} while playing and '
                      f'{result["played"]["play"]!r} at the end')
    # Each step's caption once as it is shown: forward, the moves, played from the start to
    # the end, and the step the view opens at from a mark by the keyboard.
    heard = [text for region, text in result['heard'] if 'caption' in region]
    shown = ([step['spoken'] for step in steps] +
             [result[how]['spoken'] for how in ['back', 'backKey', 'last', 'first']] +
             [step['spoken'] for step in steps[1:]])
    if heard[:len(shown)] != shown or len(heard) != len(shown) + 1:
        raise Failure(f'a screen reader heard {len(heard)} captions, expected {len(shown) + 1}, '
                      f'each step once: {heard[:12]}')
    closed = result['closed']
    if closed['open'] or 'marks' not in closed['focus'] or closed['exit'] is not None:
        raise Failure(f'after x and Escape in the view: {closed}')
    if not result['reopened'] or not result['closedByButton'] or result['exitAfter'] is not None:
        raise Failure(f'Enter on a mark opened the view: {result["reopened"]}, "Schließen" '
                      f'closed it: {result["closedByButton"]}; the program ended with '
                      f'{result["exitAfter"]}')
    threads = {step['caption'].split(': ', 1)[1].split(' löscht')[0].split(' schreibt')[0]
               for step in steps}
    print(f'ok step view ({result["opened"]}): {total} steps, threads {sorted(threads)}, each '
          f'screen as a terminal shows it')


def check_recorded(name, got):
    """Every mark's screen of a recorded run, and the ways from screen to screen."""
    output = got['output']
    screens = {}
    for kind in ['garbled', 'bells']:
        for steps in got[kind]:
            garbled = steps[0]['title'].endswith('(vermischter Bildschirm)')
            if kind == 'garbled' and not garbled:
                raise Failure(f'{name}: a garbled band opens {steps[0]["title"]!r}')
            check_screen(name, steps, output, garbled)
            screens[steps[0]['screen']] = steps
    garbled = sorted({steps[0]['screen'] for steps in got['garbled']})
    walk = got['walk']
    want = (garbled, garbled[-1], garbled[-2::-1], garbled[1:2] + garbled[:1] if
            len(garbled) > 1 else garbled[:1] * 2, 1)
    if (walk['forward'], walk['pastLast'], walk['backward'], walk['buttons'],
            walk['step']) != want:
        raise Failure(f'{name}: n went through the screens {walk["forward"]} (then '
                      f'{walk["pastLast"]}), p back through {walk["backward"]}, the buttons to '
                      f'{walk["buttons"]}; the garbled screens are {garbled}')
    back = got['back']
    before = back['to']
    own = before['total'] - (1 if before['title'].endswith('(vermischter Bildschirm)') else 0)
    if before['screen'] != back['from']['screen'] - 1 or before['number'] != own:
        raise Failure(f'{name}: "Zurück" from {back["from"]["caption"]!r} went to screen '
                      f'{before["screen"]}, {before["caption"]!r}')
    steps = sum(len(steps) for steps in screens.values())
    print(f'ok {name}: {len(garbled)} garbled screens of {min(len(s) for s in got["garbled"])} '
          f'steps or more, each with its reason; {len(screens)} screens, {steps} steps, each '
          f'screen and cursor as a terminal has them; n, p and "Zurück" across the run')
    return screens


def check_fixture(screens):
    """The fixture's cases, each said as it happened."""
    said = {}
    for index, steps in screens.items():
        for step in steps:
            said.setdefault((index, step['print']), []).append(step['caption'])
    HEAD1 = '\n\r       [Idx:1]   Zeit:  1  [Weckzeiten:'
    cases = [
        ((3, CLEAR), 'Vermischt, denn Thread 2 (Alarm 1) löschte den Bildschirm, bevor die Zeile '
                     'von Thread 3 (Alarm 2) ganz war.'),
        ((4, '   5'), 'Thread 3 (Alarm 2) schreibt „␣␣␣5“ ab Zeile 2, Spalte 1, wohin „\\r“ von '
                      'Thread 2 (Alarm 1) den Cursor gesetzt hatte – er setzt seine '
                      'Neuzeichnung fort, die er vor dem Löschen begann'),
        ((4, '  10'), 'Thread 2 (Alarm 1) schreibt „␣␣10“ (< 0,01 ms später;'),
        ((4, HEAD1), 'Thread 2 (Alarm 1) schreibt \\n: eine Zeile tiefer an den Zeilenanfang, '
                     'dann \\r: zurück an den Zeilenanfang, dann '
                     '„␣␣␣␣␣␣␣[Idx:1]   Zeit:  1  [Weckzeiten:“'),
        ((4, CLEAR), 'Vermischt, denn Thread 2 (Alarm 1) und Thread 3 (Alarm 2) schrieben in '
                     'dieselbe Zeile (Zeile 2).'),
        ((5, '\x07'), 'Thread 4 (Alarm 3) schreibt ein Klingelzeichen (★ in Zeile 2, Spalte 1, '
                      'wo der Cursor stand)'),
    ]
    for key, words in cases:
        if not any(words in caption for caption in said.get(key, [])):
            raise Failure(f'the fixture\'s screen {key[0]}, print {key[1]!r}: no caption says '
                          f'{words!r}; they say {said.get(key)}')
    print(f'ok the fixture: {len(cases)} cases each said as it happened')


def check_shots(result):
    for shot in result['shots']:
        least = STEP_FONT[shot['width']]
        steps = shot['steps']
        if steps['font'] < least or steps['cut'] or not steps['inside']:
            raise Failure(f'{shot["name"]} at {shot["width"]}x{shot["height"]}: the screen at '
                          f'{steps["font"]} px (at least {least}), cut {steps["cut"]}, inside '
                          f'the window {steps["inside"]}')
        print(f'ok {shot["width"]}x{shot["height"]} {shot["name"]}: {shot.get("path", "-")}: '
              f'{shot["caption"]}')


def check_sizes(result):
    for width in STEP_FONT:
        view = result[f'view{width}']
        steps = view['steps']
        if steps['font'] < STEP_FONT[width] or steps['cut'] or not steps['inside']:
            raise Failure(f'{width}x{view["height"]}: the step view\'s screen at '
                          f'{steps["font"]} px (at least {STEP_FONT[width]}), cut {steps["cut"]},'
                          f' inside the window {steps["inside"]}')
        print(f'ok step view at {width}x{view["height"]}: screen {steps["font"]} px, caption '
              f'{steps["caption"]} px')
    for sizes in result['timelines']:
        panes, enlarged = sizes['inPanes'], sizes['enlarged']
        size = f'{panes["width"]}x{panes["height"]}'
        lines = panes['timelines']
        fonts = {font for line in lines for font in line['fonts']}
        seconds = {round(line['second'], 1) for line in lines}
        if (len(lines) != len(programs()) or len(fonts) != 1 or len(seconds) != 1 or
                any(line['cut'] or line['svgWidth'] < line['paneWidth'] * 0.9 for line in lines)):
            raise Failure(f'{size}: the timelines at fonts {sorted(fonts)} px, a second '
                          f'{sorted(seconds)} px; widths and panes '
                          f'{[(line["svgWidth"], line["paneWidth"], line["cut"]) for line in lines]}')
        least = TIMELINE_FONT[panes['width']]
        big = [line for line in enlarged['timelines'] if line['enlarged']]
        if min(fonts) < least:
            if (len(big) != 1 or min(big[0]['fonts']) < least or big[0]['cut'] or
                    big[0]['svgWidth'] < panes['width'] * 0.9 or
                    enlarged['label'] != 'Zeitleiste verkleinern' or
                    enlarged['back'] != len(programs())):
                raise Failure(f'{size}: the timelines are {min(fonts)} px in their panes, and '
                              f'enlarged {big}, its button {enlarged["label"]!r}')
        print(f'ok timelines at {size}: {min(fonts)} px in the panes, one scale '
              f'({seconds.pop()} px a second); enlarged {min(big[0]["fonts"]) if big else "-"} px')


# What the page says of each file it must refuse: one German sentence each.
REFUSED = {
    'malformed': 'kein gültiges JSON',
    'empty': 'Die Datei ist leer.',
    'newer': 'von einer neueren Version der Seite',
    'large': 'zu groß',
    'notRun': 'kein gespeicherter Lauf dieser Seite',
    'control': 'Steuerzeichen',
}


def check_files(result):
    """Saved, then opened: the same marks, count and steps as the live run, in a pane marked as
    a recording; the files it must refuse each get their message and change nothing; a file's
    texts are shown as text."""
    run = result['saved']
    prints = run['panes'][0]['prints']
    if (run['format'], run['version'], run['panes'][0]['program']) != (
            'alarms-run', 1, 'alarms_threaded') or not run['browser'] or not run['page'] or (
            not isinstance(run['processors'], int)) or len(prints) != len(result['log']) or any(
                (p['at'], p['text'], p['thread'], p['made']) != tuple(item[:4])
                for p, item in zip(prints, result['log'])):
        raise Failure(f'the saved run: {json.dumps(run)[:300]}')
    for kind, words in REFUSED.items():
        said = result['refused'][kind]
        if not said['message'] or words not in said['message'] or not said['unchanged'] or (
                said['role'] != 'alert'):
            raise Failure(f'a {kind} file: the page says {said["message"]!r} (expected '
                          f'{words!r}), the panes unchanged: {said["unchanged"]}')
    opened, live, recorded = result['openedRun'], result['live'], result['recorded']
    if opened['message'] or opened['panes'] != ['alarms_threaded']:
        raise Failure(f'the saved run, opened: {opened}')
    for what in ['marks', 'count', 'steps']:
        if recorded[what] != live[what]:
            raise Failure(f'the saved run, opened, shows other {what}: {recorded[what]}, the live '
                          f'run {live[what]}')
    state = recorded['panes'][0][1]
    if not re.fullmatch(r'Aufnahme vom \d\d\.\d\d\.\d{4}, \d\d:\d\d Uhr \(Browser: .+, \d+ '
                        r'Prozessor(en)?\)', state):
        raise Failure(f'the recording is marked {state!r}')
    markup = '<img src=x onerror="window.hacked=true">'
    if (result['markup']['panes'] != [markup] or result['markup']['images'] or
            result['markup']['hacked'] or markup not in result['markupState']):
        raise Failure(f'a run whose program and browser are markup: {result["markup"]}, '
                      f'{result["markupState"]!r}')
    print(f'ok saved and opened: {len(prints)} prints, {len(live["marks"])} marks, '
          f'{len(live["steps"])} steps alike; {len(REFUSED)} files refused, each with its message')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--browser', required=True, help='NAME=PATH')
    parser.add_argument('--shots')
    args = parser.parse_args()
    kind, executable = args.browser.split('=', 1)
    started = time.monotonic()
    server, url = serve(args.site)
    try:
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
        result = drive(os.path.join(HERE, 'steps.js'),
                       {'url': url, 'browser': kind, 'executable': executable,
                        'shots': args.shots}, args.node_modules, 170)
        check_steps(result)
        check_files(result)
        check_sizes(result)
        check_recorded('the example run', result['example'])
        check_fixture(check_recorded('the fixture', result['fixture']))
        check_shots(result)
    except (Failure, subprocess.SubprocessError, KeyError) as failure:
        print(f'FAIL web steps {kind}: {failure!r}' if isinstance(failure, KeyError) else
              f'FAIL web steps {kind}: {failure}')
        return 1
    finally:
        server.kill()
        server.wait()
    print(f'ok web steps {kind} ({time.monotonic() - started:.1f} s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
