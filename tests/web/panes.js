'use strict';
// Run in the page: each pane shown, with its program, its count and the names of its marks.
// Node's drivers require it; webkit_test.py sends its text to the page.

function readPanes() {
  return [...document.querySelectorAll('#panes .pane')].map(pane => ({
    name: pane.querySelector('h2').textContent,
    count: pane.querySelector('.timeline .garbled').textContent,
    ticks: pane.querySelectorAll('.timeline .tick').length,
    marks: [...pane.querySelectorAll('.timeline [role="option"]')]
        .map(mark => mark.getAttribute('aria-label')),
    recorded: pane.classList.contains('recorded'),
  }));
}

// „Anzeigen“ with the programs ticked whose names are given.
function showPrograms(names) {
  for (const box of document.querySelectorAll('header .choice input')) {
    box.checked = names.includes(box.dataset.program);
  }
  document.querySelector('header .choice button').click();
}

if (typeof module !== 'undefined') module.exports = {readPanes, showPrograms};
