'use strict';
// The memory a browser holds: the PSS of its process and every process below it, in MB, by the
// kind of process, and the private part of it all. visits.js requires it; a driver in another
// language runs it:
//   node memory.js PID     prints {"kinds": {...}, "counts": {...}, "own": MB}

const fs = require('fs');
const path = require('path');

function memory(rootPid) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(Number(pid), Number(text.slice(text.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (error) {
      // gone meanwhile
    }
  }
  const inTree = pid => pid === rootPid ||
                        (parents.has(pid) && pid > 1 && inTree(parents.get(pid)));
  const kinds = {};
  const counts = {};
  let own = 0;
  for (const pid of parents.keys()) {
    if (!inTree(pid)) continue;
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const field = name => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)[1]) / 1024;
      const pss = field('Pss');
      own += field('Private_Clean') + field('Private_Dirty');
      // Chromium rewrites its processes' command lines into one string; WebKit's processes
      // are named by their programs.
      const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ').trim();
      const type = pid === rootPid ? 'browser' : /--type=([\w-]+)/.exec(line)?.[1] ??
                   (/-contentproc/.test(line) ? line.split(' ').pop() :
                                                path.basename(line.split(' ')[0]));
      kinds[type] = (kinds[type] ?? 0) + pss;
      counts[type] = (counts[type] ?? 0) + 1;
    } catch (error) {
      // gone meanwhile
    }
  }
  return {kinds, counts, own};
}

if (require.main === module) {
  process.stdout.write(JSON.stringify(memory(Number(process.argv[2]))) + '\n');
}

module.exports = {memory};
