'use strict';
// Drives the step view for steps_test.py: one real run of the threaded program alone, then a
// screen of it stepped through with every control, the sizes of the step view and of the
// timelines, and what a screen reader heard; then every mark's screen of the example run and
// of the fixture, and pictures of four of the fixture's steps.
//   node steps.js SESSION.json
// SESSION: url, browser, executable, out, and shots (a folder for the step view's pictures).

const fs = require('fs');
const {TITLE_WAIT, CLOSING_WAIT} = require('./facts');
const path = require('path');
const shared = require('./browser');

const {earlyInSecond, allPanesHave, steady, saveRun} = shared;
const session = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const SIZES = [[1024, 768], [1366, 768], [1920, 1080]];
const READ = fs.readFileSync(path.join(__dirname, 'steps_read.js'), 'utf8');
const FIXTURE = fs.readFileSync(path.join(__dirname, 'steps_fixture.json'), 'utf8');

// Every mark's screen of the first pane, read as steps_read.js reads it.
const readMarks = page => page.evaluate(`(() => {${READ}\nreturn readMarks(0);})()`);

// The four steps of the fixture the pictures show: the clear that ends a line half drawn, with
// its reason; a thread going on with its redraw at column 0 after another thread's CR; the
// reason of that screen; the bell.
const SHOTS = [['zeile-halb', '.garble', 0, 'Vermischt'],
               ['spalte-1', '.garble', 1, 'Spalte 1, wohin'],
               ['grund', '.garble', 1, 'Vermischt'],
               ['klingelzeichen', '.bell', 0, 'Klingelzeichen']];

function showStep(selector, index, words) {
  document.querySelectorAll(`.timeline ${selector}`)[index]
      .dispatchEvent(new MouseEvent('click', {bubbles: true}));
  const view = document.querySelector('dialog.steps');
  for (let n = 0; n < 100 && !view.querySelector('.caption').dataset.text.includes(words); n++) {
    view.querySelector('[data-go="next"]').click();
  }
  return view.querySelector('.caption').dataset.text;
}

// The example run and the fixture, opened as a class opens them, every mark's screen read; the
// fixture's four steps measured and pictured at 1024x768 and 1920x1080.
async function recorded(page, result) {
  await page.click('header .runs .example');
  await page.waitForFunction(() => window.alarmPanes.length === 1 &&
                                   window.alarmPanes[0].recorded &&
                                   document.querySelector('.timeline .garble'), {timeout: 20000});
  await steady(page, () => document.querySelectorAll('.timeline .garble').length);
  result.example = await readMarks(page);
  const dropped = await drop(page, FIXTURE, 'steps_fixture.json');
  if (dropped.message) throw new Error(`the fixture was refused: ${dropped.message}`);
  await steady(page, () => document.querySelectorAll('.timeline .garble').length);
  result.fixture = await readMarks(page);
  result.shots = [];
  for (const [width, height] of [[1024, 768], [1920, 1080]]) {
    await page.setViewport({width, height});
    for (const [number, [name, selector, index, words]] of SHOTS.entries()) {
      const caption = await page.evaluate(showStep, selector, index, words);
      const shot = {name, caption, ...await steady(page, measure)};
      if (session.shots) {
        shot.path = `${session.shots}/steps-${width}x${height}-${number + 1}-${name}.png`;
        await page.screenshot({path: shot.path});
      }
      result.shots.push(shot);
      await page.click('dialog.steps .close');
    }
  }
  await page.setViewport({width: 1024, height: 768});
}

// What the step view shows now.
function readView() {
  const view = document.querySelector('dialog.steps');
  if (!view || !view.open) return {open: false};
  const screen = view.querySelector('.screen');
  return {open: true, title: view.querySelector('h2').textContent,
          caption: view.querySelector('.caption').dataset.text,
          spoken: view.querySelector('.caption').textContent, text: screen.textContent,
          upto: Number(screen.dataset.upto), cleared: screen.dataset.cleared === 'true',
          newest: screen.querySelectorAll('.newest').length,
          threads: [...screen.querySelectorAll('span')].map(span => span.title),
          play: view.querySelector('.play').textContent,
          focusInside: view.contains(document.activeElement)};
}

// The step view's text and where it stands, and the timelines' text, at this size.
function measure() {
  const view = document.querySelector('dialog.steps');
  const font = element => parseFloat(getComputedStyle(element).fontSize);
  const result = {width: innerWidth, height: innerHeight};
  if (view && view.open) {
    const screen = view.querySelector('.screen');
    const box = view.getBoundingClientRect();
    result.steps = {font: font(screen), caption: font(view.querySelector('.caption')),
                    cut: screen.scrollWidth > screen.clientWidth + 1 ||
                         screen.scrollHeight > screen.clientHeight + 1,
                    inside: box.left >= 0 && box.top >= 0 && box.right <= innerWidth + 0.5 &&
                            box.bottom <= innerHeight + 0.5};
  }
  result.timelines = [...document.querySelectorAll('.timeline')].map(timeline => {
    const svg = timeline.querySelector('svg');
    const grid = [...svg.querySelectorAll('line.grid')].map(line => line.x1.baseVal.value);
    const marks = timeline.querySelector('.marks').getBoundingClientRect();
    const pane = timeline.closest('.pane');
    const shown = (pane || timeline).getBoundingClientRect();
    const svgBox = svg.getBoundingClientRect();
    return {enlarged: timeline.classList.contains('enlarged'),
            fonts: [...svg.querySelectorAll('text.row, text.axis')].map(font),
            second: grid[1] - grid[0], svgWidth: svgBox.width, marksWidth: marks.width,
            paneWidth: shown.width, cut: svgBox.bottom > shown.bottom + 0.5};
  });
  return result;
}

