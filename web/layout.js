// The sizes of the panes' terminals and timelines. The terminals keep their columns and rows;
// the font grows or shrinks to fill the width of a pane and, where the panes share the screen,
// its height, less what its heading and a strip of timeline need: the terminal first, the
// timeline takes what is left. All get the same size. The terminal's size follows its font at
// once, so each guess is measured and mended.
import {heightEm} from './timeline.js';

// The strip: the garble count, which may take two lines in a narrow pane, and a little more;
// in a low pane a fifth of it.
const TIMELINE_ROOM = 60;
const TIMELINE_FONT = '--timeline-font';
const LEAST_TERMINAL_FONT = 4, MOST_TERMINAL_FONT = 32, LEAST_TIMELINE_FONT = 2;

// What a pane has for its terminal: its width, and in the grid its height less the rest.
function roomOf(pane, grid) {
  let height = Infinity;
  if (grid) {
    const style = getComputedStyle(pane.box);
    height = pane.box.clientHeight - parseFloat(style.paddingTop) -
             parseFloat(style.paddingBottom) - Math.min(TIMELINE_ROOM, pane.box.clientHeight / 5);
    for (const part of pane.box.children) {
      if (part !== pane.screen && !part.matches('.timeline, .say, iframe')) {
        height -= part.offsetHeight;
      }
    }
  }
  return {shown: pane.term.element.querySelector('.xterm-screen'), width: pane.screen.clientWidth,
          height};
}

function fitTerminals(panes, grid) {
  const rooms = panes.map(pane => roomOf(pane, grid));
  const now = panes[0].term.options.fontSize;
  let size = Infinity;
  for (const room of rooms) {
    const width = room.shown.offsetWidth, height = room.shown.offsetHeight;
    if (!width || !height || !room.width) return false;
    size = Math.min(size, now * room.width / width, now * room.height / height);
  }
  size = Math.max(LEAST_TERMINAL_FONT, Math.min(MOST_TERMINAL_FONT, Math.floor(size * 4) / 4));
  const setAll = value => panes.forEach(pane => {
    if (pane.term.options.fontSize !== value) pane.term.options.fontSize = value;
  });
  setAll(size);
  // Cells are rounded to whole pixels, so a size can come out a little larger than its share.
  const tooLarge = () => rooms.some(room => room.shown.offsetWidth > room.width + 0.5 ||
                                            room.shown.offsetHeight > room.height + 0.5);
  while (size > LEAST_TERMINAL_FONT && tooLarge()) {
    size -= 0.25;
    setAll(size);
  }
  return true;
}

// In the grid each timeline gets what its pane leaves under the terminal, all at the font of
// the pane with the least room, so that all are drawn at one scale; stacked, each may be as
// high as its terminal. „Zeitleiste vergrößern“ shows one across the window, larger.
function fitTimelines(box, panes, grid) {
  const fit = panes.filter(pane => box.contains(pane.timeline.box));
  if (!fit.length) return;
  let room = Infinity;
  for (const pane of fit) {
    if (!grid) {
      room = Math.min(room, pane.term.element.querySelector('.xterm-screen').offsetHeight);
      continue;
    }
    const style = getComputedStyle(pane.box);
    const bottom = pane.box.getBoundingClientRect().bottom - parseFloat(style.borderBottomWidth) -
                   parseFloat(style.paddingBottom);
    room = Math.min(room, bottom - pane.timeline.marks.getBoundingClientRect().top);
  }
  const most = parseFloat(getComputedStyle(document.documentElement).fontSize) * 0.85;
  const size = Math.max(LEAST_TIMELINE_FONT, Math.min(most, Math.floor(room / heightEm() * 4) / 4));
  if (box.style.getPropertyValue(TIMELINE_FONT) !== `${size}px`) {
    box.style.setProperty(TIMELINE_FONT, `${size}px`);
  }
}

export function fit(box, panes) {
  if (!panes.length) return;
  const grid = getComputedStyle(box).display === 'grid';
  if (fitTerminals(panes, grid)) fitTimelines(box, panes, grid);
}

// Lays the panes out on the next frame, once however often it is asked before; and again
// whenever the panes' box or a timeline's head (a count that takes a second line) changes size.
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
