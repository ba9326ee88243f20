// What happened in one pane, not only what its screen showed for an instant: every redraw, bell
// and garbled screen of a run on a timeline under the terminal, and the count of garbled
// screens. It draws what the run's analysis holds; drawing waits for the prints to pause, so a
// burst of prints costs the page one update, after the burst.
import {number, plural} from './format.js';
import {SCREEN} from './screen.js';
import {colourOf, GARBLE} from './threads.js';
import {openSteps} from './steps.js';
import {targets} from './targets.js';

const SVG = 'http://www.w3.org/2000/svg';
// The drawing: seconds 0 to 17 across, one row per alarm, laid out in the pane's own pixels
// at the font its CSS gives.
const SPAN = 17;
// The geometry in units of the font: the row labels' column, a row, the axis under the rows.
const LABEL_EM = 7.6, ROW_EM = 1.15, TOP_EM = 0.3, AXIS_EM = 1.2, RIGHT_EM = 0.8, FOOT_EM = 0.2;
// A band's least width, in px.
const BAND_PX = 3;
// The least size of a target a finger or a pointer opens, in CSS px (the accessibility
// guidelines' minimum target size).
export const TARGET = 24;
// How long the prints must pause before the drawing follows them, and how long it waits at
// most, in ms.
const QUIET_MS = 80;
const DRAW_WAIT_MS = 400;

// The drawing's height at a font of em px, and the largest font whose drawing fits a height.
const heightEm = () => TOP_EM + ROW_EM * SCREEN.wakeTimes.length + AXIS_EM + FOOT_EM;
export function drawingHeight(em) { return heightEm() * em; }
export function fontFor(height) { return height / heightEm(); }

function element(name, attributes, parent) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (parent) parent.append(node);
  return node;
}

// Where a time and an alarm's row stand in a drawing laid out at the font size `em` across
// `width` pixels.
function geometry(width, em) {
  const left = LABEL_EM * em, right = Math.max(left + 10 * em, width - RIGHT_EM * em);
  const top = TOP_EM * em, row = ROW_EM * em;
  const bottom = top + row * SCREEN.wakeTimes.length;
  return {em, width, left, right, top, row, bottom, height: drawingHeight(em),
          seconds: x => (x - left) / (right - left) * SPAN,
          x: seconds => left + (right - left) * Math.min(Math.max(seconds, -0.5), SPAN) / SPAN,
          y: idx => top + row * idx + row / 2};
}

function axes(group, g) {
  group.replaceChildren();
  for (let second = 0; second <= SPAN; second++) {
    element('line', {x1: g.x(second), x2: g.x(second), y1: g.top, y2: g.bottom, class: 'grid'},
            group);
    if (second % 2 === 0) {
      element('text', {x: g.x(second), y: g.bottom + 1.05 * g.em, class: 'axis',
                       'data-second': second}, group).textContent = second;
    }
  }
  for (const [idx, wake] of SCREEN.wakeTimes.entries()) {
    element('text', {x: g.left - 0.4 * g.em, y: g.y(idx) + 0.35 * g.em, class: 'row'}, group)
        .textContent = `Alarm ${idx} (${wake} s)`;
  }
  // The unit stands under the row labels, so that the axis takes one line of the font.
  element('text', {x: g.left - 0.9 * g.em, y: g.bottom + 1.05 * g.em, class: 'row'}, group)
      .textContent = 'Sekunden';
}

// Where a mark stands, at the geometry the drawing has now.
function place(item, g, origin) {
  const {node} = item;
  const at = g.x((item.at - origin) / 1000);
  const set = attributes => {
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  };
  if (item.kind === 'redraw') {
    const half = 0.45 * g.em;
    set({x1: at, x2: at, y1: g.y(item.idx) - half, y2: g.y(item.idx) + half});
  } else if (item.kind === 'bell') {
    set({x: at, y: g.y(item.idx) + 0.45 * g.em});
  } else {
    const until = g.x((item.until - origin) / 1000);
    set({x: at - BAND_PX / 2, y: g.top - 3, width: Math.max(BAND_PX, until - at + BAND_PX / 2),
         height: g.bottom - g.top + 6});
  }
}

// What the count counts, in its tooltip under the count itself.
const COUNTED = 'Bildschirme von einem Löschen des Bildschirms bis zum nächsten, auf denen nicht ' +
                'genau eine ganze Statuszeile stand, sondern Teile mehrerer Zeilen, eine halbe ' +
                'Zeile oder gar nichts';

// How long a garbled screen stayed, or that no frame of the page ever showed it.
const howLong = screen => (screen.seen ?
    `${number(Math.round(screen.until - screen.at))} ms zu sehen` :
    'überschrieben, bevor der Browser ihn zeichnete');
