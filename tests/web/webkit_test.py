#!/usr/bin/python3
"""The alarm page in WebKitGTK, standing in for Safari, checked as in Chromium and Firefox.

usage: webkit_test.py --site FOLDER [--driver PATH] [--browser PATH] [--fixture FILE]

WebKit is the engine of Safari and of every browser on an iPad. Safari itself is not tested:
Debian's MiniBrowser stands in for it, driven over W3C WebDriver by WebKitWebDriver, with
JSC_useSharedArrayBuffer=1 in the driver's environment. That switch turns on SharedArrayBuffer
for cross-origin isolated pages, as Safari has it on; WebKitGTK has it off by default.
MiniBrowser has no headless mode, so the test starts an Xvfb of its own and ends it by its PID,
as it ends the driver; there it paints without compositing, on the processor, as no GPU is there.

The page is served with the isolation headers of web/serve.py and from a plain static server
under klasse/alarme/, where the page's service worker must add them; on each, one key starts
every program and one ends them, and web_test.py's checks of the first run read what every terminal
received, and the threaded pane's step view shows what a terminal shows after each step. Then,
without the switch, the page must say in German why the programs cannot start,
in place of the panes' errors.
"""

import argparse
import json
import os
import sys
import tempfile
import time

from alarms_testing.programs import first, programs
from alarms_testing.screen import CLOSING_TEXT, TITLE_TEXT
from alarms_testing.web import serve
from alarms_testing.webkit import MINIBROWSER, WEBDRIVER, WebDriver, start_xvfb
from runs_test import check_compare, check_kept
from steps_test import rendered
from web_test import Failure, check_first_run, plain_copy

HERE = os.path.dirname(os.path.abspath(__file__))

# The page's terminals, row by row, as drive.js reads them.
# The page's terminals as the other drivers read them, from the one script they share.
with open(os.path.join(HERE, 'screens.js')) as f:
    SCREENS = f.read()
READ_SCREENS = SCREENS + '\nreturn JSON.stringify(readScreens());'
with open(os.path.join(HERE, 'panes.js')) as f:
    PANES = f.read()
READ_PANES = PANES + '\nreturn JSON.stringify(readPanes());'


def shows_and_reads(text):
    return SCREENS + f'\nreturn JSON.stringify(showsAndReads({json.dumps(text)}));'
STATE = '''const notice = document.querySelector('.notice');
return JSON.stringify({
  notice: notice && notice.dataset.kind, noticeText: notice && notice.textContent,
  isolated: window.crossOriginIsolated, panes: window.alarmPanes ? window.alarmPanes.length : 0,
  errors: window.alarmErrors || [],
  texts: (window.alarmPanes || []).map(entry => entry.log.map(item => item[1]).join('')),
  ended: (window.alarmPanes || []).map(entry => entry.exit !== null)});'''


def wait(driver, what, test, seconds):
    deadline = time.monotonic() + seconds
    while True:
        state = driver.run(STATE)
        if test(state):
            return state
        if time.monotonic() > deadline:
            raise Failure(f'no {what} after {seconds} s; the page: '
                          f'{ {key: state[key] for key in ("notice", "isolated", "errors")} }, '
                          f'the terminals end with {[text[-60:] for text in state["texts"]]}')
        time.sleep(0.1)


def wait_reader(driver, text):
    """Until every terminal shows the text on its rows and in its rows for screen readers,
    which follow what it received a frame or more later (30 s at most, for a busy machine)."""
    deadline = time.monotonic() + 30
    while not driver.run(shows_and_reads(text)) and time.monotonic() < deadline:
        time.sleep(0.1)


def all_have(text):
    return lambda state: (state['panes'] == len(programs()) and
                          all(text in got for got in state['texts']))


