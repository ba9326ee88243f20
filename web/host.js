// The programs running live: each in a frame of its own (program.html), which calls the page
// back through window.alarmHost for every print, its start, its end and its failure. This
// module hands the programs' keys in and their prints to the run and its pane. The frames stand
// in a box of their own, apart from the panes, so that a pane may leave the page and come back
// while its program runs on: a frame taken out of the page would end its program.
import {Recorder} from './run.js';

const slots = [];
let hooks = null;

// Frames started before their panes were made (prepare), each waiting for its pane.
const early = [];

function slotOf(win) { return slots.find(slot => slot.frame.contentWindow === win); }

// The slot of a frame, or none: a call from a frame still waiting for its pane is made again
// once the pane is there, and one from a frame that was replaced is ignored.
function slotFor(win, call) {
  const slot = slotOf(win);
  if (!slot) early.find(entry => entry.frame.contentWindow === win)?.calls.push(call);
  return slot;
}

// What the frames call.
const host = {
  // thread: 0 main, 1 to 5 the alarm threads in start order; madeAt: when the program printed.
  print(win, text, thread, madeAt) {
    const slot = slotFor(win, () => host.print(win, text, thread, madeAt));
    if (!slot) return;
    slot.recorder.record(text, thread, madeAt);
    slot.pane.print(slot.part.prints[slot.part.prints.length - 1]);
  },
  ready(win) {
    const slot = slotFor(win, () => host.ready(win));
    if (!slot) return;
    slot.ready = true;
    win.alarmKeys(slot.keys.splice(0));
  },
  exited(win, status) {
    const slot = slotFor(win, () => host.exited(win, status));
    if (!slot) return;
    slot.part.exit = status;
    slot.part.exitAt = Date.now();
    slot.pane.setPhase('ended', status === 0 ? '' : `Exit-Status ${status}`);
    // An ended program needs its frame no more: its memory and its threads' workers go with
    // it, once the frame's own call has returned.
    setTimeout(() => slot.frame.remove());
  },
  failed(win, what) {
    const slot = slotOf(win);
    if (!slot && early.some(entry => entry.frame.contentWindow === win)) {
      slotFor(win, () => host.failed(win, what));
      return;
    }
    hooks.error((slot ? slot.pane.name + ': ' : '') + what);
    if (slot) slot.pane.setPhase('failed', what);
  },
};

let frames = null;

function framesBox() {
  if (!frames) {
    window.alarmHost = host;
    frames = document.createElement('div');
    frames.className = 'frames';
    frames.setAttribute('aria-hidden', 'true');
    document.body.append(frames);
  }
  return frames;
}

// hooks.error(text) hears of every failure of a program.
export function hostPrograms(given) {
  hooks = given;
  framesBox();
}

// Whether a pane's program runs now, not yet ended.
export function running(pane) {
  return slots.some(slot => slot.pane === pane && slot.part.exit === null);
}

// Ends the program of a pane, if it runs.
export function stop(pane) {
  const index = slots.findIndex(slot => slot.pane === pane);
  if (index < 0) return;
  slots[index].frame.remove();
  slots.splice(index, 1);
}

function programFrame(name) {
  const frame = document.createElement('iframe');
  frame.title = `${name} (läuft hier, zeigt sich im Terminal darüber)`;
  frame.tabIndex = -1;
  frame.src = 'program.html?program=' + encodeURIComponent(name);
  framesBox().append(frame);
  return frame;
}

// Starts the programs named before their panes are made, so that their loads need not wait
// for the terminals; start() takes them up.
export function prepare(names) {
  for (const name of names) early.push({name, frame: programFrame(name), calls: []});
}

// The frames started before their panes, where the page cannot make the panes after all.
export function abandon() {
  early.splice(0).forEach(entry => entry.frame.remove());
}

// Starts a pane's program anew, its prints going to part.
export function start(pane, part) {
  stop(pane);
  pane.live(part);
  const index = early.findIndex(entry => entry.name === pane.name);
  const waiting = index < 0 ? null : early.splice(index, 1)[0];
  slots.push({pane, part, frame: waiting ? waiting.frame : programFrame(pane.name),
              recorder: new Recorder(part), ready: false, keys: []});
  waiting?.calls.forEach(call => call());
}

// One key for every program still running.
export function sendKey(codes) {
  for (const slot of slots) {
    if (slot.part.exit !== null) continue;
    if (slot.ready) {
      slot.frame.contentWindow.alarmKeys(codes);
    } else {
      slot.keys.push(...codes);
    }
  }
}