const seconds = (at, origin) => number((at - origin) / 1000, 1);

// Of a target's marks, the one nearest a time (a band's whole span counts); of marks as near
// (within a band's least width, `near` ms), the one of the fullest screen, which shows more
// than a clear.
const nearest = (items, at, near) => items.reduce((best, item) => {
  const distance = item => Math.round(Math.max(0, item.at - at, at - (item.until ?? item.at)) /
                                      near);
  const [mine, theirs] = [distance(item), distance(best)];
  return mine < theirs || (mine === theirs && item.screen.steps.length > best.screen.steps.length) ?
      item : best;
});

const nearestInTime = (items, at) => items.reduce(
    (best, item) => (Math.abs(item.at - at) < Math.abs(best.at - at) ? item : best));

// The one timeline enlarged, if any.
let enlarged = null;
let timelines = 0;

// One pane's timeline, under its terminal. show() gives it a program's run, update() tells it
// that the run has grown. The drawing is one tab stop: the arrow keys walk its bells and
// garbled screens, each with a name for screen readers, and Enter opens the step view at the
// screen of the mark; a click on a mark or anywhere on the drawing opens it at the screen of
// that moment.
export class Timeline {
  constructor(container, name) {
    this.container = container;
    this.name = name;
    this.prefix = `timeline-${++timelines}`;
    this.build();
    this.part = null;
    this.g = null;
    this.drawTimer = null;
    this.drawAt = null;
    this.lastAt = 0;
    this.marks.addEventListener('keydown', event => this.onKey(event));
    this.svg.addEventListener('click', event => this.onClick(event));
    // On the next frame: laying out changes the box's height, which would notify it again.
    new ResizeObserver(() => requestAnimationFrame(() => this.layout())).observe(this.marks);
  }

  build() {
    const box = this.box = document.createElement('div');
    box.className = 'timeline';
    const count = this.count = document.createElement('p');
    count.className = 'garbled';
    const marks = this.marks = document.createElement('div');
    marks.className = 'marks';
    marks.tabIndex = 0;
    marks.setAttribute('role', 'listbox');
    this.svg = element('svg', {role: 'none', width: 1, height: 1}, marks);
    // In a pane the drawing gets what the terminal leaves; enlarged, it lies across the window
    // at the font of the page's text, and goes back to its pane when made small again.
    const enlarge = this.enlarge = document.createElement('button');
    enlarge.type = 'button';
    enlarge.className = 'enlarge';
    enlarge.textContent = 'Zeitleiste vergrößern';
    enlarge.setAttribute('aria-pressed', 'false');
    const top = this.top = document.createElement('div');
    top.className = 'top';
    top.append(count, enlarge);
    box.append(top, marks);
    this.container.append(box);
    enlarge.addEventListener('click', () => this.setEnlarged(!box.classList.contains('enlarged')));
  }

  // A program's run, drawn from its start; the marks it already has are drawn at once.
  show(part) {
    this.part = part;
    this.drawn = [];
    this.walk = [];
    this.active = -1;
    this.hits = [];
    this.marks.removeAttribute('aria-activedescendant');
    this.svg.replaceChildren();
    // The garbled screens above the ticks, to be found by the pointer; the bells on top.
    this.layer = {axes: element('g', {}, this.svg), ticks: element('g', {}, this.svg),
                  garbles: element('g', {}, this.svg), bells: element('g', {}, this.svg),
                  targets: element('g', {class: 'targets'}, this.svg)};
    this.hits = [];
    this.g = null;
    this.layout();
    this.draw();
  }

  get analysis() { return this.part.analysis; }

  showCount() {
    const {garbled, seen, stretches, redraws, bells} = this.analysis;
    const hidden = garbled - seen;
    const detail = `: ${number(seen)} davon im Terminal zu sehen, ${number(hidden)} ` +
                   `überschrieben, bevor der Browser ${hidden === 1 ? 'ihn' : 'sie'} zeichnete`;
    // Before its first redraw a run has counted nothing yet.
    const text = stretches ? `${number(garbled)} von ${plural(stretches, 'Bildschirm',
                                                              'Bildschirmen')} ` +
                             `vermischt${garbled ? detail : ''}` : 'noch keine Neuzeichnung';
    const label = `Zeitleiste: ${plural(redraws, 'Neuzeichnung', 'Neuzeichnungen')}, ` +
                  `${plural(bells, 'Glocke', 'Glocken')}, ` +
                  `${plural(garbled, 'vermischter Bildschirm', 'vermischte Bildschirme')}. ` +
                  'Pfeiltasten gehen Sekunden, Glocken, vermischte Bildschirme und ' +
                  'Neuzeichnungen durch, die Eingabetaste öffnet die Schrittansicht';
    // Written only when changed: most frames of a run change neither.
    if (this.count.textContent !== text) {
      this.count.textContent = text;
      this.count.title = `${text}.\n${COUNTED}`;
    }
    if (this.marks.getAttribute('aria-label') !== label) {
      this.marks.setAttribute('aria-label', label);
    }
  }

