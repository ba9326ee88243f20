'use strict';
// Drives the alarm page in headless Chromium as a learner would and writes down what each
// terminal received, when, and what the page showed, for web_test.py to check.
//   node drive.js URL BROWSER OUT.json SCREENSHOT.png PLAIN_URL
// PLAIN_URL serves the same page without the cross-origin isolation headers.

const {execFileSync} = require('child_process');
const fs = require('fs');
const puppeteer = require('puppeteer-core');

const [url, browserPath, outPath, screenshotPath, plainUrl] = process.argv.slice(2);
const TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// A thread of the page starts some tens of milliseconds after the program asks for it (the
// page's main thread hands it a worker), so the starting key comes early in a second: an alarm
// thread that began only in the next second would draw that second twice and never second 0.
async function earlyInSecond() {
  while (Date.now() % 1000 < 100 || Date.now() % 1000 > 300) await sleep(5);
}

// CPU seconds used so far by the browser and every process below it.
function cpuSeconds(rootPid) {
  const stats = new Map();
  for (const pid of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(pid), {ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12])});
    } catch (error) {
      // gone meanwhile
    }
  }
  const inTree = pid => pid === rootPid || (stats.has(pid) && pid > 1 && inTree(stats.get(pid).ppid));
  let ticks = 0;
  for (const [pid, stat] of stats) if (inTree(pid)) ticks += stat.ticks;
  return ticks / TICKS;
}

// The rows of each terminal as the page shows them, and whether it keeps a screen-reader tree.
function readScreens() {
  return [...document.querySelectorAll('.pane')].map(pane => ({
    name: pane.querySelector('h2').textContent,
    rows: [...pane.querySelectorAll('.xterm-rows > div')].map(
        row => row.textContent.replace(/\u00a0/g, ' ').trimEnd()),
    reader: pane.querySelector('.xterm-accessibility-tree') !== null,
  }));
}

const allHave = (text) => window.alarmPanes.length === 4 &&
    window.alarmPanes.every(entry => entry.log.map(item => item[1]).join('').includes(text));

async function main() {
  const result = {errors: [], console: []};
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    defaultViewport: {width: 1280, height: 700},
  });
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    page.on('console', message => {
      result.console.push(`${message.type()}: ${message.text()}`);
      if (message.type() === 'error') result.errors.push('console: ' + message.text());
    });
    const pid = browser.process().pid;
    await page.goto(url, {waitUntil: 'load'});
    result.isolated = await page.evaluate(() => window.crossOriginIsolated);

    await page.waitForFunction(allHave, {timeout: 30000}, '(mit bel. Taste weiter)');
    await sleep(500);
    result.titleScreens = await page.evaluate(readScreens);

    // One key starts all four.
    await earlyInSecond();
    const cpuBefore = cpuSeconds(pid);
    result.startKeyAt = Date.now();
    await page.keyboard.press('Space');
    await page.waitForFunction(allHave, {timeout: 40000}, 'Beendigung mit bel. Taste');
    result.closingAt = Date.now();
    result.cpuSeconds = cpuSeconds(pid) - cpuBefore;
    await sleep(500);
    result.closingScreens = await page.evaluate(readScreens);
    result.exitsBeforeKey = await page.evaluate(() => window.alarmPanes.map(entry => entry.exit));

    // A second key ends all four.
    result.endKeyAt = Date.now();
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.alarmPanes.every(entry => entry.exit !== null),
                               {timeout: 10000});
    result.first = await page.evaluate(() => window.alarmPanes);

    // Restart; a cursor key is two codes, the first ends the title's wait and the second,
    // queued meanwhile, the closing one.
    await page.click('#restart');
    await page.waitForFunction(allHave, {timeout: 30000}, '(mit bel. Taste weiter)');
    await earlyInSecond();
    const pressedAt = Date.now();
    await page.keyboard.press('ArrowUp');
    // Just after the first bell, at 5 s, while each pane flashes; in this run, whose times are
    // not checked, since taking the picture holds up the page for a moment.
    await sleep(Math.floor(pressedAt / 1000) * 1000 + 5080 - Date.now());
    await page.screenshot({path: screenshotPath});
    await page.waitForFunction(() => window.alarmPanes.every(entry => entry.exit !== null),
                               {timeout: 40000});
    result.second = await page.evaluate(() => window.alarmPanes);
    result.errors.push(...await page.evaluate(() => window.alarmErrors));

    // Without the headers the page has no shared memory and must say so.
    const plain = await browser.newPage();
    await plain.goto(plainUrl, {waitUntil: 'load'});
    result.plain = await plain.evaluate(() => ({
      isolated: window.crossOriginIsolated,
      states: [...document.querySelectorAll('.pane .state')].map(state => state.textContent),
    }));
  } finally {
    await browser.close();
  }
  fs.writeFileSync(outPath, JSON.stringify(result));
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
