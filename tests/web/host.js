'use strict';
// A plain static host for the page's drivers, as a school's web server without settings: the
// site under a sub-path, no isolation headers, and a list of files (files.json) whose requests
// can be held unanswered, as an overloaded network holds them.
//   const site = await host.start(FOLDER, '/klasse/alarme/');
//   site.url; site.hang = true; site.held.length (requests held open); site.requests;
//   await site.close();

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.wasm': 'application/wasm', '.pdf': 'application/pdf',
  '.svg': 'image/svg+xml', '.png': 'image/png',
};

function start(folder, prefix) {
  const state = {hang: false, requests: [], held: []};
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://host');
    state.requests.push(url.pathname);
    if (!url.pathname.startsWith(prefix)) {
      response.writeHead(404).end();
      return;
    }
    let name = decodeURIComponent(url.pathname.slice(prefix.length)) || 'index.html';
    if (name.endsWith('/')) name += 'index.html';
    if (state.hang && name === 'files.json') {
      // Never answered while it hangs; closed with the host, or by the browser giving up.
      state.held.push(response);
      response.on('close', () => state.held.splice(state.held.indexOf(response), 1));
      return;
    }
    const file = path.join(folder, name);
    if (!file.startsWith(folder + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {'Content-Type': TYPES[path.extname(name)] ||
                                               'application/octet-stream',
                               'Content-Length': body.length});
      response.end(body);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => {
    state.url = `http://127.0.0.1:${server.address().port}${prefix}`;
    state.close = () => new Promise(done => {
      for (const held of [...state.held]) held.destroy();
      server.closeAllConnections();
      server.close(done);
    });
    resolve(state);
  }));
}

module.exports = {start};