  // The marks the arrow keys walk, in the order of time: the seconds of the axis, bells,
  // garbled screens and redraws.
  rewalk() {
    const {origin} = this.analysis;
    const before = this.walk[this.active];
    const seconds = [...this.layer.axes.querySelectorAll('[data-second]')].map(node => ({
      node, at: origin + Number(node.dataset.second) * 1000, second: Number(node.dataset.second),
      label: `Sekunde ${node.dataset.second}`}));
    this.walk = [...seconds, ...this.drawn].sort((one, other) => one.at - other.at);
    this.walk.forEach((item, index) => this.option(item, index));
    this.active = before ? this.walk.findIndex(item => item.at === before.at &&
                                                      item.kind === before.kind) : -1;
    if (this.active >= 0) this.choose(this.active);
  }

  option(item, index) {
    const {node} = item;
    node.id = `${this.prefix}-${index}`;
    node.setAttribute('role', 'option');
    if (item.label && node.getAttribute('aria-label') !== item.label) {
      node.setAttribute('aria-label', item.label);
      // The tooltip of a mark; a second's label says what it names itself.
      if (item.second === undefined) element('title', {}, node).textContent = item.label;
    }
  }

  choose(index) {
    const {walk} = this;
    if (!walk.length) return;
    for (const node of this.svg.querySelectorAll('.active')) node.classList.remove('active');
    this.active = Math.max(0, Math.min(walk.length - 1, index));
    walk[this.active].node.classList.add('active');
    this.marks.setAttribute('aria-activedescendant', walk[this.active].node.id);
  }

  // What a mark of the walk opens: its screen, or for a second that second's screen.
  openItem(item) {
    this.openScreen(item.screen || this.secondsScreen(item.second));
  }

  // A second's screen: the screen of its first redraw, or else the last screen begun by then.
  secondsScreen(second) {
    const at = this.analysis.origin + second * 1000;
    const redraw = this.drawn.find(item => item.kind === 'redraw' && item.at >= at);
    return redraw ? redraw.screen : this.analysis.screenAt(at);
  }

  openScreen(screen) {
    const {origin, screens} = this.analysis;
    const index = typeof screen === 'number' ? screen : screens.indexOf(screen);
    if (index < 0 || origin === null || !screens[index].steps.length) return;
    openSteps({name: this.name, screens, index, origin, from: this.marks});
  }

  onKey(event) {
    const moves = {ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1};
    if (event.key in moves) {
      this.choose(this.active < 0 ? 0 : this.active + moves[event.key]);
    } else if (event.key === 'Home' || event.key === 'End') {
      this.choose(event.key === 'Home' ? 0 : this.walk.length - 1);
    } else if (event.key === 'Enter' || event.key === ' ') {
      if (this.active >= 0) this.openItem(this.walk[this.active]);
    } else {
      return;
    }
    event.preventDefault();
  }

  // A target opens its mark's screen, the screen of its moment, or its second's first.
  onClick(event) {
    const {g} = this;
    if (!g || this.analysis.origin === null) return;
    // A mark itself, where a script clicks it: its own screen.
    const mark = this.drawn.find(item => item.node === event.target);
    const hit = mark ? {kind: 'mark', items: [mark]} : this.hits[Number(event.target.dataset.hit)];
    if (!hit) return;
    const {origin} = this.analysis;
    const at = g.seconds(event.clientX - this.svg.getBoundingClientRect().left);
    if (hit.kind === 'mark') {
      const item = nearest(hit.items, origin + at * 1000, BAND_PX * g.seconds(1 + g.left) * 1000);
      this.choose(this.walk.indexOf(item));
      this.openScreen(item.screen);
    } else if (hit.kind === 'second') {
      this.choose(this.walk.findIndex(item => item.second === hit.second));
      this.openScreen(this.secondsScreen(hit.second));
    } else {
      const index = hit.kind === 'first' || at < 0 ? 0 : this.analysis.screenAt(origin + at * 1000);
      // The mark nearest the moment becomes the chosen one, which Enter opens again.
      this.choose(this.walk.indexOf(nearestInTime(this.walk, origin + at * 1000)));
      this.openScreen(index);
    }
  }

