'use strict';
// Drives the alarm page in a headless browser as a learner would and writes down what each
// terminal received, when, and what the page showed, for web_test.py to check.
//   node drive.js SESSION.json
// SESSION names the page's address, the browser ("chromium" or "firefox") and its program, the
// number of programs the page is to show (panes), where to write the result and, optionally,
// the screenshots to take and the further checks to run: "layout" (the page at several screen
// sizes, resized during a run and loaded at each size), "notices" (the page opened as a file and
// from a host that is no secure context).

const fs = require('fs');
const {TITLE_WAIT, CLOSING_WAIT} = require('./facts');
const shared = require('./browser');
const {readScreens, showsAndReads} = require('./screens');

const {sleep, earlyInSecond, cpuSeconds} = shared;

const session = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
// The screens the page is made for; held sideways from 1024 px up the panes share the screen.
// Each is also loaded afresh, and the last with one pane only.
const SCREENS = [[390, 844], [768, 1024], [1024, 768], [1366, 768], [1920, 1080]];
const LOADS = [[1024, 768, ''], [1366, 768, ''], [1920, 1080, ''],
               [1024, 768, '?programs=threaded']];
// A name that resolves to this machine but, being no loopback name, is no secure context.
const INSECURE_HOST = 'schule.test';

// Counts the text that reaches the page's live regions, which a screen reader would read out
// during a run; the step view's captions, which speak only when asked, are not counted.
function watchLiveRegions() {
  const live = '[aria-live]:not([aria-live="off"]), [role="log"], [role="status"], [role="alert"]';
  window.liveText = [];
  const regionOf = node => (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement)
                               ?.closest(live);
  new MutationObserver(records => {
    for (const record of records) {
      const region = regionOf(record.target);
      if (!region || region.closest('dialog.steps')) continue;
      if (record.type === 'characterData') {
        window.liveText.push(record.target.data);
      } else {
        for (const node of record.addedNodes) window.liveText.push(node.textContent);
      }
    }
  }).observe(document.body, {subtree: true, childList: true, characterData: true});
}

const allHave = (text, panes) => window.alarmPanes.length === panes &&
    window.alarmPanes.every(entry => entry.log.map(item => item[1]).join('').includes(text));
const allEnded = () => window.alarmPanes.every(entry => entry.exit !== null);
const states = () => [...document.querySelectorAll('.pane .state')].map(state => state.textContent);
const announced = () => [...document.querySelectorAll('.pane .say')].map(
    say => [...say.children].map(line => line.textContent));

// Waits for a page that may reload itself once: the programs' panes, or a notice in their place.
async function settled(page) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    try {
      const state = await page.evaluate(panes => {
        const notice = document.querySelector('.notice');
        if (notice && notice.dataset.kind !== 'reloading') return 'notice';
        return window.alarmPanes && window.alarmPanes.length === panes ? 'panes' : null;
      }, session.panes);
      if (state) return state;
    } catch (error) {
      // the page went away while reloading
    }
    await sleep(100);
  }
  throw new Error('the page neither showed its programs nor a notice');
}

function launch() {
  return shared.launch(session.browser, session.executable, {width: 1280, height: 700},
                       [`--host-resolver-rules=MAP ${INSECURE_HOST} 127.0.0.1`]);
}

// Where each pane's terminal, its rows and its timeline stand, and the terminal's font.
function measureLayout() {
  const box = element => {
    const rect = element.getBoundingClientRect();
    return {left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom};
  };
  return {
    width: innerWidth, height: innerHeight, restart: document.getElementById('restart').textContent,
    grid: getComputedStyle(
        document.getElementById('panes')).display === 'grid',
    scrollWidth: document.documentElement.scrollWidth,
    panes: [...document.querySelectorAll('.pane')].map(pane => ({
      pane: box(pane),
      terminal: box(pane.querySelector('.xterm-screen')),
      shown: box(pane.querySelector('.screen')),
      rows: [...pane.querySelectorAll('.xterm-rows > div')].map(box),
      timeline: box(pane.querySelector('.timeline .marks')),
      fontSize: parseFloat(getComputedStyle(pane.querySelector('.xterm-rows')).fontSize),
    })),
  };
}

// The terminals' font is fitted on the next frame after a resize, and again should the resize
// move the header; the layout is read once it stays the same over two frames.
async function fitted(page) {
  await shared.steady(page, () => [...document.querySelectorAll('.pane')].map(
      pane => [pane.getBoundingClientRect().height,
               pane.querySelector('.xterm-screen').getBoundingClientRect().height]));
}

// The layout at each of the screen sizes, each reached by resizing from the one before.
async function checkLayout(page, shots) {
  const layouts = [];
  for (const [width, height] of SCREENS) {
    await page.setViewport({width, height});
    await fitted(page);
    layouts.push(Object.assign(await page.evaluate(measureLayout), {how: 'resized'}));
    if (shots[width]) await page.screenshot({path: shots[width]});
  }
  await page.setViewport({width: 1280, height: 700});
  return layouts;
}

