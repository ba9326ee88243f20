"""What the programs show, read from alarm/screen.json, the one place that states it: the wake
times, the title, the closing prompt and the status line, as rows of the screen and as the bytes
a program writes (a terminal turns each line feed into CR LF)."""

import itertools
import json
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))))
FACTS_FILE = os.path.join(ROOT, 'alarm', 'screen.json')

with open(FACTS_FILE, encoding='utf-8') as _f:
    FACTS = json.load(_f)

WAKE = list(FACTS['wake_times'])
# When each alarm of a sequential program rings: once every alarm before it has rung.
SEQUENTIAL_BELLS = list(itertools.accumulate(WAKE, max))

TITLE_PRINTS = list(FACTS['title'])
CLOSING_PRINT = FACTS['closing']
BELL = FACTS['bell']


def rows(text):
    """The screen's rows that a text printed from the top left corner fills."""
    return [row.strip('\r') for row in text.replace('\r\n', '\n').split('\n')]


def _last_words(text):
    return text.strip(' \r\n')


TITLE_BYTES = ''.join(TITLE_PRINTS).encode()
CLOSING_BYTES = CLOSING_PRINT.encode()
# The rows of the title and the closing screen, as a terminal shows them, without the empty
# ends.
TITLE = rows(''.join(TITLE_PRINTS).rstrip('\n'))
CLOSING = rows(CLOSING_PRINT.rstrip(' \r\n'))
# What to wait for: the last words of the title screen and of the closing prompt.
TITLE_TEXT = _last_words(TITLE_PRINTS[-1])
CLOSING_TEXT = _last_words(CLOSING_PRINT)
TITLE_WAIT = TITLE_TEXT.encode()
CLOSING_WAIT = CLOSING_TEXT.encode()

CLEAR = FACTS['clear'].encode()
HOME = CLEAR[:CLEAR.index(b'\x1b', 1)]

COLUMNS = FACTS['terminal']['columns']
ROWS = FACTS['terminal']['rows']

# The status line's parts, each a print of its own: the head with the alarm's index and the
# elapsed second, then each wake time, then the end.
HEAD_PRINT = FACTS['status']['head']
WAKE_PRINT = FACTS['status']['wake']
END_PRINT = FACTS['status']['end']
WAKE_PRINTS = [WAKE_PRINT % wake for wake in WAKE]
# The head's text before its first number, which every redraw's first print starts with.
HEAD_START = HEAD_PRINT[:HEAD_PRINT.index('%')]
# The head's words after its last number ("[Weckzeiten:"), on the screen in every status row.
HEAD_LABEL = re.split(r'%\d*d', HEAD_PRINT)[-1].strip()
# The head as the screen shows it, with {idx} and {tj:3d} for Python's format.
HEAD = HEAD_PRINT.lstrip('\n\r').replace('%d', '{idx}', 1)
HEAD = re.sub(r'%(\d*)d', r'{tj:\1d}', HEAD, count=1)
TIMES = ''.join(WAKE_PRINTS) + END_PRINT.rstrip('\r')


def status_text(idx, tj):
    """The status row of alarm idx at elapsed second tj, as the screen shows it."""
    return HEAD.format(idx=idx, tj=tj) + TIMES


def status_prints(idx, tj):
    """One redraw's prints after its clear, each as the program writes it."""
    return [HEAD_PRINT % (idx, tj)] + WAKE_PRINTS + [END_PRINT]


def status_bytes(idx, tj):
    """One redraw's prints after its clear, as the program writes them."""
    return ''.join(status_prints(idx, tj)).encode()


def head_pattern(signed=False):
    """The head's printed text as a pattern, the index and the second captured; a second below
    zero only if `signed`, where a wrong second is to be read rather than to fail the match."""
    second = r'( *-?\d+)' if signed else r'( *\d+)'
    before, between, after = re.split(r'%\d*d', HEAD_PRINT.lstrip('\n\r'))
    return re.escape(before) + r'(\d+)' + re.escape(between) + second + re.escape(after)


_LEAD = re.escape(HEAD_PRINT[:len(HEAD_PRINT) - len(HEAD_PRINT.lstrip('\n\r'))])

# The first print of a redraw, in the bytes a terminal received; a print is never split, even
# where redraws interleave.
STATUS = re.compile(_LEAD.encode() + head_pattern(signed=True).encode())
# The same at the start of a row of the screen.
HEADER = re.compile(head_pattern())
# The head just after a clear, as a terminal receives it (its line feed turned into CR LF).
HEADER_BYTES = re.compile(rb'\r' + _LEAD.encode() + head_pattern().encode())
# A whole status row of the screen.
WHOLE_ROW = re.compile(head_pattern() + re.escape(TIMES))
# One redraw as the terminal delivers it when nothing came between its prints; a bell may
# follow it.
WHOLE_LINE = re.compile(rb'\r' + _LEAD.encode() + head_pattern().encode() +
                        re.escape(''.join(WAKE_PRINTS) + END_PRINT).encode())
# The elapsed second of any redraw, whole or not.
SHOWN = re.compile(re.escape(re.split(r'%\d*d', HEAD_PRINT)[1].split()[-1]).encode() + rb' *(\d+)')


def whole_line(piece):
    """The match if the stretch between two clears is one whole status line, else None."""
    return WHOLE_LINE.fullmatch(piece.replace(BELL.encode(), b''))


def foreign_wake_times(row_rest):
    """What a status row shows after its label ("[Weckzeiten:") that is not a wake time of the
    table: the four-column pieces, whole or cut off at the end, that no wake print starts
    with. A row a screen shows garbled still holds only wake prints there."""
    rest = row_rest.rstrip().rstrip(END_PRINT.strip())
    width = len(WAKE_PRINTS[0])
    pieces = [rest[at:at + width] for at in range(0, len(rest), width)]
    return [piece.strip() for piece in pieces
            if not any(wake.startswith(piece) for wake in WAKE_PRINTS)]


def wake_list(language, order=None):
    """The wake times as a text states them: "5, 10, 15, 8 and 7", in German with "und";
    sorted if `order` is 'sorted'."""
    times = sorted(WAKE) if order == 'sorted' else WAKE
    word = {'en': 'and', 'de': 'und'}[language]
    head = ', '.join(str(wake) for wake in times[:-1])
    return f'{head} {word} {times[-1]}' if head else str(times[-1])
