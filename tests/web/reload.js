'use strict';
// Reloads the alarm page on a plain static host the ways a class does, runs it once more with
// the host gone, takes the new build it offers, and opens the example run then, for
// reload_test.py to check.
//   node reload.js SESSION.json
// SESSION names the page's address, the browser and its program, and where to write the
// result. Whenever the host must change, the driver writes one line on stdout ("half", "whole"
// or "stop") and waits for a line on stdin saying it has.

const fs = require('fs');
const {TITLE_WAIT, CLOSING_WAIT} = require('./facts');
const readline = require('readline');
const shared = require('./browser');
const {readScreens, showsAndReads} = require('./screens');

const {sleep, earlyInSecond, allPanesHave} = shared;
const session = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const lines = readline.createInterface({input: process.stdin})[Symbol.asyncIterator]();

async function host(change) {
  process.stdout.write(change + '\n');
  await lines.next();
}

// What a load reached: the title in every pane, isolated, or else what the page says.
async function loaded(page) {
  const deadline = Date.now() + 20000;
  let state = null;
  while (Date.now() < deadline) {
    try {
      state = await page.evaluate((panes, title) => ({
        isolated: window.crossOriginIsolated,
        notice: document.querySelector('.notice')?.dataset.kind ?? null,
        titled: window.alarmPanes?.length === panes && window.alarmPanes.every(
            entry => entry.log.map(item => item[1]).join('').includes(title)),
        mark: window.alarmSiteMark ?? null,
      }), session.panes, TITLE_WAIT);
      if (state.titled && state.isolated) return state;
    } catch (error) {
      // the page went away while reloading
    }
    await sleep(100);
  }
  return state;
}

// Run in the page: whether the worker keeps as many whole versions of the site (each with its
// list, which is stored last).
async function keptVersions(count) {
  let whole = 0;
  for (const name of await caches.keys()) {
    if (name.startsWith('alarms-site-') &&
        await (await caches.open(name)).match(new URL('files.json', location.href).href)) whole++;
  }
  return whole >= count;
}

// Run in the page: the offer of a new version, once it shows with its button enabled or not
// as wanted; with when this document began, to tell whether the page reloaded since.
function offer(disabled) {
  const line = document.querySelector('header .update.offered');
  const button = line?.querySelector('button');
  if (!button || button.disabled !== disabled) return null;
  return {text: line.querySelector('[role="status"]').textContent, disabled: button.disabled,
          why: document.getElementById(button.getAttribute('aria-describedby'))?.textContent,
          began: performance.timeOrigin};
}

async function offered(page, disabled) {
  try {
    return await (await page.waitForFunction(offer, {timeout: 10000, polling: 100}, disabled))
        .jsonValue();
  } catch (error) {
    return {missing: await page.evaluate(
        () => document.querySelector('header .update')?.outerHTML ?? 'no line')};
  }
}

// One run from the title to the end, as web_test.py's first run records it, and the offer of
// a new version through it, which waits for the run's end.
async function run(page, result) {
  // The terminals draw what they received on a later frame, and so do their rows for screen
  // readers.
  await page.waitForFunction(showsAndReads, {timeout: 30000}, TITLE_WAIT);
  result.titleScreens = await page.evaluate(readScreens);
  await page.focus('#panes');
  await earlyInSecond();
  result.startKeyAt = Date.now();
  await page.keyboard.press(' ');
  result.offers.running = await offered(page, true);
  await page.waitForFunction(allPanesHave, {timeout: 40000}, CLOSING_WAIT);
  await page.waitForFunction(showsAndReads, {timeout: 30000}, CLOSING_WAIT);
  result.closingScreens = await page.evaluate(readScreens);
  result.exitsBeforeKey = await page.evaluate(() => window.alarmPanes.map(entry => entry.exit));
  result.endKeyAt = Date.now();
  await page.keyboard.press('x');
  await page.waitForFunction(() => window.alarmPanes.every(entry => entry.exit !== null),
                             {timeout: 10000});
  result.first = await page.evaluate(() => window.alarmPanes);
  result.offers.ended = await offered(page, false);
}

