#!/usr/bin/python3
"""Keys: at the title, during the alarms and at the closing prompt, on a pseudo-terminal; keys
of several bytes, keys typed blind and a paste, none of them echoed, lost or left for the
shell.

usage: keys.py [--wine | --emulator COMMAND] PROGRAM SCENARIO

The keys are read by the platform layer, the same for every program. Each key case runs under
dash, which repairs nothing of the terminal after it: it presses one key at the title and,
where the program still waits, one at the closing prompt; afterwards the wrapper reads whatever
input is left, without waiting, as the next reader would.
"""

import os
import select
import threading

from alarms_testing.checks import (check, expect_screen, finish_cleanly, main, side_by_side,
                                   start, wait_for_second)
from alarms_testing.screen import CLOSING, CLOSING_TEXT, CLOSING_WAIT, TITLE_TEXT
from alarms_testing.terminal import Terminal, visible


def keys_queued(program):
    """A key typed during the alarms is neither echoed nor lost: it ends the closing wait."""
    term = start(program)
    term.send(' ')
    wait_for_second(term, 2)
    sent = len(term.data())
    term.send('q')
    term.wait_for_text(CLOSING_TEXT, 30, 'the closing prompt')
    # No other key comes: without the queued one the program would wait on past the timeout.
    finish_cleanly(term, 10, 'the queued key ending the closing wait')
    check(b'q' not in term.data()[sent:], term, 'the key typed during the alarms was echoed')


def arrow_key(program):
    """A key sent as several bytes: its first byte ends the title, the next the closing wait."""
    term = start(program)
    term.send('\x1b[A')
    wait_for_second(term, 0)
    term.wait_for_text(CLOSING_TEXT, 30, 'the closing prompt')
    finish_cleanly(term, 10, 'the arrow key\'s next byte ending the closing wait')


# After the program, reads for 0.3 s whatever input is there or comes, as the shell's next read
# would get it, then prints a marker. Echo stays off, so that input still coming cannot scroll
# the program's last screen away.
BLIND_WRAPPER = ('stty -g > before; "$@"; echo $? > rc; stty -g > after; '
                 'stty -icanon -echo min 0 time 3; dd bs=65536 count=1 of=left 2>/dev/null; '
                 'printf PROMPT')


def left_for_next_reader(term):
    """What the wrapper's read right after the program's end got: the shell's next read."""
    with open(os.path.join(term.dir, 'left'), 'rb') as f:
        return f.read()


def send_all(term, data, sent, stop):
    """Writes data to the terminal as a paste arrives, waiting while the terminal's input is
    full, until all is sent or stop is set; notes in sent[0] how much went."""
    view = memoryview(data)
    fd = term.child.child_fd
    try:
        while sent[0] < len(data) and not stop.is_set():
            if select.select([], [fd], [], 0.1)[1]:
                sent[0] += os.write(fd, view[sent[0]:sent[0] + 1024])
    except OSError:  # the terminal has gone
        pass


def blind_run(program, what, at_title=b' ', during=b'', at_closing=b''):
    """One run with keys typed blind: at_title at the title (written as a paste), during once
    the alarms run, at_closing at the closing prompt. Afterwards the next reader of the
    terminal must get nothing of them, and nothing of them was shown."""
    term = Terminal(program.argv, shell=['/bin/dash', '-c', BLIND_WRAPPER, 'dash', *program.argv])
    sent, stop = [0], threading.Event()
    # A daemon: a write that the terminal never takes must not keep the test from ending.
    writer = threading.Thread(target=send_all, args=(term, at_title, sent, stop), daemon=True)
    try:
        term.wait_for_text(TITLE_TEXT, 10, f'{what}: the title screen')
        shown = len(term.data())
        writer.start()
        wait_for_second(term, 1)
        if during:
            term.send(during)
        # From the bytes: input that comes after the end could scroll the screen.
        term.wait_until(lambda: CLOSING_WAIT in term.data(), 30,
                        f'{what}: the closing prompt')
        if at_closing:
            term.send(at_closing)
        finish_cleanly(term, 10, what)
        left = left_for_next_reader(term)
        check(left == b'', term, f'{what}: the next reader got {len(left)} bytes: '
                                 f'{visible(left, 200)}')
        check(b'TYPED' not in term.data()[shown:], term, f'{what}: the typed text was shown')
    finally:
        stop.set()
        if writer.is_alive():
            writer.join(2)
        term.close()
    print(f'ok: {what} ({sent[0]} bytes at the title)')


def typed_blind(program):
    """A command and Enter typed unseen during the alarms, or typed on after the key at the
    closing prompt, never reaches the shell; the first key typed during the alarms still ends
    the closing wait."""
    blind_run(program, 'typed during the alarms', during=b'echo TYPED\r')
    blind_run(program, 'typed after the closing key', at_closing=b'xecho TYPED\r')


