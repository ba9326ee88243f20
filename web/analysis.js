// The garbled screens of one program's run, from its prints alone: plain functions and data,
// with no page around them, so that Node runs them too. A screen lasts from one clear to the
// next; a redraw's screen is garbled unless it holds exactly one whole status line.
//
// A print is {at, made, thread, frame, text}: when it reached the page (ms on the page's date
// clock), when the program made it, the thread that printed it, the frames the page had drawn
// by then (null where unknown) and its text.

// The alarm a bell rang for: in the threaded programs thread n + 1 rings alarm n; on one
// thread a bell follows its alarm's last redraw.
export function ringing(thread, lastIdx) { return thread > 0 ? thread - 1 : lastIdx; }

// One run's screens and marks, fed print by print: add() takes each print as it arrives, and
// marks grows by the redraws, bells and garbled screens it brings.
export class Analysis {
  constructor(facts) {
    this.facts = facts;
    // The run's second 0 on the page's clock: the second of its first redraw.
    this.origin = null;
    // Each screen {at, until, garbled, seen, steps}, steps[0] its clear after the first.
    this.screens = [];
    this.marks = [];
    this.garbled = 0;
    this.seen = 0;
    this.stretches = 0;
    this.redraws = 0;
    this.bells = 0;
    this.frames = 0;
    this.clears = 0;
    this.chars = 0;
    this.lastIdx = null;
    this.screen = null;
  }

  add(print) {
    if (print.frame !== null && print.frame !== undefined) this.frames = print.frame;
    const {clear} = this.facts;
    const made = print.made === undefined ? print.at : print.made;
    for (const [number, part] of print.text.split(clear).entries()) {
      if (number > 0) {
        this.chars += clear.length;
        this.closeScreen({at: print.at, made, thread: print.thread, text: clear, end: this.chars});
      }
      if (part) {
        this.chars += part.length;
        this.take({at: print.at, made, thread: print.thread, text: part, end: this.chars});
      }
    }
  }

  // The screen that stood at a time of the page's clock: from the last clear before it, the
  // first screen for a time before any.
  screenAt(at) {
    let found = 0;
    for (const [index, screen] of this.screens.entries()) {
      if (screen.at > at) break;
      found = index;
    }
    return this.screens.length ? found : -1;
  }

  openScreen(step) {
    this.screen = {at: step.at, until: step.at, garbled: false, seen: false, steps: [],
                   frame: this.frames, text: ''};
    this.screens.push(this.screen);
  }

  // The first clear ends the title and the second begins the first redraw, so what lies before
  // the third is no redraw; the last clear, before the closing prompt, ends one.
  closeScreen(step) {
    const ended = this.screen;
    this.clears += 1;
    this.openScreen(step);
    this.screen.steps.push(step);
    if (!ended) return;
    ended.until = step.at;
    if (this.clears < 3) return;
    this.stretches += 1;
    // A frame of the page came while the screen stood, so it was drawn at least once.
    ended.seen = this.frames > ended.frame;
    if (this.facts.wholeLine.test(ended.text.replaceAll(this.facts.bell, ''))) return;
    ended.garbled = true;
    this.garbled += 1;
    if (ended.seen) this.seen += 1;
    this.marks.push({kind: 'garble', at: ended.at, until: ended.until, screen: ended});
  }

  take(step) {
    if (!this.screen) this.openScreen(step);
    const {screen} = this;
    screen.text += step.text;
    screen.steps.push(step);
    for (const match of step.text.matchAll(this.facts.status)) {
      const idx = Number(match[1]);
      this.lastIdx = idx;
      if (this.origin === null) this.origin = Math.floor(step.at / 1000) * 1000;
      this.redraws += 1;
      this.marks.push({kind: 'redraw', at: step.at, idx, thread: step.thread, screen});
    }
    for (const char of step.text) {
      if (char !== this.facts.bell) continue;
      const idx = ringing(step.thread, this.lastIdx);
      this.bells += 1;
      if (idx !== null && idx < this.facts.wakeTimes.length) {
        this.marks.push({kind: 'bell', at: step.at, idx, screen});
      }
    }
  }
}

// A whole run's analysis at once: for a run read from a file, and for the tests.
export function analyse(prints, facts) {
  const analysis = new Analysis(facts);
  for (const print of prints) analysis.add(print);
  return analysis;
}
