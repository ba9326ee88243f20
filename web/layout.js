// The one routine that sizes the panes' terminals and timelines, for any number of panes and
// any screen, live or opened. Where the panes share the screen (page.css's grid), it takes as
// many columns as give the terminals the largest font, each pane keeping room for its timeline
// at its least readable font; the terminal takes its share first, the timeline the rest. All
// terminals get one font, all timelines another, so that every timeline is read at one scale.
// Where even so a terminal would be too small to read, the panes are stacked and the page
// scrolls. A terminal's size follows its font at once, so each guess is measured and mended.
import {drawingHeight, fontFor} from './timeline.js';

const TIMELINE_FONT = '--timeline-font';
const LEAST_TERMINAL_FONT = 4, MOST_TERMINAL_FONT = 32, GROW_STEPS = 4;
// The least font a terminal is read at in a shared screen, and a timeline at anywhere, in px.
export const READABLE_TERMINAL_FONT = 7, READABLE_TIMELINE_FONT = 6.5;

const px = value => parseFloat(value) || 0;
// The room each pane's terminal was last fitted in.
const fitted = new WeakMap();

// The least room of the panes' shares, and the key it is remembered by.
function leastOf(shares) {
  const width = Math.min(...shares.map(share => share.width));
  const height = Math.min(...shares.map(share => share.height));
  return {width, height, asked: `${width} ${height}`};
}

// What a pane spends inside its border on anything but its terminal and its timeline's
// drawing, in px high.
function chromeOf(pane) {
  const style = getComputedStyle(pane.box);
  let height = px(style.paddingTop) + px(style.paddingBottom);
  for (const part of pane.box.children) {
    if (part !== pane.screen && !part.matches('.timeline, .say')) height += part.offsetHeight;
  }
  const screen = getComputedStyle(pane.screen);
  const marks = getComputedStyle(pane.timeline.marks);
  return height + px(screen.marginTop) + px(screen.marginBottom) +
         pane.timeline.top.offsetHeight + px(marks.marginTop);
}

// How a terminal's size follows its font: px wide and high per px of font.
function cellsOf(pane) {
  const shown = pane.term.element.querySelector('.xterm-screen');
  const font = pane.term.options.fontSize;
  return {wide: shown.offsetWidth / font, high: shown.offsetHeight / font};
}

// The columns that give the largest terminal font, and that font.
function bestColumns(box, count, chrome, cells, inset) {
  const style = getComputedStyle(box);
  const gap = [px(style.columnGap), px(style.rowGap)];
  const timeline = drawingHeight(READABLE_TIMELINE_FONT);
  let best = {columns: 1, font: 0};
  for (let columns = 1; columns <= count; columns++) {
    const rows = Math.ceil(count / columns);
    const width = (box.clientWidth - gap[0] * (columns - 1)) / columns - inset;
    const height = (box.clientHeight - gap[1] * (rows - 1)) / rows - chrome - timeline;
    const font = Math.min(width / cells.wide, height / cells.high);
    if (font > best.font + 0.01) best = {columns, rows, font};
  }
  return best;
}

// The terminals' font: the largest that fits every pane, measured and mended. Every terminal
// has the same cells, so one is measured for all, in the least room a pane leaves, and the
// others change their font once: each change makes a terminal measure its font and draw anew.
function fitTerminals(panes, room) {
  const shown = panes.map(pane => pane.term.element.querySelector('.xterm-screen'));
  const shares = panes.map(room);
  if (shares.some((share, index) => !shown[index].offsetWidth || !shown[index].offsetHeight ||
                                    !share.width)) return false;
  const {width, height, asked} = leastOf(shares);
  const [probe] = panes, [screen] = shown;
  const now = probe.term.options.fontSize;
  // The least room as before and every terminal at its font: nothing to measure.
  // Cells are rounded to whole pixels, so a size can come out a little larger than its share.
  const tooLarge = () => screen.offsetWidth > width + 0.5 || screen.offsetHeight > height + 0.5;
  if (fitted.get(probe) === asked && panes.every(pane => pane.term.options.fontSize === now) &&
      !tooLarge())
    return true;
  const setProbe = value => {
    if (probe.term.options.fontSize !== value) probe.term.options.fontSize = value;
  };
  let size = Math.min(now * width / screen.offsetWidth, now * height / screen.offsetHeight);
  size = Math.max(LEAST_TERMINAL_FONT, Math.min(MOST_TERMINAL_FONT, Math.floor(size * 4) / 4));
  setProbe(size);
  while (size > LEAST_TERMINAL_FONT && tooLarge()) {
    size -= 0.25;
    setProbe(size);
  }
  // The guess scales from the font before, whose cells were rounded too: a step or two more
  // may still fit.
  for (let step = 0; step < GROW_STEPS && size < MOST_TERMINAL_FONT; step++) {
    setProbe(size + 0.25);
    if (tooLarge()) {
      setProbe(size);
      break;
    }
    size += 0.25;
  }
  panes.forEach(pane => {
    if (pane.term.options.fontSize !== size) pane.term.options.fontSize = size;
    fitted.set(pane, asked);
  });
  return true;
}

