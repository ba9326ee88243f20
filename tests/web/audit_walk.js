'use strict';
// The states of the page that a class meets, one after another in one load, each checked by
// axe-core. Run inside the page after axe itself, as text, by audit.js in Chromium and Firefox
// and by audit_test.py over WebDriver in WebKitGTK; the hosts press the keys and size the
// window, which a script in the page cannot do as a person does, and the page does the rest.
//
// A step: what the page is to do first (act), then the key the host presses or the size it
// gives the window (and waits for), then what the page must show (ready) before the state is
// checked (audit). The host sets window.auditTexts, the title's and the closing prompt's
// last words, from the screen's facts.
window.auditWalk = (() => {
  const PHONE = [390, 844];
  const DESK = [1366, 768];

  const visible = element => element.getClientRects().length > 0;
  const button = label => [...document.querySelectorAll('button')].find(
      control => control.textContent.trim() === label && visible(control));
  const press = label => {
    const control = button(label);
    if (!control) throw new Error(`no button „${label}“ on view`);
    control.click();
  };
  // Every terminal shows the text on its rows.
  const allShow = text => {
    const panes = [...document.querySelectorAll('.pane')];
    return panes.length > 0 && panes.every(pane => [...pane.querySelectorAll('.xterm-rows > div')]
        .some(row => row.textContent.replace(/\u00a0/g, ' ').includes(text)));
  };
  const stepView = () => document.querySelector('dialog.steps');
  // A file the page must refuse, handed to it as „Lauf öffnen“ hands one, else dropped on it.
  const offer = (name, text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], name, {type: 'application/json'}));
    const picker = document.querySelector('input[type="file"]');
    if (picker) {
      picker.files = data.files;
      picker.dispatchEvent(new Event('change', {bubbles: true}));
    } else {
      window.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true,
                                                  cancelable: true}));
    }
  };
  const refusal = () => [...document.querySelectorAll('[role="alert"]')].find(
      box => visible(box) && box.textContent.trim());

  const steps = [
    // With a new version of the site on offer in the header from here on, as the service
    // worker (none serves this load) tells the page of one.
    {name: 'title', act: () => navigator.serviceWorker.dispatchEvent(
        new MessageEvent('message', {data: {alarmsUpdate: 'audit'}})),
     size: DESK, ready: () => allShow(window.auditTexts.title) && button('Neue Version laden'),
     audit: true},
    {name: 'mid-run', act: () => document.getElementById('panes').focus(), key: ' ',
     ready: () => allShow('Idx:'), audit: true},
    {name: 'closing', ready: () => allShow(window.auditTexts.closing), audit: true},
    // From a mark of a timeline, as a click on it opens it, a garbled screen's where a run
    // has one; its screen after one step.
    {name: 'step view', act: () => {
      const mark = document.querySelector('.timeline .garble') ||
                   document.querySelector('.timeline .bell');
      if (!mark) throw new Error('no mark on a timeline');
      mark.dispatchEvent(new MouseEvent('click', {bubbles: true}));
    }, ready: () => stepView()?.open, audit: true},
    {name: 'step view, a step on', act: () => {
      stepView().querySelector('[data-go="next"]').click();
    }, ready: () => stepView()?.open, audit: true},
    {name: 'enlarged timeline', act: () => {
      stepView().querySelector('.close').click();
      press('Zeitleiste vergrößern');
    }, ready: () => document.querySelector('.timeline.enlarged'), audit: true},
    {name: 'phone', act: () => press('Zeitleiste verkleinern'), size: PHONE,
     ready: () => !document.querySelector('.timeline.enlarged'),
     audit: true},
    {name: 'phone, enlarged timeline', act: () => press('Zeitleiste vergrößern'),
     ready: () => document.querySelector('.timeline.enlarged'), audit: true},
    {name: 'refusal', act: () => {
      press('Zeitleiste verkleinern');
      offer('kein-lauf.json', '{"format": "etwas anderes"}');
    }, size: DESK, ready: refusal, audit: true},
    {name: 'opened run', act: () => press('Beispiel-Lauf öffnen'),
     ready: () => !refusal() && document.querySelector('#panes .pane.recorded'), audit: true},
    // The class's run and the example, one program's timelines one above the other.
    {name: 'runs compared', act: () => press('Läufe vergleichen'),
     ready: () => document.querySelectorAll('#compare:not([hidden]) .compare-run').length > 1,
     audit: true},
  ];

  // Two frames with no drawing of a timeline due: the page has laid out what it shows.
  const frames = () => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));
  async function settle() {
    for (let n = 0; n < 200; n++) {
      await frames();
      if (!document.querySelector('.timeline[data-due]')) return;
    }
  }

  async function waitFor(step, seconds) {
    const deadline = performance.now() + seconds * 1000;
    while (!step.ready()) {
      if (performance.now() > deadline) {
        throw new Error(`the page did not reach the state „${step.name}“ in ${seconds} s ` +
                        `(its window ${innerWidth}x${innerHeight})`);
      }
      await new Promise(done => setTimeout(done, 50));
    }
    await settle();
  }

  // What the host needs to know of each step, each size a copy: Firefox's driver hands back
  // an array met twice as nothing the second time.
  const plan = () => steps.map(({name, key, size, audit}) => ({name, key, size: size && [...size],
                                                               audit}));

  function act(index) {
    if (steps[index].act) steps[index].act();
  }

  // WCAG 2.0 to 2.2, A and AA, and axe's best practices. The programs' frames are checked as
  // frames (their titles) but not inside: they hold only the programs' scripts, nothing shown.
  const RULES = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];
  async function check(index, seconds) {
    const step = steps[index];
    await waitFor(step, seconds);
    if (!step.audit) return {name: step.name};
    const result = await axe.run(document, {runOnly: {type: 'tag', values: RULES},
                                            iframes: false, resultTypes: ['violations']});
    return {
      name: step.name, url: location.href, size: [innerWidth, innerHeight],
      violations: result.violations.map(rule => ({
        id: rule.id, impact: rule.impact, help: rule.help, tags: rule.tags,
        nodes: rule.nodes.map(node => ({target: node.target.join(' '), html: node.html.slice(0, 200),
                                        summary: node.failureSummary})),
      })),
      passes: result.passes.length,
    };
  }

  return {plan, act, check, ready: index => Boolean(steps[index].ready()),
          version: () => axe.version};
})();
