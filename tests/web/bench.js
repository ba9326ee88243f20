'use strict';
// Runs the alarm page a few times in one browser for bench/web_bench.py and writes down, per
// run, what each pane's terminal received, how many frames the page drew and the CPU the
// browser used while the alarms ran.
//   node bench.js URL chromium|firefox BROWSER_PATH RUNS OUT.json
// The caller pins this process to the processors of the setting; the browser inherits them.

const fs = require('fs');
const {TITLE_WAIT, CLOSING_WAIT} = require('./facts');
const shared = require('./browser');

const {sleep, earlyInSecond, allPanesHave: allHave, cpuSeconds} = shared;

const [url, kind, browserPath, runsText, outPath] = process.argv.slice(2);

// Counts the page's frames from the key on, and the longest wait between two of them.
function countFrames() {
  const frames = {count: 0, longest: 0, last: performance.now(), on: true};
  window.benchFrames = frames;
  const tick = now => {
    frames.count += 1;
    frames.longest = Math.max(frames.longest, now - frames.last);
    frames.last = now;
    if (frames.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

function launch() {
  return shared.launch(kind, browserPath, {width: 1280, height: 900});
}

async function main() {
  const result = {browser: kind, version: '', cores: 0, runs: [], errors: []};
  const browser = await launch();
  try {
    result.version = await browser.version();
    const pid = browser.process().pid;
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    for (let run = 0; run < Number(runsText); run++) {
      await page.goto(url, {waitUntil: 'load'});
      result.cores = await page.evaluate(() => navigator.hardwareConcurrency);
      await page.waitForFunction(allHave, {timeout: 60000}, TITLE_WAIT);
      await sleep(300);
      await earlyInSecond();
      await page.evaluate(countFrames);
      const cpuBefore = cpuSeconds(pid);
      const startAt = Date.now();
      await page.keyboard.press(' ');
      await page.waitForFunction(allHave, {timeout: 60000, polling: 200},
                                 CLOSING_WAIT);
      const endAt = Date.now();
      const cpu = cpuSeconds(pid) - cpuBefore;
      const frames = await page.evaluate(() => {
        window.benchFrames.on = false;
        return window.benchFrames;
      });
      await page.keyboard.press('x');
      await page.waitForFunction(() => window.alarmPanes.every(entry => entry.exit !== null),
                                 {timeout: 20000});
      const panes = await page.evaluate(() => window.alarmPanes.map(entry => ({
        name: entry.name, log: entry.log, garbled: entry.garbled === undefined ? null : entry.garbled,
      })));
      result.runs.push({startAt, endAt, cpu, frames: frames.count, longestFrame: frames.longest,
                        panes});
      result.errors.push(...await page.evaluate(() => window.alarmErrors));
    }
  } finally {
    await browser.close();
  }
  fs.writeFileSync(outPath, JSON.stringify(result));
}

shared.runDriver(main);
