// The switch for the terminals' colours, what each thread's colour means, and what the
// timelines' marks mean; and the terminal's text in its thread's colour while the switch is on.
import {COLOURS, colourOf, GARBLE, threadName} from './threads.js';

let colours = false;

// The text for the terminal: in the colour of its thread when the colours are on.
export function paint(text, thread) {
  if (!colours || thread === undefined) return text;
  const [r, g, b] = colourOf(thread).match(/\w\w/g).map(hex => parseInt(hex, 16));
  return `\x1b[38;2;${r};${g};${b}m${text}\x1b[39m`;
}

function threadLegend() {
  const threads = document.createElement('p');
  threads.className = 'thread-legend';
  const label = document.createElement('label');
  const toggle = document.createElement('input');
  toggle.type = 'checkbox';
  toggle.checked = colours;
  toggle.addEventListener('change', () => {
    colours = toggle.checked;
    toggle.blur();
  });
  label.append(toggle, ' Terminaltext in der Farbe seines Threads:');
  threads.append(label, ' ');
  for (const [thread, colour] of COLOURS.entries()) {
    const key = document.createElement('span');
    key.className = 'key';
    key.style.setProperty('--colour', colour);
    key.textContent = threadName(thread);
    threads.append(' ', key);
  }
  return threads;
}

export function legend() {
  const box = document.createElement('div');
  box.className = 'legends';
  const kinds = document.createElement('p');
  kinds.className = 'mark-legend';
  kinds.innerHTML = 'In den Zeitleisten: <span class="tick-key"></span> Neuzeichnung in der ' +
                    'Farbe ihres Threads, <span class="bell-key">★</span> Glocke, ' +
                    '<span class="garble-key"></span> vermischter Bildschirm (ein Klick öffnet ' +
                    'die Schrittansicht)';
  kinds.querySelector('.garble-key').style.setProperty('--colour', GARBLE);
  box.append(threadLegend(), kinds);
  return box;
}
