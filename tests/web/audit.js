'use strict';
// Walks the alarm page through the states of audit_walk.js in headless Chromium or Firefox, in
// one load, and writes down what axe-core found in each, for audit_test.py to judge.
//   node audit.js SESSION.json
// SESSION names the page's address, the browser ("chromium" or "firefox"), its program and
// where to write the result.

const fs = require('fs');
const {CLOSING_WAIT, TITLE_WAIT} = require('./facts');
const path = require('path');
const shared = require('./browser');

const session = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const WALK = fs.readFileSync(path.join(__dirname, 'audit_walk.js'), 'utf8');
const TEXTS = JSON.stringify({title: TITLE_WAIT, closing: CLOSING_WAIT});
// The longest a state may take to come: the alarms' run, on a busy machine.
const STATE_SECONDS = 60;

async function main() {
  // The page's errors by the state they came in, which audit_test.py reports with its findings.
  const result = {errors: [], states: [], pageErrors: []};
  const failed = text => result.pageErrors.push(
      `${text} (${result.states.length < plan.length ? `at „${plan[result.states.length].name}“` :
                  'after the walk'})`);
  let plan = [];
  const browser = await shared.launch(session.browser, session.executable,
                                      {width: 1366, height: 768});
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => failed(String(error)));
    page.on('console', message => {
      if (message.type() === 'error') failed('console: ' + message.text());
    });
    await page.goto(session.url, {waitUntil: 'load'});
    await page.evaluate(`${AXE}\nwindow.auditTexts = ${TEXTS};\n${WALK}`);
    result.axe = await page.evaluate(() => window.auditWalk.version());
    result.browser = await browser.version();
    plan = await page.evaluate(() => window.auditWalk.plan());
    // A state not reached ends the walk; what the states before it showed still counts.
    try {
      for (const [index, step] of plan.entries()) {
        await page.evaluate(index => window.auditWalk.act(index), index);
        if (step.key) await page.keyboard.press(step.key);
        if (step.size) {
          const [width, height] = step.size;
          await page.setViewport({width, height});
          await page.waitForFunction((width, height) => innerWidth === width &&
                                     innerHeight === height, {timeout: 10000}, width, height);
        }
        result.states.push(await page.evaluate((index, seconds) => window.auditWalk.check(
            index, seconds), index, STATE_SECONDS));
      }
    } catch (error) {
      result.stuck = error.message;
    }
    for (const error of await page.evaluate(() => window.alarmErrors || [])) failed(error);
  } finally {
    await browser.close();
    fs.writeFileSync(session.out, JSON.stringify(result));
  }
}

shared.runDriver(main);