// Counts the text that reaches the page's live regions, which a screen reader would read out.
function watchLiveRegions() {
  window.liveText = [];
  new MutationObserver(records => {
    for (const record of records) {
      const target = record.target.nodeType === Node.ELEMENT_NODE ? record.target :
                                                                    record.target.parentElement;
      const region = target && target.closest('[aria-live]:not([aria-live="off"])');
      if (!region) continue;
      window.liveText.push([region.className, record.type === 'characterData' ?
                            record.target.data :
                            [...record.addedNodes].map(node => node.textContent).join('')]);
    }
  }).observe(document.body, {subtree: true, childList: true, characterData: true});
}

// Opens the step view from the timeline: the first garbled screen's band whose screen holds
// more than its clear, or else a moment of the drawing 6 s into the run.
async function openFromTimeline(page) {
  for (const band of await page.$$('.timeline .garble')) {
    const box = await band.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const {open, caption} = await page.evaluate(readView);
    if (open && !/ von 1:/.test(caption)) return 'band';
    if (open) await page.click('dialog.steps .close');
  }
  const {x, y} = await page.evaluate(() => {
    const lines = [...document.querySelectorAll('.timeline line.grid')];
    const box = lines[6].getBoundingClientRect();
    return {x: box.left + 2, y: box.top + box.height / 2};
  });
  await page.mouse.click(x, y);
  return 'axis';
}

// Every step forward, by button, arrow key and a tap on the screen's right half in turn; then
// back, to the end, to the start, and played at twenty prints a second.
async function stepThrough(page, result) {
  const view = () => page.evaluate(readView);
  result.steps = [await view()];
  const ways = [() => page.click('dialog.steps [data-go="next"]'),
                () => page.keyboard.press('ArrowRight'),
                async () => {
                  const box = await (await page.$('dialog.steps .screen')).boundingBox();
                  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
                }];
  const total = Number(/von (\d+)/.exec(result.steps[0].caption)[1]);
  for (let n = 1; n < total; n++) {
    await ways[n % ways.length]();
    result.steps.push(await view());
  }
  await ways[0]();
  result.pastEnd = await view();
  await page.click('dialog.steps [data-go="back"]');
  result.back = await view();
  await page.keyboard.press('ArrowLeft');
  result.backKey = await view();
  await page.click('dialog.steps [data-go="last"]');
  result.last = await view();
  await page.click('dialog.steps [data-go="first"]');
  result.first = await view();
  await page.evaluate(() => document.querySelector('dialog.steps .tempo').select());
  await page.keyboard.type('20');
  await page.keyboard.press('Tab');
  await page.click('dialog.steps .play');
  result.playing = await view();
  await page.waitForFunction(() => document.querySelector('dialog.steps .play').textContent ===
                                   'Abspielen', {timeout: 20000});
  result.played = await view();
}

// What a pane shows of its run: its timeline's marks, its count, and every step of the screen
// of each mark, opened from the keyboard.
function readRun() {
  const marks = document.querySelector('.timeline .marks');
  const view = () => document.querySelector('dialog.steps');
  const press = key => marks.dispatchEvent(new KeyboardEvent('keydown', {key, bubbles: true}));
  const options = [...marks.querySelectorAll('[role="option"]')];
  const steps = [];
  for (let mark = 0; mark < options.length; mark++) {
    press(mark === 0 ? 'Home' : 'ArrowRight');
    press('Enter');
    for (let n = 0; n < 500; n++) {
      const caption = view().querySelector('.caption').textContent;
      steps.push([caption, view().querySelector('.screen').textContent]);
      const [, step, of] = /Schritt (\d+) von (\d+)/.exec(caption);
      if (step === of) break;
      view().querySelector('[data-go="next"]').click();
    }
    view().querySelector('.close').click();
  }
  return {
    marks: options.map(option => option.getAttribute('aria-label')),
    count: document.querySelector('.timeline .garbled').textContent, steps,
    panes: [...document.querySelectorAll('.pane')].map(pane => [
      pane.querySelector('h2').textContent, pane.querySelector('.state').textContent]),
  };
}

