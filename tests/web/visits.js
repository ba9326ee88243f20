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
const shared = require('./browser');
const {memory} = require('./memory');
const visitSite = require('./visit_site');
const {siteKept, titleReachedAt} = require('./visit_page');

const {sleep, earlyInSecond, allPanesHave} = shared;
const [siteFolder, kind, browserPath, runsText, outPath] = process.argv.slice(2);

// When the last pane's title reached the page; polled, since the page may reload itself on
// the way.
async function titled(page) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    try {
      const at = await page.evaluate(titleReachedAt, TITLE_WAIT);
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

async function kept(page) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    if (await page.evaluate(siteKept)) return true;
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
  const site = await visitSite.start(siteFolder);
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
  }
  fs.writeFileSync(outPath, JSON.stringify(result));
  process.exit(0);
}

shared.runDriver(main);