def first_run(driver, url, fixture=None):
    """One key starts every program, one ends them, as drive.js records the first run."""
    driver.go(url)
    wait(driver, 'title', all_have(TITLE_TEXT), 30)
    wait_reader(driver, TITLE_TEXT)
    result = {'titleScreens': driver.run(READ_SCREENS)}
    # A fresh WebKitGTK, drawing in software, can stay busy for seconds after the title shows
    # (seen: 3.4 s in a fresh root on two processors); a learner waits for the page as well.
    deadline = time.monotonic() + 15
    while driver.frame_time() > 100 and time.monotonic() < deadline:
        time.sleep(0.2)
    driver.run('document.getElementById("panes").focus(); return "null";')
    # Early in a second, as browser.js's earlyInSecond starts it, for the same reason.
    while not 100 <= time.time() * 1000 % 1000 <= 300:
        time.sleep(0.005)
    result['startKeyAt'] = time.time() * 1000
    driver.key(' ')
    wait(driver, 'closing prompt', all_have(CLOSING_TEXT), 40)
    wait_reader(driver, CLOSING_TEXT)
    result['closingScreens'] = driver.run(READ_SCREENS)
    result['exitsBeforeKey'] = driver.run(
        'return JSON.stringify(window.alarmPanes.map(entry => entry.exit));')
    result['steps'] = driver.run(STEPS.replace('PROGRAM', json.dumps(
        first(driver='threaded', display_lock=False)['name'])))
    result['kept'] = keep_the_run(driver)
    if fixture:
        result['compare'] = compare_runs(driver, fixture)
    result['endKeyAt'] = time.time() * 1000
    driver.key('x')
    state = wait(driver, 'end', lambda state: all(state['ended']), 10)
    if state['errors'] or not state['isolated']:
        raise Failure(f'isolated: {state["isolated"]}, errors in the page: {state["errors"]}')
    result['first'] = driver.run('return JSON.stringify(window.alarmPanes);')
    return result


def keep_the_run(driver):
    """The choice of programs changed twice, the example opened and closed, as runs.js does;
    each pane read as the page draws it, once two readings agree."""
    def steady():
        before = None
        for _ in range(100):
            now = driver.run(READ_PANES)
            if now == before:
                return now
            before = now
            time.sleep(0.2)
        raise Failure('the panes did not settle')
    driver.run('window.runsTestLoad = "first"; return "null";')
    kept = {'first': steady()}
    names = [pane['name'] for pane in kept['first']]
    for what, chosen in [('fewer', names[1:3]), ('other', [names[0], names[3]]), ('all', names)]:
        driver.run(PANES + f'\nshowPrograms({json.dumps(chosen)}); return "null";')
        kept[what] = steady()
    driver.run('document.querySelector("header .runs .example").click(); return "null";')
    deadline = time.monotonic() + 10
    while not driver.run('return JSON.stringify(document.querySelector("#panes .pane.recorded") '
                         '!== null);') and time.monotonic() < deadline:
        time.sleep(0.1)
    kept['example'] = steady()
    driver.run('document.getElementById("restart").click(); '
               'document.getElementById("panes").focus(); return "null";')
    kept['back'] = steady()
    kept['sameLoad'] = driver.run('return JSON.stringify(window.runsTestLoad === "first");')
    return kept


# The run saved (as browser.js's saveRun catches the file), then dropped with the saved
# four-pane run; with the example opened before, four runs compared for the threaded program.
SAVE = '''window.savedRun = null;
const make = URL.createObjectURL;
URL.createObjectURL = blob => {
  blob.text().then(text => { window.savedRun = text; });
  return make.call(URL, blob);
};
document.querySelector('header .runs .save').click();
return "null";'''
COMPARE = '''dropFiles([['gespeichert.json', window.savedRun], ['vier-programme.json', FIXTURE]]);
return "null";'''
THREADED = '''const choice = document.querySelector('#compare select');
choice.value = 'alarms_threaded';
choice.dispatchEvent(new Event('change'));
const band = document.querySelector('#compare .compare-run:nth-child(3) .garble');
band.dispatchEvent(new MouseEvent('click', {bubbles: true}));
const view = document.querySelector('dialog.steps');
const title = view && view.open ? view.querySelector('h2').textContent : null;
if (view && view.open) view.querySelector('.close').click();
return JSON.stringify(title);'''
TWENTY = '''const saved = window.savedRun;
const files = Array.from({length: 18}, (_, n) => [`lauf-${n + 1}.json`, saved]);
files.splice(5, 0, ['kaputt.json', saved.slice(0, 1000)]);
files.splice(12, 0, ['neuer.json', JSON.stringify({...JSON.parse(saved), version: 99})]);
dropFiles(files);
return "null";'''


