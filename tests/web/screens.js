'use strict';
// The rows of each terminal as the page shows them, whether it keeps a screen-reader tree, and
// what a screen reader reads of it: the rows it is not told to skip. Run inside the page; the
// drivers pass it to the browser as it is, puppeteer's as a function and WebDriver's as text.
function readScreens() {
  return [...document.querySelectorAll('.pane')].map(pane => ({
    name: pane.querySelector('h2').textContent,
    rows: [...pane.querySelectorAll('.xterm-rows > div')].map(
        row => row.textContent.replace(/\u00a0/g, ' ').trimEnd()),
    reader: pane.querySelector('.xterm-accessibility-tree') !== null,
    read: [...pane.querySelectorAll('.xterm-accessibility-tree > div')]
              .filter(row => row.getAttribute('aria-hidden') !== 'true')
              .map(row => row.textContent.trim()),
  }));
}

// The terminals' rows for screen readers follow the screen a moment later: whether every
// terminal's have caught up with a text.
function readerHas(text) {
  return [...document.querySelectorAll('.xterm-accessibility-tree')].every(
      tree => tree.textContent.includes(text));
}

// Whether every terminal shows a text on its rows and has it in its rows for screen readers:
// both follow what it received on later frames, which a busy machine can be slow to draw.
// Self-contained, as puppeteer sends the page this function alone.
function showsAndReads(text) {
  return [...document.querySelectorAll('.pane')].every(
      pane => [...pane.querySelectorAll('.xterm-rows > div')].some(
                  row => row.textContent.replace(/\u00a0/g, ' ').includes(text)) &&
              pane.querySelector('.xterm-accessibility-tree')?.textContent.includes(text));
}

if (typeof module !== 'undefined') module.exports = {readScreens, readerHas, showsAndReads};