  // The targets anew, for the marks and the size the drawing has now.
  retarget() {
    const {g} = this;
    const {origin} = this.analysis;
    const group = this.layer.targets;
    group.replaceChildren();
    if (!g || origin === null) return;
    const relative = this.drawn.map(item => ({...item, at: item.at - origin,
                                             until: item.until && item.until - origin, item}));
    this.hits = targets(relative, g, TARGET).map(hit => (hit.items ?
        {...hit, items: hit.items.map(item => item.item)} : hit));
    this.hits.forEach((hit, index) => element('rect', {
      x: hit.x0, y: hit.y0, width: hit.x1 - hit.x0, height: hit.y1 - hit.y0,
      class: `target ${hit.kind}`, 'data-hit': index}, group));
  }

  // The drawing follows its box: at the font and width it has now, every mark placed anew.
  layout() {
    if (!this.part) return;
    const width = this.marks.clientWidth;
    const em = parseFloat(getComputedStyle(this.marks).fontSize);
    const {g} = this;
    if (!width || !em || (g && g.width === width && g.em === em)) return;
    this.g = geometry(width, em);
    this.svg.setAttribute('width', this.g.width);
    this.svg.setAttribute('height', this.g.height);
    axes(this.layer.axes, this.g);
    const {origin} = this.analysis;
    if (origin !== null) this.drawn.forEach(item => place(item, this.g, origin));
    this.rewalk();
    this.retarget();
  }

  // A mark's node, and its name for the walk.
  node(item, origin) {
    const at = seconds(item.at, origin);
    if (item.kind === 'redraw') {
      item.label = `Neuzeichnung von Alarm ${item.idx} bei ${at} s`;
      return element('line', {stroke: colourOf(item.thread), class: 'tick'}, this.layer.ticks);
    }
    if (item.kind === 'bell') {
      item.label = `Alarm ${item.idx} klingelt bei ${at} s`;
      const node = element('text', {class: 'bell'}, this.layer.bells);
      node.textContent = '★';
      return node;
    }
    item.label = `vermischter Bildschirm bei ${at} s, ${howLong(item.screen)}`;
    return element('rect', {fill: GARBLE, class: 'garble'}, this.layer.garbles);
  }

  // Every mark of the run not drawn yet.
  draw() {
    this.drawAt = null;
    delete this.box.dataset.due;
    const {origin, marks} = this.analysis;
    if (origin !== null) {
      if (!this.g) this.layout();
      const fresh = marks.slice(this.drawn.length);
      for (const mark of fresh) {
        const item = {...mark, node: null};
        item.node = this.node(item, origin);
        this.drawn.push(item);
        if (this.g) place(item, this.g, origin);
      }
      if (fresh.length || !this.walk.length) {
        this.rewalk();
        this.retarget();
      }
    }
    this.showCount();
  }

  // The run has grown. The drawing waits until the prints pause: a second begins with a burst
  // of them, its redraws and bells, which the terminals must show at once, and every new mark
  // makes the browser lay out and paint the whole drawing again. A steady stream is drawn at
  // least every DRAW_WAIT_MS.
  update() {
    // Marked while a drawing is due, so that whoever reads the drawing can wait for it.
    this.box.dataset.due = '';
    this.lastAt = performance.now();
    if (this.drawAt === null) this.drawAt = this.lastAt;
    if (this.drawTimer === null) this.drawTimer = setTimeout(() => this.drawWhenQuiet(), QUIET_MS);
  }

  drawWhenQuiet() {
    this.drawTimer = null;
    const wait = Math.min(this.lastAt + QUIET_MS, this.drawAt + DRAW_WAIT_MS) - performance.now();
    if (wait > 0) {
      this.drawTimer = setTimeout(() => this.drawWhenQuiet(), wait);
    } else {
      this.draw();
    }
  }

  setEnlarged(on) {
    const {box, enlarge} = this;
    if (on === box.classList.contains('enlarged')) return;
    if (on) {
      if (enlarged && enlarged !== this) enlarged.setEnlarged(false);
      enlarged = this;
      document.body.append(box);
    } else {
      enlarged = null;
      this.container.append(box);
    }
    box.classList.toggle('enlarged', on);
    // Out of its pane and of the page's main part, it is a region of its own, named.
    if (on) {
      box.setAttribute('role', 'region');
      box.setAttribute('aria-label', `Zeitleiste von ${this.name}`);
    } else {
      box.removeAttribute('role');
      box.removeAttribute('aria-label');
    }
    enlarge.textContent = on ? 'Zeitleiste verkleinern' : 'Zeitleiste vergrößern';
    enlarge.setAttribute('aria-pressed', String(on));
    enlarge.focus({preventScroll: true});
  }

  shrink() { this.setEnlarged(false); }
}
