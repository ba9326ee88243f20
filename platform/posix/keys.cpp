#include "posix/keys.h"

namespace {

constexpr unsigned char kEscape = 0x1b;

enum : unsigned char {
  kStart,            // nothing read yet
  kAfterEscape,      // ESC: alone it is the Escape key
  kAfterTwoEscapes,  // ESC ESC: Alt with a sequence may follow (as rxvt sends Alt+Up)
  kSequenceFirst,    // ESC [: the first byte after the introducer
  kSequence,         // in a control sequence, before its final byte
  kFinalOnly,        // ESC [ [: the Linux console's F1 to F5 end with one more byte
  kUtf8,             // inside a UTF-8 character
};

// Starts a UTF-8 character at its lead byte; false if the byte cannot lead one. The ranges of the
// first continuation byte keep out overlong forms, surrogates and code points past U+10FFFF.
bool StartUtf8(KeyScan& ks, unsigned char by) {
  ks.byUtf8Low = 0x80;
  ks.byUtf8High = 0xbf;
  if (by >= 0xc2 && by <= 0xdf) {
    ks.nUtf8Left = 1;
  } else if (by >= 0xe0 && by <= 0xef) {
    ks.nUtf8Left = 2;
    if (by == 0xe0) ks.byUtf8Low = 0xa0;
    if (by == 0xed) ks.byUtf8High = 0x9f;
  } else if (by >= 0xf0 && by <= 0xf4) {
    ks.nUtf8Left = 3;
    if (by == 0xf0) ks.byUtf8Low = 0x90;
    if (by == 0xf4) ks.byUtf8High = 0x8f;
  } else {
    return false;
  }
  ks.nState = kUtf8;
  return true;
}

bool IsFinalByte(unsigned char by) { return by >= 0x40 && by <= 0x7e; }

// Parameter bytes (0x30-0x3F) and intermediate bytes (0x20-0x2F). They are taken in either
// order, so a terminal that breaks the order still has its sequence consumed whole.
bool IsInnerByte(unsigned char by) { return by >= 0x20 && by <= 0x3f; }

KeyStep OpenSequence(KeyScan& ks, unsigned char by) {
  if (by == '[') {
    ks.nState = kSequenceFirst;
  } else if (by == 'O') {
    ks.nState = kSequence;  // SS3: a final byte follows, some terminals put parameters first
  } else {
    return KeyStep::kApart;
  }
  return KeyStep::kMore;
}

}  // namespace

KeyStep ScanKeyByte(KeyScan& ks, unsigned char by) {
  switch (ks.nState) {
    case kStart:
      if (by == kEscape) {
        ks.nState = kAfterEscape;
        return KeyStep::kMore;
      }
      // A byte that cannot begin a UTF-8 character is a key by itself.
      return StartUtf8(ks, by) ? KeyStep::kMore : KeyStep::kWhole;
    case kAfterEscape:
      if (by == kEscape) {
        ks.nState = kAfterTwoEscapes;
        return KeyStep::kMore;
      }
      if (by == '[' || by == 'O') return OpenSequence(ks, by);
      // Alt with a character: with a UTF-8 one, the key lasts as long as the character. A byte
      // that is no character leaves the Escape on its own.
      if (by < 0x80) return KeyStep::kWhole;
      return StartUtf8(ks, by) ? KeyStep::kMore : KeyStep::kApart;
    case kAfterTwoEscapes:
      return OpenSequence(ks, by);
    case kSequenceFirst:
      if (by == '[') {
        ks.nState = kFinalOnly;
        return KeyStep::kMore;
      }
      ks.nState = kSequence;
      [[fallthrough]];
    case kSequence:
      if (IsInnerByte(by)) return KeyStep::kMore;
      return IsFinalByte(by) ? KeyStep::kWhole : KeyStep::kApart;
    case kFinalOnly:
      return IsFinalByte(by) ? KeyStep::kWhole : KeyStep::kApart;
    case kUtf8:
      if (by < ks.byUtf8Low || by > ks.byUtf8High) return KeyStep::kApart;
      ks.byUtf8Low = 0x80;
      ks.byUtf8High = 0xbf;
      return --ks.nUtf8Left == 0 ? KeyStep::kWhole : KeyStep::kMore;
  }
  return KeyStep::kWhole;
}

Key ReadKey(KeyInput& ki) {
  int by = ki.byAhead;
  ki.byAhead = kNoByte;
  if (by < 0) by = ki.pfnReadByte(ki.pvContext, -1);
  if (by < 0) return {0, 1};

  KeyScan ks;
  const bool bEscape = by == kEscape;
  KeyStep step = ScanKeyByte(ks, static_cast<unsigned char>(by));
  std::size_t cb = 1;
  while (step == KeyStep::kMore) {
    by = ki.pfnReadByte(ki.pvContext, kKeyPauseMs);
    if (by < 0) break;
    step = ScanKeyByte(ks, static_cast<unsigned char>(by));
    if (step == KeyStep::kApart) {
      ki.byAhead = by;
      break;
    }
    ++cb;
  }
  return {cb, bEscape && cb > 1 ? 2 : 1};
}
