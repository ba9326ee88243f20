'use strict';
// Times visits of the alarm page on a plain static host for bench/web_bench.py: the first visit
// of a fresh browser, the second, one with files.json hanging, and a floor page beside them;
// then runs the programs once and measures the memory the browser's processes hold after.
//   node visits.js SITE chromium|firefox BROWSER_PATH RUNS OUT.json
// Each visit counts from the call that opens the address to the last pane's title reaching the
// page. The caller pins this process (the host too) to the processors of the setting; the
// browser inherits them.

const fs = require('fs');
const {TITLE_WAIT, CLOSING_WAIT} = require('./facts');
const os = require('os');
const path = require('path');
const shared = require('./browser');
const host = require('./host');

const {sleep, earlyInSecond, allPanesHave} = shared;
const [siteFolder, kind, browserPath, runsText, outPath] = process.argv.slice(2);
const PREFIX = '/klasse/alarme/';

// What a visit costs at least: xterm.js and four terminals of the page's size showing the
// title's text, in the same folder, from the same host.
const FLOOR = `<!doctype html><html lang="de"><head><meta charset="utf-8">
<link rel="stylesheet" href="xterm/xterm.css"><title>floor</title></head><body>
<script type="module">
import {Terminal} from './xterm/xterm.js';
let left = 4;
for (let n = 0; n < 4; n++) {
  const box = document.createElement('div');
  document.body.append(box);
  const term = new Terminal({cols: 62, rows: 7});
  term.open(box);
  term.write('\\r\\n       Programm zum mehrfachen Wecken\\r\\n\\r\\n       ${TITLE_WAIT}\\r\\n', () => {
    if (--left === 0) requestAnimationFrame(() => { window.floorShownAt = Date.now(); });
  });
}
</script></body></html>`;

// The site as a host holds it, with the floor page beside it.
function copySite() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'alarms-visits-'));
  fs.cpSync(siteFolder, folder, {recursive: true});
  fs.writeFileSync(path.join(folder, 'floor.html'), FLOOR);
  return folder;
}

// When the last pane's title reached the page, once every pane has it in an isolated page;
// polled, since the page may reload itself on the way.
async function titled(page) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    try {
      const at = await page.evaluate(title => {
        if (!window.crossOriginIsolated || !window.alarmPanes?.length) return null;
        const times = window.alarmPanes.map(entry => {
          let text = '';
          for (const [when, piece] of entry.log) {
            text += piece;
            if (text.includes(title)) return when;
          }
          return null;
        });
        return times.includes(null) ? null : Math.max(...times);
      }, TITLE_WAIT);
      if (at !== null) return at;
    } catch (error) {
      // the page went away while reloading
    }
    await sleep(10);
  }
  throw new Error('no title in every pane within 30 s');
}

async function visit(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(String(error)));
  const from = Date.now();
  page.goto(url).catch(() => null);
  const at = await titled(page);
  return {page, ms: at - from, errors};
}

// Whether the worker keeps a whole version of the site (its list is stored last).
async function kept(page) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    if (await page.evaluate(async () => Boolean(
        await caches.match(new URL('files.json', location.href).href)))) return true;
    await sleep(50);
  }
  return false;
}

async function floorVisit(browser, url) {
  const page = await browser.newPage();
  const from = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.floorShownAt, {timeout: 30000});
  const ms = await page.evaluate(() => window.floorShownAt) - from;
  await page.close();
  return ms;
}

// PSS of the browser and every process below it, in MB, by the kind of process.
function memory(rootPid) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(Number(pid), Number(text.slice(text.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (error) {
      // gone meanwhile
    }
  }
  const inTree = pid => pid === rootPid ||
                        (parents.has(pid) && pid > 1 && inTree(parents.get(pid)));
  const kinds = {};
  const counts = {};
  let own = 0;
  for (const pid of parents.keys()) {
    if (!inTree(pid)) continue;
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const field = name => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)[1]) / 1024;
      const pss = field('Pss');
      own += field('Private_Clean') + field('Private_Dirty');
      // Chromium rewrites its processes' command lines into one string.
      const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ').trim();
      const type = pid === rootPid ? 'browser' : /--type=([\w-]+)/.exec(line)?.[1] ??
                   (/-contentproc/.test(line) ? line.split(' ').pop() :
                                                path.basename(line.split(' ')[0]));
      kinds[type] = (kinds[type] ?? 0) + pss;
      counts[type] = (counts[type] ?? 0) + 1;
    } catch (error) {
      // gone meanwhile
    }
  }
  return {kinds, counts, own};
}

