'use strict';
// The screen's texts the page's tests wait for, from the one file that holds them
// (alarm/screen.json): the last words of the title screen and of the closing prompt.
const fs = require('fs');
const path = require('path');

const SCREEN = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'alarm', 'screen.json'),
                                          'utf8'));
const lastWords = text => text.replace(/^[ \r\n]+|[ \r\n]+$/g, '');

module.exports = {SCREEN, TITLE_WAIT: lastWords(SCREEN.title[SCREEN.title.length - 1]),
                  CLOSING_WAIT: lastWords(SCREEN.closing)};
