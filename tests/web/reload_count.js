'use strict';
// Counts how often the first reload after the page opens reaches the title: each time a fresh
// headless browser opens the page, waits for its title and reloads it once. A measurement by
// hand, not a test (reload_test.py is that):
//   NODE_PATH=build/web/tests/web/npm/node_modules node tests/web/reload_count.js \
//     chromium /usr/bin/chromium http://127.0.0.1:8000/klasse/alarme/ midrun 4
// The ways to reload: reload (F5), midrun (F5 two seconds after the start), hard
// (Ctrl+Shift+R, Chromium only), emulation (a change of the device emulation, Chromium only).

const shared = require('./browser');
const {TITLE_WAIT} = require('./facts');

const {sleep, allPanesHave} = shared;
const [kind, executable, url, how, times] = process.argv.slice(2);

async function titled(page) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    try {
      if (await page.evaluate(() => window.crossOriginIsolated) &&
          await page.evaluate(allPanesHave, TITLE_WAIT)) {
        return true;
      }
    } catch (error) {
      // the page went away while reloading
    }
    await sleep(100);
  }
  return false;
}

async function once() {
  const browser = await shared.launch(kind, executable, {width: 1280, height: 700});
  try {
    const page = await browser.newPage();
    await page.goto(url, {waitUntil: 'load'});
    if (!await titled(page)) throw new Error('the first load did not reach the title');
    if (how === 'midrun') {
      await page.focus('#panes');
      await page.keyboard.press(' ');
      await sleep(2000);
    }
    if (how === 'emulation') {
      await page.setViewport({width: 1280, height: 700, isMobile: true, hasTouch: true});
    } else {
      await page.reload({waitUntil: 'load', ignoreCache: how === 'hard'});
    }
    return await titled(page);
  } finally {
    await browser.close();
  }
}

shared.runDriver(async () => {
  let reached = 0;
  for (let n = 0; n < Number(times); n++) reached += await once() ? 1 : 0;
  console.log(`${kind} ${how}: ${reached} of ${times} first reloads reached the title`);
});
