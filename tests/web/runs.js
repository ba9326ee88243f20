'use strict';
// Drives the page's runs for runs_test.py: one run of every program, then the choice of
// programs changed twice and the example opened and closed, each pane's count and marks read
// before and after; the run saved and compared with the example and a saved four-pane run for
// the threaded program, the saved file held to the run file's schema; and twenty files dropped
// at once, two of them broken.
//   node runs.js SESSION.json
// SESSION: url, browser, executable, out, fixture (a saved run's file).

const fs = require('fs');
const {TITLE_WAIT, CLOSING_WAIT} = require('./facts');
const path = require('path');
const shared = require('./browser');
const {dropFiles, readComparison, readPanes, refusals, showPrograms} = require('./panes');

const {earlyInSecond, allPanesHave, steady, saveRun} = shared;
const session = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

async function show(page, names) {
  await page.evaluate(showPrograms, names);
  return steady(page, readPanes);
}

async function keepTheRun(page, result) {
  result.first = await steady(page, readPanes);
  const names = result.first.map(pane => pane.name);
  result.fewer = await show(page, [names[1], names[2]]);
  result.other = await show(page, [names[0], names[3]]);
  result.all = await show(page, names);
  await page.click('header .runs .example');
  await page.waitForFunction(() => document.querySelector('#panes .pane.recorded'),
                             {timeout: 10000});
  result.example = await steady(page, readPanes);
  await page.click('#restart');
  result.back = await steady(page, readPanes);
}

// Where a file the page saved breaks the run file's schema, a line each.
async function unlike(text) {
  const {validate} = await import('./unit/schema.mjs');
  const schema = path.join(__dirname, '..', '..', 'docs', 'run-file.schema.json');
  return validate(JSON.parse(fs.readFileSync(schema, 'utf8')), JSON.parse(text));
}

async function compare(page, result) {
  const saved = await saveRun(page);
  result.savedUnlike = await unlike(saved);
  const fixture = fs.readFileSync(session.fixture, 'utf8');
  await page.evaluate(dropFiles, [['gespeichert.json', saved], ['vier-programme.json', fixture]]);
  await page.waitForFunction(() => !document.getElementById('compare').hidden, {timeout: 10000});
  await page.select('#compare select', 'alarms_threaded');
  result.compared = await steady(page, readComparison);
  // A band opens the step view of that run's screen: the first band compared, since the live
  // run, saved as the third, may have garbled none on a busy machine; the example always has.
  const band = await page.$('#compare .compare-run .garble');
  if (band) {
    // Where puppeteer clicks it, scrolled into view: the middle of what shows of it.
    await band.click();
    const box = await band.boundingBox();
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    const open = () => document.querySelector('dialog.steps')?.open === true;
    await page.waitForFunction(open, {timeout: 5000}).catch(() => null);
    result.stepTitle = await page.evaluate((x, y) => {
      const view = document.querySelector('dialog.steps');
      if (view && view.open) return view.querySelector('h2').textContent;
      const hit = document.elementFromPoint(x, y);
      return hit ? null : `nothing at ${x}, ${y}`;
    }, x, y);
    result.clickedOn = await page.evaluate((x, y) => {
      const hit = document.elementFromPoint(x, y);
      return hit && `${hit.tagName}.${hit.getAttribute('class')}`;
    }, x, y);
    await page.keyboard.press('Escape');
  } else {
    result.clickedOn = 'nothing: no run compared has a band';
  }
  const twenty = Array.from({length: 18}, (_, n) => [`lauf-${n + 1}.json`, saved]);
  twenty.splice(5, 0, ['kaputt.json', saved.slice(0, 1000)]);
  twenty.splice(12, 0, ['neuer.json', JSON.stringify({...JSON.parse(saved), version: 99})]);
  const before = result.compared.rows.length;
  await page.evaluate(dropFiles, twenty);
  await page.waitForFunction(count => document.querySelectorAll('.compare-run').length > count &&
                                      !document.getElementById('run-message').hidden,
                             {timeout: 20000}, before);
  result.dropped = {refusals: await page.evaluate(refusals),
                    compared: await steady(page, readComparison)};
}

async function main() {
  const result = {errors: []};
  const browser = await shared.launch(session.browser, session.executable,
                                      {width: 1366, height: 768});
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    await page.goto(session.url, {waitUntil: 'load'});
    await page.waitForFunction(allPanesHave, {timeout: 30000}, TITLE_WAIT);
    // A mark of this test's own in the page: a reload would lose it.
    await page.evaluate(() => { window.runsTestLoad = 'first'; });
    await page.focus('#panes');
    await earlyInSecond();
    await page.keyboard.press(' ');
    await page.waitForFunction(allPanesHave, {timeout: 40000}, CLOSING_WAIT);
    await keepTheRun(page, result);
    await compare(page, result);
    result.sameLoad = await page.evaluate(() => window.runsTestLoad === 'first');
    result.errors.push(...await page.evaluate(() => window.alarmErrors));
  } finally {
    await browser.close();
    fs.writeFileSync(session.out, JSON.stringify(result));
  }
}

shared.runDriver(main);
