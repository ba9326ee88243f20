#pragma once

// Keys from the bytes a terminal sends. A key is a control sequence (ESC [ or ESC O, parameter
// and intermediate bytes, a final byte), ESC before one character (Alt), a lone ESC, one UTF-8
// character or one other byte; a byte that is not well-formed UTF-8 is a key of its own. Only
// the grammar decides, so a key nobody listed is still taken whole.

#include <cstddef>

// Where a byte stands in the key read so far.
enum class KeyStep {
  kMore,   // belongs to the key, which may go on
  kWhole,  // belongs to the key, which is now whole
  kApart,  // cannot continue the key, which ended before it; it begins the next one
};

// What the next byte of a key may be. Starts empty, before the first byte of a key.
struct KeyScan {
  unsigned char nState = 0;
  unsigned char nUtf8Left = 0;  // continuation bytes still due
  unsigned char byUtf8Low = 0;  // the range of the next one, narrower after some lead bytes
  unsigned char byUtf8High = 0;
};

KeyStep ScanKeyByte(KeyScan& ks, unsigned char by);

// What a read of one byte returns instead of a byte.
inline constexpr int kNoByte = -1;      // none came within the wait
inline constexpr int kEndOfInput = -2;  // end of file or an error: none ever will

// How long the rest of a key may take after its first byte. Long enough for a sequence that a
// terminal or a remote link delivers in pieces; short enough that a lone Escape feels at once.
inline constexpr int kKeyPauseMs = 50;

// The input keys are read from. pfnReadByte returns one byte, waiting at most msWait
// milliseconds, or without limit when msWait is negative.
struct KeyInput {
  int (*pfnReadByte)(void* pvContext, int msWait);
  void* pvContext;
  int byAhead = kNoByte;  // read past the last key: the first byte of the next
};

struct Key {
  std::size_t cb;  // its bytes; 0 at the end of the input, which counts as a key
  int nCodes;      // 2 for an escape sequence, as the Windows console reports function and
                   // cursor keys (and Alt with a key); 1 for any other key
};

// Reads one key. Only its first byte is waited for without limit; each later one for at most
// kKeyPauseMs, so a sequence cut short or an Escape on its own ends the key, never the wait.
Key ReadKey(KeyInput& ki);