// The timelines' font: what the pane with the least room leaves under its terminal (in a
// shared screen), or the terminal's own height (stacked), never under the readable least.
function fitTimelines(box, panes, shared) {
  let room = Infinity;
  for (const pane of panes) {
    if (!box.contains(pane.timeline.box)) continue;
    const marks = pane.timeline.marks.getBoundingClientRect();
    const style = getComputedStyle(pane.box);
    const bottom = pane.box.getBoundingClientRect().bottom - px(style.borderBottomWidth) -
                   px(style.paddingBottom);
    room = Math.min(room, shared ? bottom - marks.top :
                              pane.term.element.querySelector('.xterm-screen').offsetHeight);
  }
  if (room === Infinity) return;
  const most = px(getComputedStyle(document.documentElement).fontSize) * 0.85;
  const size = Math.max(READABLE_TIMELINE_FONT,
                        Math.min(most, Math.floor(fontFor(room) * 4) / 4));
  if (box.style.getPropertyValue(TIMELINE_FONT) !== `${size}px`) {
    box.style.setProperty(TIMELINE_FONT, `${size}px`);
  }
  // A font changed alone changes no box's size, so no observer lays the drawings out again.
  panes.forEach(pane => pane.timeline.layout());
}

// The grid's columns and rows, or the panes stacked where a shared screen is too small.
function arrange(box, panes, cells) {
  box.classList.remove('stacked');
  if (getComputedStyle(box).display !== 'grid') return false;
  const [first] = panes;
  const style = getComputedStyle(first.box);
  const inset = px(style.paddingLeft) + px(style.paddingRight) + px(style.borderLeftWidth) +
                px(style.borderRightWidth);
  const border = px(style.borderTopWidth) + px(style.borderBottomWidth);
  const best = bestColumns(box, panes.length, chromeOf(first) + border, cells, inset);
  if (best.font < READABLE_TERMINAL_FONT) {
    box.classList.add('stacked');
    return false;
  }
  box.style.setProperty('--columns', best.columns);
  box.style.setProperty('--rows', best.rows);
  return true;
}

// The room a pane leaves its terminal.
function roomOf(pane, shared) {
  return {
    width: pane.screen.clientWidth,
    height: shared ? pane.box.clientHeight - chromeOf(pane) -
                     drawingHeight(READABLE_TIMELINE_FONT) : Infinity,
  };
}

// Where the browser measures text off the page, a terminal's size at a font, reckoned as
// xterm.js sizes its cells (a "W" wide, the font's height rounded up to device pixels); else
// null.
const ruler = typeof OffscreenCanvas === 'function' ?
    new OffscreenCanvas(1, 1).getContext('2d') : null;
function reckoned(term, size) {
  if (!ruler) return null;
  ruler.font = `${size}px ${term.options.fontFamily}`;
  const metrics = ruler.measureText('W');
  const ratio = window.devicePixelRatio || 1;
  const high = Math.ceil((metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) * ratio);
  return metrics.width && high ? {width: term.cols * metrics.width, height: term.rows * high / ratio}
                               : null;
}

// Opens the terminals not yet open at the font reckoned to fit, or at the font of those open.
function openFitted(box, panes, closed) {
  const open = panes.find(pane => pane.term.element);
  const probe = closed[0].term;
  const at = open ? open.term.options.fontSize : probe.options.fontSize;
  const screen = reckoned(probe, at);
  if (open || !screen || !box.clientWidth) {
    closed.forEach(pane => pane.open(at));
    return;
  }
  const shared = arrange(box, panes, {wide: screen.width / at, high: screen.height / at});
  const {width, height, asked} = leastOf(panes.map(pane => roomOf(pane, shared)));
  const fits = size => {
    const at = reckoned(probe, size);
    return Boolean(at) && Math.round(at.width) <= width + 0.5 &&
           Math.round(at.height) <= height + 0.5;
  };
  let size = Math.floor(Math.min(at * width / screen.width, at * height / screen.height) * 4) / 4;
  size = Math.max(LEAST_TERMINAL_FONT, Math.min(MOST_TERMINAL_FONT, size));
  while (size > LEAST_TERMINAL_FONT && !fits(size)) size -= 0.25;
  while (size < MOST_TERMINAL_FONT && fits(size + 0.25)) size += 0.25;
  closed.forEach(pane => {
    pane.open(size);
    fitted.set(pane, asked);
  });
}

export function fit(box, panes) {
  if (!panes.length) return;
  const closed = panes.filter(pane => !pane.term.element);
  if (closed.length) openFitted(box, panes, closed);
  if (!cellsOf(panes[0]).wide) return;
  const shared = arrange(box, panes, cellsOf(panes[0]));
  if (fitTerminals(panes, pane => roomOf(pane, shared))) fitTimelines(box, panes, shared);
}

// Lays the panes out on the next frame, once however often it is asked before; and again
// whenever the panes' box or a timeline's head changes size.
export function keepFitted(box, panes) {
  let pending = false;
  const refit = () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      fit(box, panes());
    });
  };
  const sizes = new ResizeObserver(refit);
  sizes.observe(box);
  return {refit, watch: pane => sizes.observe(pane.timeline.top)};
}
