'use strict';
// Drives the page's layout for layout_test.py: one, four and six panes (six from the test's
// own list of programs), live and opened from a saved four-pane run with a long count, at each
// screen size; then every kind of mark and target of the opened run clicked, tapped and opened
// by Enter at each size, and the targets measured.
//   node layout.js SESSION.json
// SESSION: browser, executable, out, fixture (a saved four-pane run), sizes, loads ([count,
// address] each) and extra (the names of the programs beyond the four).

const fs = require('fs');
const {TITLE_WAIT} = require('./facts');
const shared = require('./browser');

const {allPanesHave, steady} = shared;
const session = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

// Where each pane, its terminal and rows, and its timeline's drawing stand, and their fonts.
function measure() {
  const box = element => {
    const {left, top, right, bottom} = element.getBoundingClientRect();
    return {left, top, right, bottom};
  };
  return [...document.querySelectorAll('#panes .pane')].map(pane => {
    const style = getComputedStyle(pane);
    const inner = box(pane);
    inner.bottom -= parseFloat(style.borderBottomWidth) + parseFloat(style.paddingBottom);
    return {
      name: pane.querySelector('h2').textContent, pane: inner,
      screen: box(pane.querySelector('.screen')),
      rows: [...pane.querySelectorAll('.xterm-rows > div')].map(box),
      terminalFont: parseFloat(getComputedStyle(pane.querySelector('.xterm-rows')).fontSize),
      marks: box(pane.querySelector('.timeline .marks')),
      drawing: box(pane.querySelector('.timeline svg')),
      timelineFont: parseFloat(getComputedStyle(pane.querySelector('.timeline .marks')).fontSize),
      count: pane.querySelector('.timeline .garbled').textContent,
      countShown: pane.querySelector('.timeline .garbled').getBoundingClientRect().height,
    };
  });
}

// A run of `count` panes from the four-pane file: its threaded pane alone, all four, or four
// and two more programs of the test's own list.
function runOf(fixture, count, extra) {
  const run = JSON.parse(fixture);
  const threaded = run.panes.find(pane => pane.program === 'alarms_threaded');
  if (count === 1) return {...run, panes: [threaded]};
  const more = extra.map((program, index) => ({...run.panes[index % run.panes.length], program}));
  return {...run, panes: [...run.panes, ...more].slice(0, count)};
}

function drop(text) {
  const transfer = new DataTransfer();
  transfer.items.add(new File([text], 'lauf.json', {type: 'application/json'}));
  document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true,
                                                     cancelable: true}));
}

async function atSizes(page, what, into) {
  for (const [width, height] of session.sizes) {
    await page.setViewport({width, height, hasTouch: true});
    into.push({what, width, height, panes: await steady(page, measure)});
  }
}

async function layouts(page, result) {
  const fixture = fs.readFileSync(session.fixture, 'utf8');
  for (const [count, address] of session.loads) {
    await page.setViewport({width: 1024, height: 768, hasTouch: true});
    await page.goto(address, {waitUntil: 'load'});
    await page.waitForFunction(allPanesHave, {timeout: 30000}, TITLE_WAIT);
    await atSizes(page, `${count} live`, result.layouts);
    await page.evaluate(drop, JSON.stringify(runOf(fixture, Number(count), session.extra)));
    const opened = count => document.querySelectorAll('#panes .pane.recorded').length === count;
    await page.waitForFunction(opened, {timeout: 10000}, Number(count));
    await atSizes(page, `${count} opened`, result.layouts);
  }
}