def compare_runs(driver, fixture):
    """What runs.js does after the run kept: the comparison and twenty files dropped."""
    def until(what, script, seconds):
        deadline = time.monotonic() + seconds
        while not driver.run(PANES + script) and time.monotonic() < deadline:
            time.sleep(0.1)
        if not driver.run(PANES + script):
            raise Failure(f'no {what} after {seconds} s')

    def compared():
        before = None
        for _ in range(100):
            now = driver.run(PANES + '\nreturn JSON.stringify(readComparison());')
            if now == before:
                return now
            before = now
            time.sleep(0.2)
        raise Failure('the comparison did not settle')
    driver.run(SAVE)
    until('saved run', 'return JSON.stringify(window.savedRun !== null);', 10)
    with open(fixture) as f:
        driver.run(PANES + COMPARE.replace('FIXTURE', json.dumps(f.read())))
    until('comparison', 'return JSON.stringify(!document.getElementById("compare").hidden);', 10)
    result = {'stepTitle': driver.run(PANES + THREADED), 'compared': compared()}
    count = len(result['compared']['rows'])
    driver.run(PANES + TWENTY)
    until('twenty runs', f'return JSON.stringify(document.querySelectorAll(".compare-run").length '
                         f'> {count} && !document.getElementById("run-message").hidden);', 20)
    result['dropped'] = {'refusals': driver.run(PANES + '\nreturn JSON.stringify(refusals());'),
                         'compared': compared()}
    # The class's run again, for the closing key.
    driver.run('document.getElementById("restart").click(); '
               'document.getElementById("panes").focus(); return "null";')
    return result


# The threaded pane's step view, opened from a garbled screen (or its first mark), stepped
# through by its "Weiter" button: each step's caption, screen and how much output stood on it.
STEPS = '''
const pane = [...document.querySelectorAll('.pane')].find(
    pane => pane.querySelector('h2').textContent === PROGRAM);
const marks = pane.querySelector('.timeline .marks');
// The first garbled screen of more than its clear, or else the first bell's screen.
let view = null;
for (const band of marks.querySelectorAll('.garble')) {
  band.dispatchEvent(new MouseEvent('click', {bubbles: true}));
  view = document.querySelector('dialog.steps');
  if (!/ von 1:/.test(view.querySelector('.caption').textContent)) break;
  view.querySelector('.close').click();
}
if (!view || !view.open) {
  for (const key of ['Home', 'Enter']) {
    marks.dispatchEvent(new KeyboardEvent('keydown', {key, bubbles: true}));
  }
  view = document.querySelector('dialog.steps');
}
const steps = [];
for (let n = 0; n < 500 && view.open; n++) {
  const screen = view.querySelector('.screen');
  const caption = view.querySelector('.caption').textContent;
  steps.push({caption, text: screen.textContent, upto: Number(screen.dataset.upto)});
  const [, step, of] = /Schritt (\\d+) von (\\d+)/.exec(caption);
  if (step === of) break;
  view.querySelector('[data-go="next"]').click();
}
const open = view.open;
view.querySelector('.close').click();
// The closing key is for the programs again.
document.getElementById('panes').focus();
return JSON.stringify({open, closed: !view.open, steps,
                       output: window.alarmPanes[[...document.querySelectorAll('.pane')]
                           .indexOf(pane)].log.map(item => item[1]).join('')});
'''


