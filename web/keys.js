// A key of the page as the codes a program reads. Keys that are no character come from the
// Windows console as two codes, a prefix and the scan code; the programs read them so here too.
// Function keys stay the browser's (F5 reloads, F11 fills the screen): the programs would take
// them as the key that starts or ends them.
const EXTENDED = {
  ArrowUp: [0xe0, 72], ArrowDown: [0xe0, 80], ArrowLeft: [0xe0, 75], ArrowRight: [0xe0, 77],
  Home: [0xe0, 71], End: [0xe0, 79], PageUp: [0xe0, 73], PageDown: [0xe0, 81],
  Insert: [0xe0, 82], Delete: [0xe0, 83],
};
const CONTROL = {Enter: 13, Escape: 27, Backspace: 8};
export const SPACE = [0x20];

export function charCodes(text) {
  const chars = [...text];
  if (chars.length !== 1) return null;
  const code = chars[0].codePointAt(0);
  return [code < 256 ? code : 0x3f];
}

// The codes of a key, or null for keys that give none (Shift alone, Tab, which moves the focus)
// and the browser's shortcuts.
export function keyCodes(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  if (event.key in EXTENDED) return EXTENDED[event.key];
  if (event.key in CONTROL) return [CONTROL[event.key]];
  return charCodes(event.key);
}
