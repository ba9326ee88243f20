'use strict';
// What happened in one pane, not only what its screen showed for an instant: every redraw, bell
// and garbled screen of the run on a timeline under the terminal, each character's thread, and
// the count of garbled screens. The page feeds it every print as it arrives; drawing waits for
// the prints to pause, so a burst of prints costs the page one update, after the burst.

window.AlarmTimeline = (() => {
  const WAKE = [5, 10, 15, 8, 7];
  const CLEAR = '\x1b[H\x1b[2J';
  // The first print of a redraw, and a redraw whole: the rules of the terminal benchmark
  // (tests/support/alarms_testing/screen.py), on the text before a terminal turns LF into CR LF.
  const STATUS = /\n\r {7}\[Idx:(\d)\] {3}Zeit:( *-?\d+) {2}\[Weckzeiten:/g;
  const WHOLE_LINE = /^\n\r {7}\[Idx:(\d)\] {3}Zeit:( *\d+) {2}\[Weckzeiten: {3}5 {2}10 {2}15 {3}8 {3}7\]\r$/;
  // Thread 0 is main, 1 to 5 the alarm threads in start order (thread n + 1 draws alarm n).
  // Okabe and Ito's colours, which stay apart for the common kinds of colour blindness.
  const COLOURS = ['#d0d0d0', '#e69f00', '#56b4e9', '#009e73', '#f0e442', '#cc79a7'];
  // A red unlike every thread's colour, at more than 3:1 against the pane.
  const GARBLE = '#ff5c5c';
  const COLS = 62;
  const ROWS = 7;
  const SVG = 'http://www.w3.org/2000/svg';
  // The drawing: seconds 0 to 17 across, one row per alarm; its labels are 13 units high, so
  // that they stay readable where the drawing is scaled down to a narrow pane.
  const LEFT = 104, RIGHT = 632, TOP = 12, ROW = 18, SPAN = 17;
  const BOTTOM = TOP + ROW * WAKE.length;
  // How long the prints must pause before the drawing follows them, and how long it waits at
  // most, in ms.
  const QUIET_MS = 80;
  const DRAW_WAIT_MS = 400;

  const settings = {colours: false};

  function colourOf(thread) { return COLOURS[thread] || COLOURS[0]; }

  // Numbers as a German reader writes them: 3,204 s.
  const decimal = (value, digits) => value.toFixed(digits).replace('.', ',');
  const threadName = thread => (thread > 0 ? `Thread ${thread}: Alarm ${thread - 1}` :
                                             'Hauptthread');
  const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;
  // How long a garbled screen stayed, or that no frame of the page ever showed it.
  const howLong = stretch => (stretch.seen ?
      `${Math.round(stretch.until - stretch.at)} ms zu sehen` :
      'überschrieben, bevor ein Bild der Seite ihn zeigte');

  // The text for the terminal: in the colour of its thread when the colours are on.
  function paint(text, thread) {
    if (!settings.colours || thread === undefined) return text;
    const [r, g, b] = colourOf(thread).match(/\w\w/g).map(hex => parseInt(hex, 16));
    return `\x1b[38;2;${r};${g};${b}m${text}\x1b[39m`;
  }

  function element(name, attributes, parent) {
    const node = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    if (parent) parent.append(node);
    return node;
  }

  const x = seconds => LEFT + (RIGHT - LEFT) * Math.min(Math.max(seconds, -0.5), SPAN) / SPAN;
  const y = idx => TOP + ROW * idx + ROW / 2;

  // The screen a stretch left, as the page's terminal draws it: LF starts a new line, CR goes
  // back to its start, a full line wraps; each cell keeps the thread that wrote it.
  function render(pieces) {
    const cells = [];
    let row = 0;
    let col = 0;
    const put = (char, thread) => {
      if (col >= COLS) {
        row += 1;
        col = 0;
      }
      while (cells.length <= row) cells.push([]);
      cells[row][col] = [char, thread];
      col += 1;
    };
    for (const [text, thread] of pieces) {
      for (const char of text) {
        if (char === '\n') {
          row += 1;
          col = 0;
        } else if (char === '\r') {
          col = 0;
        } else if (char >= ' ') {
          put(char, thread);
        }
      }
    }
    return cells.slice(-ROWS);
  }

  // The replay of a garbled screen: one box over the page for all timelines, so that it never
  // takes room from a terminal. Escape, a click elsewhere or its button closes it.
  let replay = null;
  let opener = null;
  function replayBox() {
    if (replay) return replay;
    replay = document.createElement('div');
    replay.className = 'replay';
    replay.hidden = true;
    replay.setAttribute('role', 'dialog');
    replay.setAttribute('aria-label', 'Vermischter Bildschirm, noch einmal gezeigt');
    replay.innerHTML = '<p class="caption"></p><pre></pre>' +
                       '<button type="button" class="close">Schließen</button>';
    replay.querySelector('.close').addEventListener('click', closeReplay);
    document.body.append(replay);
    // Ahead of the page's own handler, so that the Escape that closes the box is no key for
    // the programs, and neither is the click that closes it.
    window.addEventListener('keydown', event => {
      if (event.key !== 'Escape' || replay.hidden) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      closeReplay();
    }, true);
    let swallow = false;
    window.addEventListener('pointerdown', event => {
      swallow = !replay.hidden && !replay.contains(event.target) &&
                !event.target.closest('.timeline .marks');
      if (swallow) closeReplay(false);
    }, true);
    window.addEventListener('click', event => {
      if (!swallow) return;
      swallow = false;
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
    return replay;
  }

  function closeReplay(refocus = true) {
    if (!replay || replay.hidden) return;
    replay.hidden = true;
    if (refocus && opener && opener.isConnected) opener.focus({preventScroll: true});
  }

  function showScreen(stretch, origin, from) {
    const box = replayBox();
    opener = from;
    const threads = [...new Set(stretch.pieces.map(([, thread]) => thread))].sort();
    box.querySelector('.caption').textContent =
        `Vermischter Bildschirm ab ${decimal((stretch.at - origin) / 1000, 3)} s, ` +
        `${howLong(stretch)}. Text von ${threads.map(threadName).join(', ')}`;
    const screen = box.querySelector('pre');
    screen.replaceChildren();
    for (const line of render(stretch.pieces)) {
      for (let col = 0; col < line.length; col++) {
        const [char, thread] = line[col] || [' ', 0];
        const span = document.createElement('span');
        span.textContent = char;
        span.style.color = colourOf(thread);
        span.title = threadName(thread);
        screen.append(span);
      }
      screen.append('\n');
    }
    box.hidden = false;
    box.querySelector('.close').focus({preventScroll: true});
  }

  function axes(svg) {
    for (let second = 0; second <= SPAN; second++) {
      element('line', {x1: x(second), x2: x(second), y1: TOP, y2: BOTTOM, class: 'grid'}, svg);
      if (second % 2 === 0) {
        element('text', {x: x(second), y: BOTTOM + 13, class: 'axis'}, svg).textContent = second;
      }
    }
    for (const [idx, wake] of WAKE.entries()) {
      element('text', {x: LEFT - 6, y: y(idx) + 4.5, class: 'row'}, svg).textContent =
          `Alarm ${idx} (${wake} s)`;
    }
    element('text', {x: RIGHT, y: BOTTOM + 28, class: 'axis end'}, svg).textContent =
        'Sekunden seit dem Start';
  }

  // One pane's timeline, under its terminal. start() begins a run, add() takes every print.
  // The drawing is one tab stop: the arrow keys walk its bells and garbled screens, each with
  // a name for screen readers, and Enter shows a garbled screen again.
  let timelines = 0;
  function create(container) {
    const prefix = `timeline-${++timelines}`;
    const box = document.createElement('div');
    box.className = 'timeline';
    const count = document.createElement('p');
    count.className = 'garbled';
    count.title = 'Bildschirme zwischen zwei Löschungen, auf denen nicht genau eine ganze ' +
                  'Statuszeile stand, weil sich Text mehrerer Threads vermischt hat';
    const marks = document.createElement('div');
    marks.className = 'marks';
    marks.tabIndex = 0;
    marks.setAttribute('role', 'listbox');
    const svg = element('svg', {viewBox: `0 0 ${RIGHT + 8} ${BOTTOM + 32}`, role: 'none',
                                preserveAspectRatio: 'xMinYMin meet'}, marks);
    box.append(count, marks);
    container.append(box);

    const timeline = {garbled: 0, seen: 0, stretches: 0};
    let state;
    let layer;
    let pending;
    let scheduled = false;
    let drawTimer = null;
    let drawAt = null;
    let lastAt = 0;
    let walk = [];
    let active = -1;

    function showCount() {
      const hidden = timeline.garbled - timeline.seen;
      const detail = `: ${timeline.seen} davon mindestens ein Bild lang zu sehen, ${hidden} ` +
                     `überschrieben, bevor ein Bild ${hidden === 1 ? 'ihn' : 'sie'} zeigte`;
      const text = `${timeline.garbled} von ${timeline.stretches} Bildschirmen ` +
                   `vermischt${timeline.garbled ? detail : ''}`;
      const name = `Zeitleiste: ${plural(state.redraws, 'Neuzeichnung', 'Neuzeichnungen')}, ` +
                   `${plural(state.bells, 'Glocke', 'Glocken')}, ` +
                   `${plural(timeline.garbled, 'vermischter Bildschirm',
                             'vermischte Bildschirme')}. Pfeiltasten gehen Glocken und ` +
                   'vermischte Bildschirme durch, die Eingabetaste zeigt einen noch einmal';
      // Written only when changed: most frames of a run change neither.
      if (count.textContent !== text) count.textContent = text;
      if (marks.getAttribute('aria-label') !== name) marks.setAttribute('aria-label', name);
    }

    function choose(index) {
      if (!walk.length) return;
      if (active >= 0) walk[active].node.classList.remove('active');
      active = Math.max(0, Math.min(walk.length - 1, index));
      walk[active].node.classList.add('active');
      marks.setAttribute('aria-activedescendant', walk[active].node.id);
    }

    function mark(node, name, stretch) {
      node.id = `${prefix}-${walk.length}`;
      node.setAttribute('role', 'option');
      node.setAttribute('aria-label', name);
      element('title', {}, node).textContent = name;
      const index = walk.length;
      walk.push({node, stretch});
      node.addEventListener('click', () => {
        choose(index);
        if (stretch) showScreen(stretch, state.origin, marks);
      });
    }

    marks.addEventListener('keydown', event => {
      const moves = {ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1};
      if (event.key in moves) {
        choose(active < 0 ? 0 : active + moves[event.key]);
      } else if (event.key === 'Home' || event.key === 'End') {
        choose(event.key === 'Home' ? 0 : walk.length - 1);
      } else if (event.key === 'Enter' || event.key === ' ') {
        if (active >= 0 && walk[active].stretch) {
          showScreen(walk[active].stretch, state.origin, marks);
        }
      } else {
        return;
      }
      event.preventDefault();
    });

    function draw() {
      drawAt = null;
      if (state.origin === null) return;
      const seconds = at => (at - state.origin) / 1000;
      for (const item of pending.splice(0)) {
        if (item.kind === 'redraw') {
          element('line', {x1: x(seconds(item.at)), x2: x(seconds(item.at)),
                           y1: y(item.idx) - 6, y2: y(item.idx) + 6, stroke: colourOf(item.thread),
                           class: 'tick'}, layer.ticks);
        } else if (item.kind === 'bell') {
          const star = element('text', {x: x(seconds(item.at)), y: y(item.idx) + 6,
                                        class: 'bell'}, layer.bells);
          star.textContent = '★';
          mark(star, `Alarm ${item.idx} klingelt bei ${decimal(seconds(item.at), 1)} s`, null);
        } else {
          const stretch = item.stretch;
          const left = x(seconds(stretch.at));
          const band = element('rect', {x: left - 1.5, y: TOP - 3,
                                        width: Math.max(3, x(seconds(stretch.until)) - left + 1.5),
                                        height: BOTTOM - TOP + 6, fill: GARBLE, class: 'garble'},
                               layer.garbles);
          mark(band, `vermischter Bildschirm bei ${decimal(seconds(stretch.at), 1)} s, ` +
                     howLong(stretch), stretch);
        }
      }
      showCount();
    }

    // Each frame of the page tells whether the screen of the moment was shown.
    function frame() {
      scheduled = false;
      state.frames += 1;
    }

    // The drawing waits until the prints pause: a second begins with a burst of them, its
    // redraws and bells, which the terminals must show at once, and every new mark makes the
    // browser lay out and paint the whole drawing again. A steady stream is drawn at least
    // every DRAW_WAIT_MS.
    function drawSoon() {
      lastAt = performance.now();
      if (drawAt === null) drawAt = lastAt;
      if (drawTimer === null) drawTimer = setTimeout(drawWhenQuiet, QUIET_MS);
    }

    function drawWhenQuiet() {
      drawTimer = null;
      const wait = Math.min(lastAt + QUIET_MS, drawAt + DRAW_WAIT_MS) - performance.now();
      if (wait > 0) {
        drawTimer = setTimeout(drawWhenQuiet, wait);
      } else {
        draw();
      }
    }

    function later(item) {
      if (item) pending.push(item);
      if (!scheduled) {
        scheduled = true;
        requestAnimationFrame(frame);
      }
      drawSoon();
    }

    // A stretch between two clears has ended: it is garbled unless it is one whole status line.
    function closeStretch(at) {
      const stretch = state.stretch;
      state.clears += 1;
      state.stretch = {at, until: at, pieces: [], frame: state.frames};
      // The first clear ends the title and the second begins the first redraw, so what lies
      // before the third is no redraw; the last clear, before the closing prompt, ends one.
      if (state.clears < 3) return;
      timeline.stretches += 1;
      stretch.until = at;
      // A frame of the page came while the stretch was the screen, so it was drawn at least once.
      stretch.seen = state.frames > stretch.frame;
      const text = stretch.pieces.map(([piece]) => piece).join('').replaceAll('\x07', '');
      if (WHOLE_LINE.test(text)) {
        later(null);
        return;
      }
      timeline.garbled += 1;
      if (stretch.seen) timeline.seen += 1;
      later({kind: 'garble', stretch});
    }

    function take(at, text, thread) {
      state.stretch.pieces.push([text, thread]);
      for (const match of text.matchAll(STATUS)) {
        const idx = Number(match[1]);
        state.lastIdx = idx;
        if (state.origin === null) state.origin = Math.floor(at / 1000) * 1000;
        state.redraws += 1;
        later({kind: 'redraw', at, idx, thread});
      }
      for (const char of text) {
        if (char !== '\x07') continue;
        const idx = ringing(thread, state.lastIdx);
        state.bells += 1;
        if (idx !== null && idx < WAKE.length) later({kind: 'bell', at, idx});
      }
    }

    timeline.start = () => {
      state = {origin: null, clears: 0, stretch: {at: 0, until: 0, pieces: [], frame: 0},
               lastIdx: null, redraws: 0, bells: 0, frames: 0};
      pending = [];
      walk = [];
      active = -1;
      marks.removeAttribute('aria-activedescendant');
      timeline.garbled = 0;
      timeline.seen = 0;
      timeline.stretches = 0;
      svg.replaceChildren();
      axes(svg);
      // The garbled screens above the ticks, to be found by the pointer; the bells on top.
      layer = {ticks: element('g', {}, svg), garbles: element('g', {}, svg),
               bells: element('g', {}, svg)};
      closeReplay(false);
      showCount();
    };

    // Every print of the run, in the order and at the time it reached the page.
    timeline.add = (at, text, thread) => {
      const parts = text.split(CLEAR);
      for (const [number, part] of parts.entries()) {
        if (number > 0) closeStretch(at);
        if (part) take(at, part, thread);
      }
      later(null);
    };

    timeline.start();
    return timeline;
  }

  // The alarm a bell rang for: in the threaded programs thread n + 1 rings alarm n; on one
  // thread a bell follows its alarm's last redraw.
  function ringing(thread, lastIdx) { return thread > 0 ? thread - 1 : lastIdx; }

  // The switch for the terminals' colours, what each colour means, and what the timelines'
  // marks mean.
  function legend() {
    const box = document.createElement('div');
    box.className = 'legends';
    const threads = document.createElement('p');
    threads.className = 'thread-legend';
    const label = document.createElement('label');
    const toggle = document.createElement('input');
    toggle.type = 'checkbox';
    toggle.checked = settings.colours;
    toggle.addEventListener('change', () => {
      settings.colours = toggle.checked;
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
    const kinds = document.createElement('p');
    kinds.className = 'mark-legend';
    kinds.innerHTML = 'In den Zeitleisten: <span class="tick-key"></span> Neuzeichnung in der ' +
                      'Farbe ihres Threads, <span class="bell-key">★</span> Glocke, ' +
                      '<span class="garble-key"></span> vermischter Bildschirm (ein Klick ' +
                      'zeigt ihn noch einmal)';
    kinds.querySelector('.garble-key').style.setProperty('--colour', GARBLE);
    box.append(threads, kinds);
    return box;
  }

  return {create, legend, paint, ringing, settings, COLOURS, decimal, plural};
})();