def check_steps(got):
    """The step view's screens are what a terminal shows of the output up to each step."""
    if not got['open'] or not got['closed'] or len(got['steps']) < 2:
        raise Failure(f'the step view: open {got["open"]}, closed {got["closed"]}, '
                      f'{len(got["steps"])} steps')
    for number, step in enumerate(got['steps'], 1):
        want = rendered(got['output'][:step['upto']])
        if [row.rstrip() for row in step['text'].split('\n')] != want:
            raise Failure(f'step {number} ({step["caption"]!r}) shows {step["text"]!r}, a '
                          f'terminal {want}')
    print(f'ok step view: {len(got["steps"])} steps, each screen as a terminal shows it')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--driver', default=WEBDRIVER)
    parser.add_argument('--browser', default=MINIBROWSER)
    parser.add_argument('--fixture', help='a saved four-pane run, compared with the others')
    args = parser.parse_args()
    started = time.monotonic()
    ok = True
    xvfb, display = start_xvfb()
    with tempfile.TemporaryDirectory(prefix='alarms-host-') as host:
        plain_copy(args.site, host)
        server, url = serve(args.site)
        plain, plain_root = serve(host, isolated=False)
        try:
            ways = [('serve.py', url), ('plain static server under /klasse/alarme/',
                                       plain_root + 'klasse/alarme/')]
            for what, address in ways:
                begun = time.monotonic()
                print(f'--- WebKitGTK with JSC_useSharedArrayBuffer=1, {what}', flush=True)
                driver = WebDriver(args.driver, display, shared_memory=True)
                try:
                    version = driver.open(args.browser)
                    # WebKitGTK under Xvfb draws in software; its page, busy with the
                    # terminals, started the last alarm thread up to 0.9 s after the key
                    # (2026-12-25), so a first reading may fall in second 1.
                    result = first_run(driver, address,
                                       args.fixture if what == 'serve.py' else None)
                    check_first_run(result, slow_start=True)
                    check_steps(result['steps'])
                    check_kept(result['kept'])
                    print('ok the run kept through two choices of programs and the example, '
                          'without a reload', flush=True)
                    if 'compare' in result:
                        counts = check_compare(result['compare'])
                        print(f'ok four runs compared, counts {counts}; twenty files dropped, '
                              f'the two broken named', flush=True)
                    print(f'ok web page, WebKitGTK {version}, {what} '
                          f'({time.monotonic() - begun:.1f} s)', flush=True)
                except Failure as failure:
                    print(f'FAIL web page, WebKitGTK, {what}: {failure}')
                    ok = False
                finally:
                    driver.close()

            print('--- WebKitGTK without the switch, serve.py', flush=True)
            driver = WebDriver(args.driver, display, shared_memory=False)
            try:
                driver.open(args.browser)
                driver.go(url)
                state = wait(driver, 'notice', lambda state: state['notice'] is not None, 20)
                if (state['notice'] != 'noshared' or not state['isolated'] or state['errors'] or
                        'SharedArrayBuffer' not in state['noticeText']):
                    raise Failure(f'isolated: {state["isolated"]}, the page says '
                                  f'{state["notice"]}: {state["noticeText"]!r}, errors: '
                                  f'{state["errors"]}')
                print(f'ok web page, WebKitGTK without SharedArrayBuffer says: '
                      f'{state["noticeText"][:70]}…', flush=True)
            except Failure as failure:
                print(f'FAIL web page, WebKitGTK without SharedArrayBuffer: {failure}')
                ok = False
            finally:
                driver.close()
        finally:
            for child in server, plain, xvfb:
                child.kill()
                child.wait()
    print(f'{"ok" if ok else "FAIL"} WebKitGTK ({time.monotonic() - started:.1f} s)')
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
