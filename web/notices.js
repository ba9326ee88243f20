// What the page shows in the programs' place where they cannot start, one notice for each kind
// of trouble. The notice for a page opened as a file is file.js's, which runs where modules do
// not load.
const NOTICES = {
  insecure: ['Diese Adresse ist nicht sicher genug für die Programme.',
             'Die Threads der Programme teilen Speicher, und den geben Browser nur Seiten über ' +
             'https:// oder ' +
             'auf dem eigenen Rechner (127.0.0.1, localhost). Die Seite auf einen Server mit ' +
             'https legen oder auf dem Rechner öffnen, der sie ausliefert.'],
  noworker: ['Die Programme können hier nicht starten.',
             'Die Threads der Programme teilen Speicher, und den gibt der Browser nur einer ' +
             'Seite, die von ' +
             'anderen Seiten abgeschottet ist. Das besorgt hier ein Service Worker der Seite, ' +
             'doch dieser Browser lässt keinen zu (etwa in einem privaten Fenster). Ein ' +
             'normales Fenster hilft, oder ein Server, der zu jeder Datei diese zwei ' +
             'Kopfzeilen sendet: <code>Cross-Origin-Opener-Policy: same-origin</code> und ' +
             '<code>Cross-Origin-Embedder-Policy: require-corp</code>.'],
  failed: ['Die Programme können hier nicht starten.',
           'Die Threads der Programme teilen Speicher, und den gibt der Browser nur einer ' +
           'Seite, die von ' +
           'anderen Seiten abgeschottet ist. Das sollte der Service Worker dieser Seite ' +
           '(isolate.js) besorgen, doch auch nach dem Neuladen ist sie es nicht. Hilft ' +
           'erneutes Laden nicht, muss der Server zu jeder Datei diese zwei Kopfzeilen senden: ' +
           '<code>Cross-Origin-Opener-Policy: same-origin</code> und ' +
           '<code>Cross-Origin-Embedder-Policy: require-corp</code>.'],
  noshared: ['Die Programme können in diesem Browser nicht starten.',
             'Die Threads der Programme teilen Speicher über einen ' +
             '<code>SharedArrayBuffer</code>. Die Seite ist dafür von anderen Seiten ' +
             'abgeschottet, doch dieser Browser bietet ihn trotzdem nicht an. Getestet sind ' +
             'Chromium und Firefox, die ihn anbieten, und WebKitGTK, das ihn erst anbietet, ' +
             'wenn es mit der Umgebungsvariablen <code>JSC_useSharedArrayBuffer=1</code> ' +
             'gestartet wird.'],
  noprograms: ['Die Programme können nicht starten.',
               'Die Liste der Programme, <code>programs.json</code>, oder die Angaben zum ' +
               'Bildschirm, <code>screen.json</code>, fehlen im Ordner der Seite oder sind nicht ' +
               'lesbar. Den ganzen Ordner, den der Bau schreibt ' +
               '(<code>build/web/web/site/</code>), so, wie er ist, auf den Server kopieren.'],
  reloading: ['Die Seite wird für die Programme vorbereitet und gleich neu geladen …', ''],
};

export function showNotice(kind) {
  const [title, text] = NOTICES[kind];
  const notice = document.createElement('div');
  notice.className = 'notice';
  notice.setAttribute('role', 'status');
  notice.dataset.kind = kind;
  notice.innerHTML = '<h2></h2><p></p>';
  notice.querySelector('h2').textContent = title;
  notice.querySelector('p').innerHTML = text;
  const panes = document.getElementById('panes');
  panes.replaceChildren(notice);
  panes.classList.add('noticed');
}

