'use strict';
// What the page's drivers share: starting a headless browser, waiting for the turn of a second,
// and the CPU a browser has used.

const {execFileSync} = require('child_process');
const fs = require('fs');
const puppeteer = require('puppeteer-core');

const TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// A thread of the page starts some tens of milliseconds after the program asks for it (the
// page's main thread hands it a worker), so the starting key comes early in a second: an alarm
// thread that began only in the next second would draw that second twice and never second 0.
async function earlyInSecond() {
  while (Date.now() % 1000 < 100 || Date.now() % 1000 > 300) await sleep(5);
}

// Run in the page: whether every pane's terminal has received the text, in as many panes as
// the page shows.
const allPanesHave = text => window.alarmPanes.length > 0 &&
    window.alarmPanes.every(entry => entry.log.map(item => item[1]).join('').includes(text));

// What fn, run in the page, gives once it gives the same after two more frames with no drawing
// of a timeline due: the page fits its layout on later frames and draws its timelines once the
// prints pause, and a busy machine can be slow at both, so a test reads them once the page has
// settled, not after a time.
async function steady(page, fn, ...args) {
  const frames = () => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));
  let before = null;
  for (let n = 0; n < 200; n++) {
    await page.waitForFunction(() => !document.querySelector('.timeline[data-due]'),
                               {timeout: 30000});
    await page.evaluate(frames);
    const now = JSON.stringify(await page.evaluate(fn, ...args));
    if (now === before) return JSON.parse(now);
    before = now;
  }
  throw new Error('the page did not settle in 200 frames');
}

// The file "Lauf speichern" hands the browser to download.
async function saveRun(page) {
  await page.evaluate(() => {
    window.savedRun = null;
    const make = URL.createObjectURL;
    URL.createObjectURL = blob => {
      blob.text().then(text => { window.savedRun = text; });
      return make.call(URL, blob);
    };
  });
  await page.click('header .runs .save');
  await page.waitForFunction(() => window.savedRun !== null, {timeout: 5000});
  return page.evaluate(() => window.savedRun);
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

// Headless Chromium or Firefox (over WebDriver BiDi) at the given size, sound allowed without a
// key. Chromium refuses to start as root without its sandbox turned off, and only then is it.
function launch(kind, executablePath, viewport, chromiumArgs = []) {
  if (kind === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox', protocol: 'webDriverBiDi', executablePath, headless: true,
      defaultViewport: viewport, extraPrefsFirefox: {'media.autoplay.default': 0},
    });
  }
  const root = process.getuid && process.getuid() === 0;
  return puppeteer.launch({
    executablePath, headless: true, defaultViewport: viewport,
    args: [...(root ? ['--no-sandbox'] : []), '--autoplay-policy=no-user-gesture-required',
           ...chromiumArgs],
  });
}

// Runs a driver's main: any failure ends the process with its message, so the test fails.
function runDriver(main) {
  main().catch(error => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = {sleep, earlyInSecond, allPanesHave, steady, saveRun, cpuSeconds, launch,
                  runDriver};
