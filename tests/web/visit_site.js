'use strict';
// The site as a plain static host holds it for the visits of the benchmark, with its floor page
// beside it: what a visit costs at least, xterm.js and four terminals of the page's size showing
// the title's text, in the same folder, from the same host. visits.js requires it; a driver in
// another language runs it:
//   node visit_site.js SITE    prints {"url": ...} on a line, then reads lines from its input:
//                              "hang" holds every request for files.json unanswered, "answer"
//                              answers them again, each said done by {"hang": true|false} on
//                              a line; the end of its input stops the host.

const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const {TITLE_WAIT} = require('./facts');
const host = require('./host');

const PREFIX = '/klasse/alarme/';

// The floor page sets window.floorShownAt (Date.now()) on the frame after its last terminal
// has drawn the title.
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

// A copy of the site with floor.html beside it, on host.js under PREFIX; its close removes the
// copy too.
async function start(siteFolder) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'alarms-visits-'));
  fs.cpSync(siteFolder, folder, {recursive: true});
  fs.writeFileSync(path.join(folder, 'floor.html'), FLOOR);
  const site = await host.start(folder, PREFIX);
  const close = site.close;
  site.close = async () => {
    await close();
    fs.rmSync(folder, {recursive: true, force: true});
  };
  return site;
}

async function main() {
  const site = await start(process.argv[2]);
  process.stdout.write(JSON.stringify({url: site.url}) + '\n');
  const lines = readline.createInterface({input: process.stdin});
  lines.on('line', line => {
    if (line === 'hang' || line === 'answer') site.hang = line === 'hang';
    else process.stderr.write(`visit_site.js: no command ${JSON.stringify(line)}\n`);
    process.stdout.write(JSON.stringify({hang: site.hang}) + '\n');
  });
  lines.on('close', async () => {
    await site.close();
    process.exit(0);
  });
}

if (require.main === module) main();

module.exports = {PREFIX, start};
