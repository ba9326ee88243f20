'use strict';
// Records a real run of one program on the page, as the page itself saves it ("Lauf speichern"),
// for tools/record_run.py: runs it until a run leaves at least SEEN garbled screens on view.
//   node record.js URL PROGRAM BROWSER_PATH SEEN TRIES OUT.json

const fs = require('fs');
const {TITLE_WAIT, CLOSING_WAIT} = require('./facts');
const shared = require('./browser');

const [url, program, browserPath, seen, tries, outPath] = process.argv.slice(2);
const {earlyInSecond, allPanesHave} = shared;

async function main() {
  const browser = await shared.launch('chromium', browserPath, {width: 1024, height: 768});
  try {
    const page = await browser.newPage();
    await page.goto(`${url}?programs=${program.replace(/^alarms_/, '')}`, {waitUntil: 'load'});
    for (let run = 1; run <= Number(tries); run++) {
      if (run > 1) await page.click('#restart');
      await page.waitForFunction(allPanesHave, {timeout: 30000}, TITLE_WAIT);
      await page.focus('#panes');
      await earlyInSecond();
      await page.keyboard.press(' ');
      await page.waitForFunction(allPanesHave, {timeout: 40000}, CLOSING_WAIT);
      const entry = await page.evaluate(() => window.alarmPanes[0]);
      process.stderr.write(`run ${run}: ${entry.garbled} garbled screens, ` +
                           `${entry.garbledSeen} of them on view\n`);
      if (entry.garbledSeen < Number(seen)) continue;
      fs.writeFileSync(outPath, await shared.saveRun(page));
      return;
    }
    throw new Error(`no run of ${tries} left ${seen} garbled screens on view`);
  } finally {
    await browser.close();
  }
}

shared.runDriver(main);
