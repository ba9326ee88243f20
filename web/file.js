// The page opened as a file (file://), where the browser loads no module script, so the page's
// own modules never run: this classic script alone says what to do instead. Its names stay in
// its block, out of the page's global scope.
{
  if (location.protocol === 'file:') {
    const [title, text] = ['Die Seite ist als Datei geöffnet, nicht über einen Webserver.',
         'Die Programme brauchen einen. Im Projektordner startet <code>tools/web.sh</code> einen ' +
         'und nennt die Adresse (http://127.0.0.1:8000/). Jeder andere Webserver, der diesen ' +
         'Ordner ausliefert, tut es auch, etwa <code>python3 -m http.server</code> im Ordner ' +
         'der Seite; dann http://127.0.0.1:8000/ im Browser öffnen.'];
    const notice = document.createElement('div');
    notice.className = 'notice';
    notice.setAttribute('role', 'status');
    notice.dataset.kind = 'file';
    notice.innerHTML = '<h2></h2><p></p>';
    notice.querySelector('h2').textContent = title;
    notice.querySelector('p').innerHTML = text;
    const panes = document.getElementById('panes');
    panes.replaceChildren(notice);
    panes.classList.add('noticed');
  }
}
