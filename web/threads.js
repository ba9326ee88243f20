// The threads of a run as the page names and colours them. Thread 0 is main, 1 to 5 the alarm
// threads in start order (thread n + 1 draws alarm n).

// Okabe and Ito's colours, which stay apart for the common kinds of colour blindness.
export const COLOURS = ['#d0d0d0', '#e69f00', '#56b4e9', '#009e73', '#f0e442', '#cc79a7'];

export function colourOf(thread) { return COLOURS[thread] || COLOURS[0]; }

export function threadName(thread) {
  return thread > 0 ? `Thread ${thread} (Alarm ${thread - 1})` : 'Hauptthread';
}
