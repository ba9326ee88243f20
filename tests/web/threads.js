'use strict';
// Drives the alarm page for threads_test.py: one run of every program's pane, with each pane's
// timeline looked at while the alarms run and after; a garbled screen fed to a timeline of its
// own and shown again; and the page with ?programs=threaded.
//   node threads.js URL BROWSER OUT.json

const fs = require('fs');
const {TITLE_WAIT, CLOSING_WAIT} = require('./facts');
const shared = require('./browser');

const [url, browserPath, outPath] = process.argv.slice(2);

const {sleep, steady, allPanesHave: allHave} = shared;

// What each pane's timeline shows now.
function readTimelines() {
  return [...document.querySelectorAll('.pane')].map(pane => ({
    name: pane.querySelector('h2').textContent,
    ticks: pane.querySelectorAll('.timeline svg .tick').length,
    bells: pane.querySelectorAll('.timeline svg .bell').length,
    garbles: pane.querySelectorAll('.timeline svg .garble').length,
    count: pane.querySelector('.timeline .garbled').textContent,
  }));
}

// Two threads' redraws interleaved, as the unlocked program makes them, then a whole one; the
// first garbled screen is gone before the page draws a frame, the second stays for two. The
// second's mark opens the step view, whose last step is read back; it is closed by Escape and
// by its button.
async function replayFixture() {
  // A redraw's prints, as the programs make them from the screen's facts.
  const facts = await (await fetch('screen.json')).json();
  const CLEAR = facts.clear;
  const printed = (format, value) => format.replace(/%(\d*)d/, (_, width) =>
    String(value).padStart(Number(width) || 0));
  const {head, wake, end} = facts.status;
  const line = (idx, tj) => [printed(printed(head, idx), tj),
                             ...facts.wake_times.map(time => printed(wake, time)), end];
  const frames = () => new Promise(resolve => requestAnimationFrame(
      () => requestAnimationFrame(() => setTimeout(resolve, 0))));
  // The timeline draws once the prints have paused a little; this wait outlasts that pause.
  const drawn = () => new Promise(resolve => setTimeout(resolve, 200));
  const [{Timeline}, {ProgramRun}, {SCREEN}] = await Promise.all(
      ['./timeline.js', './run.js', './screen.js'].map(module => import(module)));
  const box = document.createElement('div');
  document.body.append(box);
  const timeline = new Timeline(box, 'Probe');
  const part = new ProgramRun('Probe', SCREEN);
  timeline.show(part);
  let at = 1700000003000;
  // Each print stamped with the frames drawn by then, as a live run's are.
  let drawnFrames = 0;
  const counting = () => requestAnimationFrame(() => {
    drawnFrames += 1;
    if (box.isConnected) counting();
  });
  counting();
  const feed = prints => prints.forEach(([thread, text]) => {
    part.add({at, made: at, thread, frame: drawnFrames, text});
    at += 1;
    timeline.update();
  });
  // The title, the clear that ends it, then the redraws of threads 1 and 2 begin at once.
  const [first, second] = [line(1, 3), line(2, 3)];
  feed([[0, 'title'], [0, CLEAR], [1, CLEAR], [2, CLEAR], [2, second[0]], [1, first[0]],
        [1, first[1]], [2, second[1]]]);
  await frames();
  feed([[1, CLEAR], ...line(0, 3).map(text => [1, text]), [1, CLEAR]]);
  await frames();
  await drawn();
  const marks = box.querySelectorAll('.garble');
  const view = () => document.querySelector('dialog.steps');
  const isOpen = () => view() !== null && view().open;
  // The band opens the step view at the screen's clear; its last step is the screen whole.
  if (marks.length > 1) marks[1].dispatchEvent(new MouseEvent('click', {bubbles: true}));
  if (isOpen()) view().querySelector('[data-go="last"]').click();
  const again = isOpen() && view().querySelector('.screen');
  const {garbled, seen, stretches} = part.analysis;
  const result = {garbled, seen, stretches,
                  marks: marks.length, count: box.querySelector('.garbled').textContent,
                  names: [...marks].map(mark => mark.getAttribute('aria-label')),
                  caption: again && view().querySelector('h2').textContent,
                  shown: again ? again.textContent : null,
                  threads: again ? [...again.querySelectorAll('span')].flatMap(
                      span => [...span.textContent].filter(char => char.trim())
                                  .map(() => span.title)) : [],
                  closed: []};
  const closers = {
    Escape: () => document.activeElement.dispatchEvent(
        new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})),
    button: () => view().querySelector('.close').click(),
  };
  for (const [how, close] of Object.entries(closers)) {
    if (marks.length > 1) marks[1].dispatchEvent(new MouseEvent('click', {bubbles: true}));
    const opened = isOpen();
    close();
    if (opened && !isOpen()) result.closed.push(how);
  }
  box.remove();
  return result;
}

async function main() {
  const result = {errors: []};
  const browser = await shared.launch('chromium', browserPath, undefined);
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    await page.goto(url, {waitUntil: 'load'});
    result.fixture = await page.evaluate(replayFixture);
    await page.waitForFunction(allHave, {timeout: 30000}, TITLE_WAIT);
    while (Date.now() % 1000 < 100 || Date.now() % 1000 > 300) await sleep(5);
    await page.keyboard.press(' ');
    await sleep(3500);
    result.during = await page.evaluate(readTimelines);
    await page.waitForFunction(allHave, {timeout: 40000}, CLOSING_WAIT);
    // The timelines draw once the prints pause.
    result.after = await steady(page, readTimelines);
    result.panes = await page.evaluate(() => window.alarmPanes);
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.alarmPanes.every(entry => entry.exit !== null),
                               {timeout: 10000});
    // The timeline stays once the program has ended.
    result.ended = await page.evaluate(readTimelines);
    result.errors.push(...await page.evaluate(() => window.alarmErrors));

    await page.goto(url + '?programs=threaded', {waitUntil: 'load'});
    await page.waitForFunction(allHave, {timeout: 30000}, TITLE_WAIT);
    result.chosen = await page.evaluate(() => ({
      panes: [...document.querySelectorAll('.pane h2')].map(title => title.textContent),
      entries: window.alarmPanes.map(entry => entry.name),
      ticked: [...document.querySelectorAll('header .choice input:checked')]
                  .map(box => box.value),
    }));
    result.errors.push(...await page.evaluate(() => window.alarmErrors));
  } finally {
    await browser.close();
  }
  fs.writeFileSync(outPath, JSON.stringify(result));
}

shared.runDriver(main);
