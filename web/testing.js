// The page's one interface for tests and for a look from the console; nothing else of the
// page is global. window.alarmPanes holds one entry for each pane shown, in order:
//   name          the program's name
//   recorded      true where the pane shows a run opened from a file
//   log           every print as it reached the page: [at, text, thread, made, frame]
//   rings, exit, exitAt, garbled, garbledSeen
// and window.alarmErrors every failure the page met, as text. The entries read the run, so
// they stay current while it grows.

function entry(part, recorded) {
  return {
    name: part.program,
    recorded,
    get log() {
      return part.prints.map(({at, text, thread, made, frame}) => [at, text, thread, made, frame]);
    },
    get rings() { return part.rings; },
    get exit() { return part.exit; },
    get exitAt() { return part.exitAt; },
    get garbled() { return part.analysis.garbled; },
    get garbledSeen() { return part.analysis.seen; },
  };
}

window.alarmPanes = [];
window.alarmErrors = [];
window.addEventListener('error', event => window.alarmErrors.push(String(event.message)));
window.addEventListener('unhandledrejection',
                        event => window.alarmErrors.push(String(event.reason)));

export function reportError(text) { window.alarmErrors.push(text); }

// The panes shown now: [{part, recorded}] in the page's order.
export function expose(shown) {
  window.alarmPanes = shown.map(({part, recorded}) => entry(part, recorded));
}
