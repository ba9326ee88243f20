#!/usr/bin/python3
"""The alarm page checked by axe-core in every state a class meets, in one browser engine.

usage: audit_test.py --site FOLDER --node-modules FOLDER --browser NAME=PATH
       (NAME chromium or firefox, driven by audit.js; or webkit, PATH WebKitWebDriver)

Serves the built page with web/serve.py and walks it, in one load, through the states of
audit_walk.js: the title with a new version of the site on offer (from then on), mid-run, the
closing screen, the step view open, the enlarged timeline, a phone's 390x844, a file refused, an
opened run, runs compared. In each, axe-core checks WCAG 2.0, 2.1 and 2.2
at A and AA and its best practices. Every violation fails the test, but for those ALLOWED names
with its reason; an allowed one that no longer occurs fails it too, so that no reason outlives
its finding.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import textwrap
import time

from alarms_testing.screen import CLOSING_TEXT, TITLE_TEXT
from alarms_testing.terminal import Failure
from alarms_testing.web import check_page_errors, drive, serve

HERE = os.path.dirname(os.path.abspath(__file__))
# How long the walk's slowest state may take to come: the alarms' run on a busy machine.
STATE_SECONDS = 60
# MiniBrowser's window, as narrow as its toolbar lets it be, leaves the page this wide at most.
NARROWEST_WEBKIT = 460

# Violations left on purpose: the rule, the engines and states where it occurs (a pattern of
# the state's name), the element it is found on (a pattern of its selector), and why it stays.
ALLOWED = []


def allowed_for(engine, state, rule, node):
    return [entry for entry in ALLOWED
            if entry['rule'] == rule and engine in entry['engines'] and
            re.search(entry['states'], state) and re.search(entry['node'], node['target'])]


def judge(engine, result):
    """Prints what axe found in each state; returns the violations not allowed."""
    if not result['states']:
        raise Failure(result.get('stuck') or 'the walk reached no state')
    faults = []
    used = set()
    for state in result['states']:
        if 'violations' not in state:
            continue
        if not state['passes']:
            raise Failure(f'{state["name"]}: axe passed no rule, so it checked nothing')
        found = 0
        for rule in state['violations']:
            for node in rule['nodes']:
                entries = allowed_for(engine, state['name'], rule['id'], node)
                used.update(id(entry) for entry in entries)
                if entries:
                    continue
                found += 1
                faults.append(f'{state["name"]} ({state["size"][0]}x{state["size"][1]}): '
                              f'{rule["id"]} ({rule["impact"]}): {rule["help"]}\n'
                              f'    at {node["target"]}: {node["html"]}\n' +
                              textwrap.indent(node['summary'], '    '))
        print(f'{"ok" if not found else "FAIL"} {engine}, {state["name"]}: {found} violations '
              f'not allowed, {state["passes"]} rules passed', flush=True)
    for entry in ALLOWED:
        if engine in entry['engines'] and id(entry) not in used:
            faults.append(f'{entry["rule"]} at {entry["node"]} in „{entry["states"]}“ is allowed '
                          f'({entry["why"]}) but no longer found: remove it from ALLOWED')
    return faults


def webkit_walk(driver_path, url, node_modules):
    """The walk in WebKitGTK over WebDriver, as webkit_test.py drives it, under an Xvfb of its
    own large enough for the desktop's window."""
    from alarms_testing.webkit import MINIBROWSER, WebDriver, start_xvfb
    with open(os.path.join(node_modules, 'axe-core', 'axe.min.js')) as f:
        axe = f.read()
    with open(os.path.join(HERE, 'audit_walk.js')) as f:
        walk = f.read()
    xvfb, display = start_xvfb('1920x1200x24')
    driver = WebDriver(driver_path, display, shared_memory=True)
    result = {'errors': [], 'states': []}
    try:
        result['browser'] = 'WebKitGTK ' + str(driver.open(MINIBROWSER))
        session = f'/session/{driver.session}'
        driver.call('POST', f'{session}/timeouts', {'script': 30000})
        driver.go(url)
        texts = json.dumps({'title': TITLE_TEXT, 'closing': CLOSING_TEXT})
        driver.run(f'{axe}\nwindow.auditTexts = {texts};\n{walk}\nreturn "null";')
        result['axe'] = driver.run('return JSON.stringify(auditWalk.version());')
        plan = driver.run('return JSON.stringify(auditWalk.plan());')
        try:
            for index, step in enumerate(plan):
                result['states'].append(webkit_step(driver, session, index, step))
        except Failure as failure:
            result['stuck'] = str(failure)
        result['errors'] = driver.run('return JSON.stringify(window.alarmErrors || []);')
    finally:
        driver.close()
        xvfb.kill()
        xvfb.wait()
    return result