// The layout of the page loaded at a size; it runs no alarms, so it is cheap.
async function checkLoads(browser) {
  const layouts = [];
  const page = await browser.newPage();
  for (const [width, height, query] of LOADS) {
    await page.setViewport({width, height});
    await page.goto(session.url + query, {waitUntil: 'load'});
    await page.waitForFunction(shared.allPanesHave, {timeout: 30000}, TITLE_WAIT);
    await fitted(page);
    layouts.push(Object.assign(await page.evaluate(measureLayout), {how: 'loaded' + query}));
  }
  await page.close();
  return layouts;
}

// Looks at the timelines at the closing screen, as a class would: a click on each star (which
// opens the step view, closed again with Escape), on a garbled screen's band, on the count and
// on a description, and the arrow keys on a timeline. Returns what the marks are called and
// what the step view did.
async function lookAtTimelines(page) {
  const seen = {names: [], replay: null};
  const viewOpen = () => page.evaluate(() => document.querySelector('dialog.steps')?.open === true);
  // Where a person would click: in the middle.
  const clickOn = async element => {
    const box = await element.boundingBox();
    if (box) await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    if (await viewOpen()) await page.keyboard.press('Escape');
  };
  for (const selector of ['.timeline .bell', '.timeline .garbled', '.pane .about summary',
                          '.pane .about summary', '.pane .head']) {
    for (const element of await page.$$(selector)) await clickOn(element);
  }
  // On the part of a band that a low pane leaves in view.
  const band = await page.evaluate(() => {
    const mark = document.querySelector('.timeline .garble');
    if (!mark) return null;
    const box = mark.getBoundingClientRect();
    const shown = mark.closest('.timeline').getBoundingClientRect();
    return {x: box.left + box.width / 2,
            y: (Math.max(box.top, shown.top) + Math.min(box.bottom, shown.bottom)) / 2};
  });
  if (band) {
    await page.mouse.click(band.x, band.y);
    const open = await viewOpen();
    if (open) await page.keyboard.press('Escape');
    seen.replay = {open, closed: !await viewOpen()};
  }
  await page.focus('.timeline .marks');
  for (const key of ['ArrowRight', 'ArrowRight', 'End', 'Enter', 'Escape', 'Home']) {
    await page.keyboard.press(key);
  }
  seen.focused = await page.evaluate(() => {
    const marks = document.activeElement;
    const active = document.getElementById(marks.getAttribute('aria-activedescendant'));
    return active && marks.classList.contains('marks') ? active.getAttribute('aria-label') : null;
  });
  seen.names = await page.evaluate(() => [...document.querySelectorAll('.timeline [role="option"]')]
      .map(mark => mark.getAttribute('aria-label')));
  await page.evaluate(() => document.activeElement.blur());
  return seen;
}

// Restarts the programs and waits for their title screens.
async function restart(page) {
  await page.click('#restart');
  await page.waitForFunction(allHave, {timeout: 30000}, TITLE_WAIT,
                             session.panes);
}

// After a start by tap or by an on-screen keyboard: whether every program began its alarms.
async function started(page) {
  try {
    await page.waitForFunction(() => window.alarmPanes.every(entry => entry.log.some(
        item => item[1].includes('Idx:'))), {timeout: 30000});
    return true;
  } catch (error) {
    return false;
  }
}

