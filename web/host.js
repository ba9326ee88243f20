// The programs running live: each in a frame of its own (program.html), which calls the page
// back through window.alarmHost for every print, its start, its end and its failure. This
// module hands the programs' keys in and their prints to the run and its pane. The frames stand
// in a box of their own, apart from the panes, so that a pane may leave the page and come back
// while its program runs on: a frame taken out of the page would end its program.
import {Recorder} from './run.js';

const slots = [];
let hooks = null;

function slotOf(win) { return slots.find(slot => slot.frame.contentWindow === win); }

// What the frames call; a frame that was replaced finds no slot and is ignored.
const host = {
  // thread: 0 main, 1 to 5 the alarm threads in start order; madeAt: when the program printed.
  print(win, text, thread, madeAt) {
    const slot = slotOf(win);
    if (!slot) return;
    slot.recorder.record(text, thread, madeAt);
    slot.pane.print(slot.part.prints[slot.part.prints.length - 1]);
  },
  ready(win) {
    const slot = slotOf(win);
    if (!slot) return;
    slot.ready = true;
    win.alarmKeys(slot.keys.splice(0));
  },
  exited(win, status) {
    const slot = slotOf(win);
    if (!slot) return;
    slot.part.exit = status;
    slot.part.exitAt = Date.now();
    slot.pane.setPhase('ended', status === 0 ? '' : `Exit-Status ${status}`);
  },
  failed(win, what) {
    const slot = slotOf(win);
    hooks.error((slot ? slot.pane.name + ': ' : '') + what);
    if (slot) slot.pane.setPhase('failed', what);
  },
};

let frames = null;

// hooks.error(text) hears of every failure of a program.
export function hostPrograms(given) {
  hooks = given;
  window.alarmHost = host;
  frames = document.createElement('div');
  frames.className = 'frames';
  frames.setAttribute('aria-hidden', 'true');
  document.body.append(frames);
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

// Starts a pane's program anew, its prints going to part.
export function start(pane, part) {
  stop(pane);
  pane.live(part);
  const frame = document.createElement('iframe');
  frame.title = `${pane.name} (läuft hier, zeigt sich im Terminal darüber)`;
  frame.tabIndex = -1;
  frame.src = 'program.html?program=' + encodeURIComponent(pane.name);
  slots.push({pane, part, frame, recorder: new Recorder(part), ready: false, keys: []});
  frames.append(frame);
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