// A file dropped on the page, as a file manager drops it; what the page then says and shows.
async function drop(page, text, name = 'lauf.json') {
  return page.evaluate(async (text, name) => {
    const message = document.getElementById('run-message');
    message.hidden = true;
    const before = document.querySelector('#panes').innerHTML;
    const files = new DataTransfer();
    files.items.add(new File([text], name, {type: 'application/json'}));
    document.querySelector('#panes').dispatchEvent(new DragEvent('drop', {
      dataTransfer: files, bubbles: true, cancelable: true}));
    for (let n = 0; n < 100 && message.hidden &&
                    document.querySelector('#panes').innerHTML === before; n++) {
      await new Promise(resolve => setTimeout(resolve, 20));
    }
    return {message: message.hidden ? null : message.textContent,
            role: message.getAttribute('role'),
            unchanged: document.querySelector('#panes').innerHTML === before,
            panes: [...document.querySelectorAll('.pane h2')].map(title => title.textContent),
            images: document.querySelectorAll('#panes img, header img').length,
            hacked: window.hacked === true};
  }, text, name);
}

// Save, open again, and the files the page must refuse, each leaving the page as it was.
async function saveAndOpen(page, result) {
  result.live = await page.evaluate(readRun);
  const saved = await saveRun(page);
  result.saved = JSON.parse(saved);
  const run = result.saved;
  const refused = {
    malformed: saved.slice(0, saved.length / 2),
    empty: '',
    newer: JSON.stringify({...run, version: run.version + 1}),
    large: saved.padEnd(9 * 1024 * 1024, ' '),
    notRun: JSON.stringify({format: 'something else'}),
    control: JSON.stringify({...run, panes: [{...run.panes[0], prints: [
      {...run.panes[0].prints[0], text: '\x1b]0;title\x07'}]}]}),
  };
  result.refused = {};
  for (const [kind, text] of Object.entries(refused)) {
    result.refused[kind] = await drop(page, text);
  }
  result.openedRun = await drop(page, saved);
  result.recorded = await page.evaluate(readRun);
  // Its texts are text: a name made of markup is shown as it is written.
  const markup = '<img src=x onerror="window.hacked=true">';
  result.markup = await drop(page, JSON.stringify({...run, browser: markup, panes: [
    {...run.panes[0], program: markup}]}));
  result.markupState = await page.evaluate(() => document.querySelector('.pane .state')
                                                     .textContent);
}

async function main() {
  const result = {errors: []};
  const browser = await shared.launch(session.browser, session.executable,
                                      {width: 1024, height: 768});
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    await page.goto(session.url + '?programs=threaded', {waitUntil: 'load'});
    await page.waitForFunction(allPanesHave, {timeout: 30000}, TITLE_WAIT);
    await earlyInSecond();
    await page.keyboard.press(' ');
    await page.waitForFunction(allPanesHave, {timeout: 40000}, CLOSING_WAIT);
    // The timeline draws once the prints pause.
    await page.waitForFunction(() => document.querySelectorAll('.timeline .bell').length === 5,
                               {timeout: 30000});
    await page.evaluate(watchLiveRegions);
    result.opened = await openFromTimeline(page);
    await stepThrough(page, result);
    for (const [width, height] of SIZES) {
      await page.setViewport({width, height});
      result[`view${width}`] = await steady(page, measure);
      if (session.shots && width !== 1366) {
        await page.screenshot({path: `${session.shots}/step-view-${width}x${height}.png`});
      }
    }
    await page.setViewport({width: 1024, height: 768});
    // Nothing of this reached the program, still at its closing screen; Escape closes the view
    // and gives the focus back to the timeline.
    await page.keyboard.press('x');
    await page.keyboard.press('Escape');
    result.closed = await page.evaluate(readView);
    Object.assign(result.closed, await page.evaluate(() => ({
      focus: document.activeElement.className, exit: window.alarmPanes[0].exit})));
    await page.focus('.timeline .marks');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    result.reopened = (await page.evaluate(readView)).open;
    await page.click('dialog.steps .close');
    result.closedByButton = !(await page.evaluate(readView)).open;
    result.exitAfter = await page.evaluate(() => window.alarmPanes[0].exit);
    result.heard = await page.evaluate(() => window.liveText);
    result.log = await page.evaluate(() => window.alarmPanes[0].log);
    await saveAndOpen(page, result);
    await recorded(page, result);

    // The timelines in their panes and enlarged, at each size.
    await page.goto(session.url, {waitUntil: 'load'});
    await page.waitForFunction(allPanesHave, {timeout: 30000}, TITLE_WAIT);
    result.timelines = [];
    for (const [width, height] of SIZES) {
      await page.setViewport({width, height});
      const inPanes = await steady(page, measure);
      await page.click('.pane:last-child .timeline .enlarge');
      const enlarged = await steady(page, measure);
      enlarged.label = await page.evaluate(() => document.querySelector('.enlarged .enlarge')
                                                     .textContent);
      await page.click('.timeline.enlarged .enlarge');
      enlarged.back = await steady(page, () => document.querySelectorAll('.pane .timeline')
                                                  .length);
      result.timelines.push({inPanes, enlarged});
    }
    result.errors.push(...await page.evaluate(() => window.alarmErrors));
  } finally {
    await browser.close();
    fs.writeFileSync(session.out, JSON.stringify(result));
  }
}

shared.runDriver(main);
