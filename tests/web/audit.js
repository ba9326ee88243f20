'use strict';
// Walks the alarm page through the states of audit_walk.js in headless Chromium or Firefox, in
// one load, and writes down what axe-core found in each, for audit_test.py to judge.
//   node audit.js SESSION.json
// SESSION names the page's address, the browser ("chromium" or "firefox"), its program and
// where to write the result.

const fs = require('fs');
const path = require('path');
const shared = require('./browser');

const session = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const WALK = fs.readFileSync(path.join(__dirname, 'audit_walk.js'), 'utf8');
// The longest a state may take to come: the alarms' run, on a busy machine.
const STATE_SECONDS = 60;

async function main() {
  const result = {errors: [], states: []};
  const browser = await shared.launch(session.browser, session.executable,
                                      {width: 1366, height: 768});
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    page.on('console', message => {
      if (message.type() === 'error') result.errors.push('console: ' + message.text());
    });
    await page.goto(session.url, {waitUntil: 'load'});
    await page.evaluate(`${AXE}\n${WALK}`);
    result.axe = await page.evaluate(() => window.auditWalk.version());
    result.browser = await browser.version();
    const plan = await page.evaluate(() => window.auditWalk.plan());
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
    result.errors.push(...await page.evaluate(() => window.alarmErrors || []));
  } finally {
    await browser.close();
    fs.writeFileSync(session.out, JSON.stringify(result));
  }
}

shared.runDriver(main);