def paste_at_title(program):
    """100 kB pasted at the title: its first key ends the title, its next the closing wait,
    and the rest, however much the terminal still sends after the end, is dropped."""
    paste = (b'echo TYPED\r' * 10000)[:100000]
    blind_run(program, '100 kB pasted at the title', at_title=paste)


# Notes the modes and the exit status, reads what input is left without waiting, then prints a
# marker where a shell would put its prompt.
KEYS_WRAPPER = ('stty -g > before; "$@"; echo $? > rc; stty -g > after; '
                'stty -icanon min 0 time 0; dd bs=4096 count=1 of=left 2>/dev/null; '
                'stty "$(cat before)"; printf PROMPT')
# Keys a terminal sends as an escape sequence: the Windows console gives them two codes, so one
# of them at the title also ends the closing wait.
ESCAPE_KEYS = {
    'Up': b'\x1b[A',
    'Left (application mode)': b'\x1bOD',
    'F1': b'\x1bOP',
    'F5': b'\x1b[15~',
    'Home': b'\x1b[H',
    'End': b'\x1b[F',
    'Delete': b'\x1b[3~',
    'PageUp': b'\x1b[5~',
    'Ctrl+Up': b'\x1b[1;5A',
}
ONE_CODE_KEYS = {
    'ä': 'ä'.encode(),
    '€ (3 bytes)': '€'.encode(),
    '😀 (4 bytes)': '😀'.encode(),
    'Enter': b'\r',
    'Tab': b'\t',
    'Backspace': b'\x7f',
    'Ctrl-D': b'\x04',
    'Escape': b'\x1b',
}
ALL_KEYS = {**ESCAPE_KEYS, **ONE_CODE_KEYS}

# (key at the title, key at the closing prompt or None): every key at the title, and every key
# at the closing prompt after a one-code key at the title.
KEY_RUNS = ([(name, None) for name in ESCAPE_KEYS] +
            [(list(ONE_CODE_KEYS)[n % len(ONE_CODE_KEYS)], name)
             for n, name in enumerate(ALL_KEYS)])
KEY_BATCHES = 9  # run as scenarios keys_1 to keys_9, the runs of each side by side


def start_under(program, wrapper):
    term = Terminal(program.argv, shell=['/bin/dash', '-c', wrapper, 'dash', *program.argv])
    term.wait_for_text(TITLE_TEXT, 10, 'the title screen')
    return term


def key_run(program, title_key, closing_key, wrapper=KEYS_WRAPPER, during=None):
    """One run: title_key at the title, then closing_key if the program still waits."""
    what = f'{title_key!r} at the title, {closing_key!r} at the closing prompt'
    term = start_under(program, wrapper)
    try:
        term.pump(0.2)
        term.send(ALL_KEYS[title_key])
        wait_for_second(term, 0)
        if during:
            during(term)
        term.wait_for_text(CLOSING_TEXT, 30, f'{what}: the closing prompt')
        if closing_key is None:
            check(title_key in ESCAPE_KEYS, term, f'{what}: the run needs a closing key')
            term.wait_until(lambda: term.eof, 10,
                            f'{what}: the second code of the title key to end the closing wait')
        else:
            term.pump(0.5)
            check(not term.eof, term,
                  f'{what}: the program ended without a key at the closing prompt')
            term.send(ALL_KEYS[closing_key])
        finish_cleanly(term, 10, what)
        left = left_for_next_reader(term)
        check(left == b'', term, f'{what}: left for the next reader: {visible(left)}')
        expect_screen(term, CLOSING + ['', 'PROMPT'], (3, 6),
                      f'{what}: the prompt after the end')
    finally:
        term.close()
    return what


def key_batch(number):
    def scenario(program):
        runs = KEY_RUNS[number - 1::KEY_BATCHES]
        side_by_side([lambda run=run: key_run(program, *run) for run in runs])
    scenario.__name__ = f'keys_{number}'
    scenario.__doc__ = f'Batch {number} of the key runs.'
    return scenario


def umlaut_key(program):
    """ä, two bytes in UTF-8, is one key at the title: the closing prompt waits for one more."""
    term = start(program, env={'LC_ALL': 'C.UTF-8'})
    term.send('ä'.encode())
    wait_for_second(term, 0)
    term.wait_for_text(CLOSING_TEXT, 30, 'the closing prompt')
    term.pump(0.5)
    check(not term.eof, term, 'the program ended without a key at the closing prompt')
    term.send('x')
    finish_cleanly(term, 10, 'the key at the closing prompt ending the run')


SCENARIOS = {f.__name__: f for f in [keys_queued, arrow_key, typed_blind, paste_at_title,
                                     umlaut_key] +
             [key_batch(n) for n in range(1, KEY_BATCHES + 1)]}

if __name__ == '__main__':
    main(SCENARIOS, __doc__)
