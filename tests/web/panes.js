'use strict';
// Run in the page: what the panes and a comparison of runs show, and files dropped on it.
// Node's drivers require it; webkit_test.py sends its text to the page.

// Each pane shown, with its program, its count and the names of its marks.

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

// The comparison shown: its program, its summary and each run's row, with where the drawing
// puts the seconds 0 and 16 of its axis.
function readComparison() {
  const box = document.getElementById('compare');
  const axis = (row, second) => {
    const label = [...row.querySelectorAll('.axis')].find(text => text.textContent === second);
    return label ? label.getBoundingClientRect().x : null;
  };
  return {
    shown: !box.hidden, program: box.querySelector('select').value,
    summary: box.querySelector('.summary').textContent,
    rows: [...box.querySelectorAll('.compare-run')].map(row => ({
      origin: row.querySelector('.origin').textContent,
      count: row.querySelector('.garbled').textContent,
      garbles: row.querySelectorAll('.garble').length,
      zero: axis(row, '0'), sixteen: axis(row, '16'),
    })),
  };
}

// Files dropped on the page at once, as a file manager drops them: [name, text] each.
function dropFiles(files) {
  const transfer = new DataTransfer();
  for (const [name, text] of files) {
    transfer.items.add(new File([text], name, {type: 'application/json'}));
  }
  document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true,
                                                     cancelable: true}));
}

const refusals = () => [...document.querySelectorAll('#run-message .refusal')]
                           .map(line => line.textContent);

if (typeof module !== 'undefined') {
  module.exports = {dropFiles, readComparison, readPanes, refusals, showPrograms};
}
