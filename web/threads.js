// The threads of a run as the page names and colours them. Thread 0 is main, 1 to 5 the alarm
// threads in start order (thread n + 1 draws alarm n).

// Okabe and Ito's colours, which stay apart for the common kinds of colour blindness.
export const COLOURS = ['#d0d0d0', '#e69f00', '#56b4e9', '#009e73', '#f0e442', '#cc79a7'];

// A thread beyond those (a run file allows up to 63) gets a hue of its own, each turned by the
// golden angle from the one before, so that neighbours stay apart, at a lightness that reads on
// the page's dark ground.
const GOLDEN_DEGREES = 137.508;

function hex(hue, saturation, lightness) {
  const chroma = (1 - Math.abs(2 * lightness - 1)) * saturation;
  const part = value => {
    const k = (value + hue / 30) % 12;
    const level = lightness - chroma / 2 * Math.max(-1, Math.min(k - 3, 9 - k, 1));
    return Math.round(level * 255).toString(16).padStart(2, '0');
  };
  return `#${part(0)}${part(8)}${part(4)}`;
}

// The garbled screens' red, unlike every thread's colour, at more than 3:1 against the pane.
export const GARBLE = '#ff5c5c';

export function colourOf(thread) {
  if (!(thread >= COLOURS.length)) return COLOURS[thread] || COLOURS[0];
  return hex((thread * GOLDEN_DEGREES) % 360, 0.75, 0.62);
}

export function threadName(thread) {
  return thread > 0 ? `Thread ${thread} (Alarm ${thread - 1})` : 'Hauptthread';
}
