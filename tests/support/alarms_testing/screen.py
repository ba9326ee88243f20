"""What the programs show: the title, the closing prompt and the status line, as rows of the
screen and as the bytes a program writes (a terminal turns each line feed into CR LF)."""

import re

WAKE = [5, 10, 15, 8, 7]

TITLE = ['', '       Velmorand:', '       Programm zum mehrfachen Wecken', '',
         '       (mit bel. Taste weiter)']
CLOSING = ['', '       Beendigung mit bel. Taste']
TITLE_BYTES = (b'\n\r       Velmorand:\n\r       Programm zum mehrfachen Wecken'
               b'\n\n       (mit bel. Taste weiter)\n')
CLOSING_BYTES = b'\n\r       Beendigung mit bel. Taste\n\r       '
TITLE_WAIT = b'(mit bel. Taste weiter)'
CLOSING_WAIT = b'Beendigung mit bel. Taste'

HOME = b'\x1b[H'
CLEAR = HOME + b'\x1b[2J'

# The status line's parts, each a print of its own: the head with the alarm's index and the
# elapsed second, then the wake times.
HEAD = '       [Idx:{idx}]   Zeit:{tj:3d}  [Weckzeiten:'
TIMES = ''.join(f'{wake:4d}' for wake in WAKE) + ']'


def status_text(idx, tj):
    """The status row of alarm idx at elapsed second tj, as the screen shows it."""
    return HEAD.format(idx=idx, tj=tj) + TIMES


def status_bytes(idx, tj):
    """One redraw's prints after its clear, as the program writes them."""
    return b'\n\r' + status_text(idx, tj).encode() + b'\r'


def _pattern(signed=False):
    """The head as a pattern, the index and the second captured; a second below zero only if
    `signed`, where a wrong second is to be read rather than to fail the match."""
    second = r'( *-?\d+)' if signed else r'( *\d+)'
    return re.escape(HEAD).replace(re.escape('{idx}'), r'(\d)').replace(
        re.escape('{tj:3d}'), second)


# The first print of a redraw, in the bytes a terminal received; a print is never split, even
# where redraws interleave.
STATUS = re.compile(rb'\n\r' + _pattern(signed=True).encode())
# The same at the start of a row of the screen.
HEADER = re.compile(_pattern())
# The head just after a clear, as a terminal receives it.
HEADER_BYTES = re.compile(rb'\r\n\r' + _pattern().encode())
# A whole status row of the screen.
WHOLE_ROW = re.compile(_pattern() + re.escape(TIMES))
# One redraw as the terminal delivers it when nothing came between its prints; a bell may
# follow it.
WHOLE_LINE = re.compile(rb'\r\n\r' + _pattern().encode() + re.escape(TIMES).encode() +
                        rb'\r')
# The elapsed second of any redraw, whole or not.
SHOWN = re.compile(rb'Zeit: *(\d+)')


def whole_line(piece):
    """The match if the stretch between two clears is one whole status line, else None."""
    return WHOLE_LINE.fullmatch(piece.replace(b'\a', b''))