async function main() {
  const result = {errors: [], loads: {}, offers: {}};
  const browser = await shared.launch(session.browser, session.executable,
                                      {width: 1280, height: 700});
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    page.on('console', message => {
      if (message.type() === 'error') result.errors.push('console: ' + message.text());
    });
    await page.goto(session.url, {waitUntil: 'load'});
    result.loads.first = await loaded(page);

    // A reload mid-run, two seconds after the start, as a user's F5 or Ctrl+R.
    await page.focus('#panes');
    await page.keyboard.press(' ');
    await page.waitForFunction(allPanesHave, {timeout: 10000}, 'Idx:');
    await sleep(2000);
    await page.reload({waitUntil: 'load'});
    result.loads.midRun = await loaded(page);
    // Twice more: Chromium's second reload after the first visit is another case than its first.
    await page.reload({waitUntil: 'load'});
    result.loads.again = await loaded(page);
    if (session.browser === 'chromium') {
      // Ctrl+Shift+R passes by the service worker, so the page must isolate itself anew.
      await page.reload({waitUntil: 'load', ignoreCache: true});
      result.loads.hard = await loaded(page);
      // A change of the device emulation reloads the page too.
      await page.setViewport({width: 1280, height: 700, isMobile: true, hasTouch: true});
      result.loads.emulation = await loaded(page);
      await page.setViewport({width: 1280, height: 700});
      await loaded(page);
    }

    // A host half way through a copy of a new build keeps the page at the old one, whole;
    // the whole new build is taken at the next load.
    await host('half');
    await page.reload({waitUntil: 'load'});
    result.loads.half = await loaded(page);
    // The whole new build is fetched while a load runs from the old one, and the page offers
    // it.
    await host('whole');
    await page.reload({waitUntil: 'load'});
    result.loads.fetching = await loaded(page);
    await page.waitForFunction(keptVersions, {timeout: 30000, polling: 100}, 2);
    result.offers.found = await offered(page, false);
    // Never in the middle of a run: the offer waits, and a reload keeps the build the run had.
    await page.focus('#panes');
    await page.keyboard.press(' ');
    await page.waitForFunction(allPanesHave, {timeout: 10000}, 'Idx:');
    result.offers.midRun = await offered(page, true);
    await page.reload({waitUntil: 'load'});
    result.loads.inRun = await loaded(page);

    // With the host gone, the page runs to the end from what the worker keeps, still at the
    // old build, which it offers to leave once the run has ended; the new one then starts
    // without the host too.
    await host('stop');
    if (result.loads.inRun?.titled) await run(page, result);
    if (result.offers.ended?.disabled === false) {
      await Promise.all([page.waitForNavigation({waitUntil: 'load'}),
                         page.click('header .update button')]);
      result.loads.offline = await loaded(page);
    }
    // The example run comes from what the worker keeps too.
    await page.click('header .runs .example');
    await page.waitForFunction(() => document.querySelector('.pane.recorded') ||
                                     !document.getElementById('run-message').hidden,
                               {timeout: 10000});
    result.example = await page.evaluate(() => ({
      message: document.getElementById('run-message').hidden ? null :
          document.getElementById('run-message').textContent,
      panes: [...document.querySelectorAll('.pane.recorded')].map(pane => [
        pane.querySelector('h2').textContent, pane.querySelector('.state').textContent,
        pane.querySelectorAll('.timeline .garble').length]),
    }));
    result.errors.push(...await page.evaluate(() => window.alarmErrors ?? []));
  } finally {
    await browser.close();
    fs.writeFileSync(session.out, JSON.stringify(result));
  }
  process.exit(0);
}

shared.runDriver(main);
