'use strict';
// A kept site starts from what the service worker keeps, whatever the network does: after a
// first visit of a plain static host, a visit with the host holding files.json unanswered must
// reach the title in every pane, isolated, while the host still holds that request, so that
// nothing of the visit waited for it. Prints "ok ..." with the visit's time, or "FAIL ...".
//   node offline.js SITE chromium|firefox BROWSER_PATH

const shared = require('./browser');
const {TITLE_WAIT} = require('./facts');
const host = require('./host');

const {sleep} = shared;
const [siteFolder, kind, browserPath] = process.argv.slice(2);

async function titled(page) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    try {
      if (await page.evaluate(
          title => window.crossOriginIsolated && window.alarmPanes.length > 0 &&
                   window.alarmPanes.every(entry => entry.log.map(item => item[1]).join('')
                                                        .includes(title)), TITLE_WAIT)) return true;
    } catch (error) {
      // the page went away while reloading
    }
    await sleep(20);
  }
  return false;
}

async function main() {
  const site = await host.start(siteFolder, '/klasse/alarme/');
  const browser = await shared.launch(kind, browserPath, {width: 1280, height: 900});
  const errors = [];
  let verdict = null;
  try {
    const first = await browser.newPage();
    first.on('pageerror', error => errors.push(String(error)));
    await first.goto(site.url);
    if (!await titled(first)) throw new Error('the first visit reached no title in every pane');
    await first.waitForFunction(async () => Boolean(
        await caches.match(new URL('files.json', location.href).href)),
                                {timeout: 20000, polling: 100});
    errors.push(...await first.evaluate(() => window.alarmErrors));
    await first.close();

    site.hang = true;
    const asked = site.requests.length;
    const page = await browser.newPage();
    page.on('pageerror', error => errors.push(String(error)));
    const from = Date.now();
    page.goto(site.url).catch(() => null);
    if (!await titled(page)) throw new Error('the visit with files.json hanging reached no title');
    const ms = Date.now() - from;
    const listAsked = site.requests.slice(asked).filter(path => path.endsWith('/files.json'));
    errors.push(...await page.evaluate(() => window.alarmErrors));
    if (!listAsked.length) {
      verdict = 'FAIL the visit never asked the host for files.json';
    } else if (!site.held.length) {
      verdict = 'FAIL the title came only after the request for files.json had ended';
    } else if (errors.length) {
      verdict = 'FAIL errors in the page: ' + errors.join('; ');
    } else {
      verdict = `ok ${kind}: the kept site reached its title in ${ms} ms with files.json ` +
                'still unanswered';
    }
  } catch (error) {
    verdict = `FAIL ${kind}: ${error.message}`;
  } finally {
    await browser.close();
    await site.close();
  }
  console.log(verdict);
  process.exit(verdict.startsWith('ok') ? 0 : 1);
}

shared.runDriver(main);
