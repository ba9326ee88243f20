// The screen's facts as the programs print them (alarm/screen.json, copied into the site as
// screen.json): the wake times, the texts, the status line's format, the clear and the
// terminal's size, with the patterns the page reads the programs' output by.

const escaped = text => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// A printf field of the status line's format, "%4d", as text.
function printed(format, value) {
  return format.replace(/%(\d*)d/, (_, width) => String(value).padStart(Number(width) || 0));
}

// A format as a pattern, each "%d" or "%Nd" a group that takes the number.
function formatPattern(format, signed) {
  return escaped(format).replace(/%(\d*)d/g, (_, width) =>
    (width ? `( *${signed ? '-?' : ''}\\d+)` : '(\\d+)'));
}

export function screenFacts(json) {
  const {head, wake, end} = json.status;
  const wakeText = json.wake_times.map(time => printed(wake, time)).join('');
  return {
    wakeTimes: json.wake_times,
    title: json.title.join(''),
    closing: json.closing,
    bell: json.bell,
    clear: json.clear,
    columns: json.terminal.columns,
    rows: json.terminal.rows,
    // The first print of a redraw; its groups are the alarm's index and the time.
    status: new RegExp(formatPattern(head, true), 'g'),
    // A redraw whole, as the text between two clears without its bells.
    wholeLine: new RegExp(`^${formatPattern(head, false)}${escaped(wakeText + end)}$`),
  };
}
