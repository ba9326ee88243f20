// The run: the page's one model of what the programs did. A live run and a run opened from a
// file are the same kind of object, and every view reads from it: the terminal, the timeline,
// the count, the step view, the announcements and the saved file.
import {Analysis} from './analysis.js';

// One program's part of a run: its prints in the order they reached the page, and what they
// make of its screens.
export class ProgramRun {
  constructor(program, facts) {
    this.program = program;
    this.prints = [];
    this.analysis = new Analysis(facts);
    this.rings = 0;
    this.exit = null;
    this.exitAt = null;
  }

  add(print) {
    this.prints.push(print);
    this.analysis.add(print);
  }
}

// A run of one or more programs, with where it came from: "live" (this page's programs),
// "file" (a saved run opened, named by its file) or "example" (the run that ships).
export class Run {
  constructor({source, name = '', date = null, browser = '', processors = null, page = ''}) {
    Object.assign(this, {source, name, date, browser, processors, page});
    this.programs = [];
  }

  get recorded() { return this.source !== 'live'; }

  // The date of its first print, where the run does not say.
  get began() {
    if (this.date !== null) return this.date;
    const firsts = this.programs.filter(part => part.prints.length)
                       .map(part => part.prints[0].at);
    return firsts.length ? Math.min(...firsts) : null;
  }
}

// Counts the page's frames while prints arrive, and stamps each print of a live run with the
// frames drawn by then, which tell a saved run which garbled screens were on view.
export class Recorder {
  constructor(part) {
    this.part = part;
    this.frames = 0;
    this.waiting = false;
  }

  record(text, thread, made) {
    // The date, as the programs' calendar clock reads it: the checks of a run judge each
    // arrival against the turn of its seconds.
    const at = Date.now();
    this.part.add({at, made, thread, frame: this.frames, text});
    if (!this.waiting) {
      this.waiting = true;
      requestAnimationFrame(() => {
        this.waiting = false;
        this.frames += 1;
      });
    }
  }
}