def webkit_step(driver, session, index, step):
    """One step of the walk: the page waits in a script for no longer than WebDriver lets a
    call take, so the test waits for the state itself."""
    driver.run(f'auditWalk.act({index}); return "null";')
    if step.get('key'):
        driver.key(step['key'])
    if step.get('size'):
        resize(driver, session, *step['size'])
    deadline = time.monotonic() + STATE_SECONDS
    while not driver.run(f'return JSON.stringify(auditWalk.ready({index}));'):
        if time.monotonic() > deadline:
            inner = driver.run('return JSON.stringify([innerWidth, innerHeight]);')
            raise Failure(f'the page did not reach the state „{step["name"]}“ in '
                          f'{STATE_SECONDS} s (its window {inner[0]}x{inner[1]})')
        time.sleep(0.1)
    value = driver.call('POST', f'{session}/execute/async', {'script': (
        'const done = arguments[arguments.length - 1];'
        f'auditWalk.check({index}, 5).then(state => done(JSON.stringify(state)),'
        ' error => done(JSON.stringify({error: String(error)})));'), 'args': []})
    state = json.loads(value)
    if 'error' in state:
        raise Failure(f'{step["name"]}: {state["error"]}')
    return state


def resize(driver, session, width, height):
    """Gives the page's viewport the size, the window being that much larger than it; but
    MiniBrowser's window is never narrower than its toolbar, so a phone's width is checked at
    the least width it takes, and the result names the size."""
    inner = inner_size(driver)
    for _ in range(5):
        if inner == [width, height]:
            return
        rect = driver.call('GET', f'{session}/window/rect')
        driver.call('POST', f'{session}/window/rect',
                    {'width': rect['width'] + width - inner[0],
                     'height': rect['height'] + height - inner[1]})
        inner = inner_size(driver)
    if inner[1] != height or inner[0] < width or inner[0] > NARROWEST_WEBKIT:
        raise Failure(f'WebKitGTK\'s page is {inner[0]}x{inner[1]}, not {width}x{height}')
    print(f'WebKitGTK takes no narrower window: {inner[0]}x{inner[1]} for {width}x{height}')


def inner_size(driver):
    """The page's viewport once a resize has reached it: the same in two readings 0.1 s apart,
    within 5 s."""
    read = 'return JSON.stringify([innerWidth, innerHeight]);'
    before, deadline = driver.run(read), time.monotonic() + 5
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = driver.run(read)
        if now == before:
            break
        before = now
    return before


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--node-modules', required=True)
    parser.add_argument('--browser', required=True)
    args = parser.parse_args()
    engine, executable = args.browser.split('=', 1)
    started = time.monotonic()
    server, url = serve(args.site)
    try:
        if engine == 'webkit':
            result = webkit_walk(executable, url, args.node_modules)
            check_page_errors(result)
        else:
            result = drive(os.path.join(HERE, 'audit.js'),
                           {'url': url, 'browser': engine, 'executable': executable},
                           args.node_modules, timeout=240)
        print(f'--- axe-core {result["axe"]} in {result["browser"]}', flush=True)
        faults = judge(engine, result) + [f'an error in the page: {error}'
                                          for error in result.get('pageErrors', [])]
        if result.get('stuck'):
            faults.append(f'the walk stopped after {len(result["states"])} states: '
                          f'{result["stuck"]}')
    except (Failure, subprocess.SubprocessError, OSError, ValueError) as failure:
        print(f'FAIL audit, {engine}: {failure}')
        return 1
    finally:
        server.kill()
        server.wait()
    if faults:
        print(f'FAIL audit, {engine}: {len(faults)} violations\n' + '\n'.join(faults))
        return 1
    print(f'ok audit, {engine}: {len(result["states"])} states '
          f'({time.monotonic() - started:.1f} s)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