// What the page's own processes hold, as Chromium attributes it: the page, the programs'
// frames and their workers.
async function attributed(page) {
  return page.evaluate(async () => {
    if (!performance.measureUserAgentSpecificMemory) return null;
    const result = await performance.measureUserAgentSpecificMemory();
    const parts = {};
    for (const entry of result.breakdown) {
      for (const where of entry.attribution) {
        const name = where.scope === 'Window' ?
            (new URL(where.url).pathname.endsWith('program.html') ? 'program frames' : 'page') :
            where.scope === 'DedicatedWorker' ? 'workers' : where.scope;
        parts[name] = (parts[name] ?? 0) + entry.bytes / entry.attribution.length / 1048576;
      }
      if (!entry.attribution.length) {
        parts[entry.types.join(',') || 'shared'] =
            (parts[entry.types.join(',') || 'shared'] ?? 0) + entry.bytes / 1048576;
      }
    }
    return {total: result.bytes / 1048576, parts};
  });
}

async function wholeRun(page) {
  await page.focus('#panes');
  await earlyInSecond();
  await page.keyboard.press(' ');
  await page.waitForFunction(allPanesHave, {timeout: 60000, polling: 200},
                             CLOSING_WAIT);
  await page.keyboard.press('x');
  await page.waitForFunction(() => window.alarmPanes.every(entry => entry.exit !== null),
                             {timeout: 20000});
}

async function main() {
  const folder = copySite();
  const site = await host.start(folder, PREFIX);
  const result = {browser: kind, version: '', runs: [], errors: []};
  const chromiumArgs = ['--enable-blink-features=ForceEagerMeasureMemory'];
  try {
    for (let run = 0; run < Number(runsText); run++) {
      const entry = {};
      let browser = await shared.launch(kind, browserPath, {width: 1280, height: 900},
                                        chromiumArgs);
      try {
        result.version = await browser.version();
        entry.floorFirst = await floorVisit(browser, site.url + 'floor.html');
        entry.floorSecond = await floorVisit(browser, site.url + 'floor.html');
        // The browser's own share, with the floor page open as the page is after its run.
        const floor = await browser.newPage();
        await floor.goto(site.url + 'floor.html');
        await floor.waitForFunction(() => window.floorShownAt, {timeout: 30000});
        entry.floorMemory = memory(browser.process().pid);
      } finally {
        await browser.close();
      }
      browser = await shared.launch(kind, browserPath, {width: 1280, height: 900}, chromiumArgs);
      try {
        const first = await visit(browser, site.url);
        entry.first = first.ms;
        entry.panes = await first.page.evaluate(() => window.alarmPanes.length);
        if (!await kept(first.page)) throw new Error('the site was not kept after 30 s');
        await first.page.close();
        const second = await visit(browser, site.url);
        entry.second = second.ms;
        await second.page.close();
        site.hang = true;
        const hanging = await visit(browser, site.url);
        entry.hanging = hanging.ms;
        await wholeRun(hanging.page);
        entry.memory = memory(browser.process().pid);
        if (kind === 'chromium') entry.attributed = await attributed(hanging.page);
        site.hang = false;
        for (const seen of [first, second, hanging]) result.errors.push(...seen.errors);
        result.errors.push(...await hanging.page.evaluate(() => window.alarmErrors));
      } finally {
        site.hang = false;
        await browser.close();
      }
      result.runs.push(entry);
    }
  } finally {
    await site.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
  fs.writeFileSync(outPath, JSON.stringify(result));
  process.exit(0);
}

shared.runDriver(main);