async function main() {
  const result = {errors: [], console: [], reloads: 0};
  const browser = await launch();
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    page.on('console', message => {
      result.console.push(`${message.type()}: ${message.text()}`);
      if (message.type() === 'error') result.errors.push('console: ' + message.text());
    });
    page.on('framenavigated', frame => {
      if (frame === page.mainFrame()) result.reloads += 1;
    });
    const pid = browser.process().pid;
    await page.goto(session.url, {waitUntil: 'load'});
    result.shown = await settled(page);
    result.reloads -= 1;  // the first load
    result.isolated = await page.evaluate(() => window.crossOriginIsolated);
    result.lang = await page.evaluate(() => document.documentElement.lang);
    result.workers = await page.evaluate(
        async () => (await navigator.serviceWorker.getRegistrations()).length);
    // The guide the page links to, as a static host serves it.
    result.guide = await page.evaluate(async () => {
      const response = await fetch(document.querySelector('a[href$="lehrer.html"]').href);
      return response.ok && (await response.text()).includes('Anleitung für Lehrkräfte');
    });
    if (result.shown !== 'panes') {
      result.notice = await page.evaluate(() => document.querySelector('.notice').textContent);
      return result;
    }

    await page.waitForFunction(allHave, {timeout: 30000}, TITLE_WAIT,
                               session.panes);
    // The terminals' rows and their rows for screen readers follow a frame or more later.
    await page.waitForFunction(showsAndReads, {timeout: 30000}, TITLE_WAIT);
    result.titleScreens = await page.evaluate(readScreens);
    result.titleStates = await page.evaluate(states);

    // Tab walks the controls and then the panes, up to the first terminal, and starts nothing.
    result.focus = [];
    for (let n = 0; n < 20; n++) {
      await page.keyboard.press('Tab');
      result.focus.push(await page.evaluate(() => {
        const focused = document.activeElement;
        return focused.id || focused.tagName.toLowerCase() + '.' + focused.className.split(' ')[0];
      }));
      if (result.focus[n].startsWith('textarea.')) break;
    }
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    result.focus.push(await page.evaluate(() => document.activeElement.id));

    // One key, the panes having the focus, starts every program.
    await page.evaluate(watchLiveRegions);
    await earlyInSecond();
    const cpuBefore = cpuSeconds(pid);
    result.startKeyAt = Date.now();
    await page.keyboard.press(' ');
    await page.waitForFunction(allHave, {timeout: 40000}, CLOSING_WAIT,
                               session.panes);
    result.closingAt = Date.now();
    result.cpuSeconds = cpuSeconds(pid) - cpuBefore;
    // Looking at the timelines is no key: the programs still wait at their closing screens.
    result.looked = await lookAtTimelines(page);
    await page.waitForFunction(showsAndReads, {timeout: 30000}, CLOSING_WAIT);
    result.liveText = await page.evaluate(() => window.liveText);
    result.closingScreens = await page.evaluate(readScreens);
    result.closingStates = await page.evaluate(states);
    result.exitsBeforeKey = await page.evaluate(() => window.alarmPanes.map(entry => entry.exit));

    // A second key ends every program.
    result.endKeyAt = Date.now();
    await page.keyboard.press('x');
    await page.waitForFunction(allEnded, {timeout: 10000});
    result.first = await page.evaluate(() => window.alarmPanes);
    // An ended program's frame goes, and with it its memory and its threads' workers.
    const framesLeft = () => document.querySelectorAll('.frames iframe').length;
    result.framesLeft = await page.waitForFunction(() => !document.querySelector('.frames iframe'),
                                                   {timeout: 10000})
        .then(() => 0, () => page.evaluate(framesLeft));
    result.endStates = await page.evaluate(states);
    result.announced = await page.evaluate(announced);

    // Restart; a cursor key is two codes, the first ends the title's wait and the second,
    // queued meanwhile, the closing one.
    await restart(page);
    await earlyInSecond();
    const pressedAt = Date.now();
    await page.keyboard.press('ArrowUp');
    // Just after the first bell, at 5 s, while each pane flashes; in this run, whose times are
    // not checked, since taking pictures holds up the page for a moment.
    await sleep(Math.floor(pressedAt / 1000) * 1000 + 5080 - Date.now());
    if (session.screenshot) await page.screenshot({path: session.screenshot});
    if (session.layout) result.layouts = await checkLayout(page, session.layoutShots || {});
    await page.waitForFunction(allEnded, {timeout: 40000});
    result.second = await page.evaluate(() => window.alarmPanes);

    // A tap on a terminal is a key; so is a character from an on-screen keyboard, which names
    // no key and types into the terminal's text field.
    await restart(page);
    await page.click('.pane .xterm-screen');
    result.tapStarts = await started(page);
    await restart(page);
    await page.focus('.pane .xterm-helper-textarea');
    await page.keyboard.sendCharacter('ä');
    result.typedStarts = await started(page);

    // The browser's own keys stay the browser's, the terminal having the focus: the page cancels
    // none of them, and it does cancel a key it hands to the programs.
    await page.evaluate(() => {
      window.keysSeen = [];
      window.addEventListener('keydown', event => {
        if (!['Control', 'Shift'].includes(event.key)) {
          window.keysSeen.push([event.key, event.ctrlKey, event.defaultPrevented]);
        }
      });
    });
    for (const keys of [['F5'], ['Control', 'r'], ['Control', 'l'], ['Shift', 'Tab'], ['x']]) {
      for (const key of keys) await page.keyboard.down(key);
      for (const key of [...keys].reverse()) await page.keyboard.up(key);
    }
    result.keysSeen = await page.evaluate(() => window.keysSeen);
    result.errors.push(...await page.evaluate(() => window.alarmErrors));
    if (session.layout) result.layouts.push(...await checkLoads(browser));

    if (session.notices) {
      result.notices = {};
      for (const [kind, url] of Object.entries(session.notices)) {
        const other = await browser.newPage();
        // The page whose service worker never gets to serve it must stop after one reload.
        if (kind === 'failed') await other.setBypassServiceWorker(true);
        let loads = 0;
        other.on('framenavigated', frame => {
          if (frame === other.mainFrame()) loads += 1;
        });
        await other.goto(url, {waitUntil: 'load'});
        await settled(other);
        await sleep(kind === 'failed' ? 1000 : 0);
        result.notices[kind] = await other.evaluate(() => {
          const notice = document.querySelector('.notice');
          // The controls for the programs, which could do nothing here.
          const shown = [...document.querySelectorAll('header button, header input')]
              .filter(control => control.getClientRects().length).map(control => control.id ||
                                                                   control.type);
          return notice ? {kind: notice.dataset.kind, text: notice.textContent, shown} : {};
        });
        result.notices[kind].reloads = loads - 1;
        await other.close();
      }
    }
  } finally {
    await browser.close();
    fs.writeFileSync(session.out, JSON.stringify(result));
  }
}

shared.runDriver(main);