// Each kind of target of the threaded pane, at a point of its own: the middle of a band, a
// bell, the rows between marks (a redraw's moment), the label of second 8 and left of second 0.
function targetsOf() {
  const pane = [...document.querySelectorAll('#panes .pane')]
      .find(pane => pane.querySelector('h2').textContent === 'alarms_threaded');
  const svg = pane.querySelector('.timeline svg');
  const origin = svg.getBoundingClientRect();
  // A target's place as the drawing sets it, in CSS px (the drawing has no scale of its own):
  // Firefox widens an element's bounding box by a pixel.
  const place = target => ['x', 'y', 'width', 'height'].map(key => target[key].baseVal.value);
  const sizes = {};
  for (const target of svg.querySelectorAll('.target')) {
    const kind = target.classList[1];
    const [, , width, height] = place(target);
    const least = sizes[kind] || {width: Infinity, height: Infinity, count: 0};
    sizes[kind] = {width: Math.min(least.width, width), height: Math.min(least.height, height),
                   count: least.count + 1};
  }
  const middle = element => {
    const box = element.getBoundingClientRect();
    return {x: box.left + box.width / 2, y: box.top + box.height / 2};
  };
  const moment = [...svg.querySelectorAll('.target.moment')].find(
      target => target.getBoundingClientRect().width >= 24);
  const points = {
    band: middle(svg.querySelector('.garble')), bell: middle(svg.querySelector('.bell')),
    tick: moment && middle(moment),
    second: middle(svg.querySelector('.axis[data-second="8"]')),
    first: {x: origin.left + 4, y: middle(svg.querySelector('.axis')).y},
  };
  // What the drawing's own targets cover, to tell that no two of them overlap.
  const boxes = [...svg.querySelectorAll('.target')].map(target => {
    const [x, y, width, height] = place(target);
    return [x, y, x + width, y + height];
  });
  const overlaps = boxes.filter((one, index) => boxes.slice(index + 1).some(
      other => one[0] < other[2] - 0.5 && other[0] < one[2] - 0.5 && one[1] < other[3] - 0.5 &&
               other[1] < one[3] - 0.5)).length;
  return {sizes, points, overlaps};
}

const viewTitle = () => {
  const view = document.querySelector('dialog.steps');
  return view && view.open ? view.querySelector('h2').textContent : null;
};

// A click, a tap and Enter on the point: the step view each opened, by its heading.
async function openEach(page, point) {
  const opened = {};
  await page.mouse.click(point.x, point.y);
  opened.click = await page.evaluate(viewTitle);
  await page.keyboard.press('Escape');
  // The view gives the focus back to the drawing, its mark chosen: Enter opens it again.
  await page.keyboard.press('Enter');
  opened.enter = await page.evaluate(viewTitle);
  await page.keyboard.press('Escape');
  await page.touchscreen.tap(point.x, point.y);
  opened.tap = await page.evaluate(viewTitle);
  await page.keyboard.press('Escape');
  return opened;
}

async function targets(page, result) {
  const fixture = fs.readFileSync(session.fixture, 'utf8');
  await page.evaluate(drop, JSON.stringify(runOf(fixture, 4, [])));
  for (const [width, height] of session.sizes) {
    await page.setViewport({width, height, hasTouch: true});
    await steady(page, measure);
    const found = await page.evaluate(targetsOf);
    const opened = {};
    for (const [kind, point] of Object.entries(found.points)) {
      if (!point) continue;
      await page.evaluate(y => window.scrollTo(0, window.scrollY + y - innerHeight / 2), point.y);
      const moved = await page.evaluate(targetsOf);
      opened[kind] = await openEach(page, moved.points[kind]);
    }
    result.targets.push({width, height, sizes: found.sizes, overlaps: found.overlaps, opened});
  }
}

async function main() {
  const result = {errors: [], layouts: [], targets: []};
  const browser = await shared.launch(session.browser, session.executable,
                                      {width: 1024, height: 768});
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => result.errors.push(String(error)));
    await layouts(page, result);
    await targets(page, result);
    result.errors.push(...await page.evaluate(() => window.alarmErrors));
  } finally {
    await browser.close();
    fs.writeFileSync(session.out, JSON.stringify(result));
  }
}

shared.runDriver(main);
