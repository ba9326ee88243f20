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

// Starts a UTF-8 character at its lead byte; false if b cannot lead one. The ranges of the
// first continuation byte keep out overlong forms, surrogates and code points past U+10FFFF.
bool StartUtf8(KeyScan& ks, unsigned char b) {
  ks.bUtf8Low = 0x80;
  ks.bUtf8High = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) {
    ks.cUtf8Left = 1;
  } else if (b >= 0xe0 && b <= 0xef) {
    ks.cUtf8Left = 2;
    if (b == 0xe0) ks.bUtf8Low = 0xa0;
    if (b == 0xed) ks.bUtf8High = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    ks.cUtf8Left = 3;
    if (b == 0xf0) ks.bUtf8Low = 0x90;
    if (b == 0xf4) ks.bUtf8High = 0x8f;
  } else {
    return false;
  }
  ks.nState = kUtf8;
  return true;
}

bool IsFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7e; }

// Parameter bytes (0x30-0x3F) and intermediate bytes (0x20-0x2F). They are taken in either
// order, so a terminal that breaks the order still has its sequence consumed whole.
bool IsInnerByte(unsigned char b) { return b >= 0x20 && b <= 0x3f; }

KeyStep OpenSequence(KeyScan& ks, unsigned char b) {
  if (b == '[') {
    ks.nState = kSequenceFirst;
  } else if (b == 'O') {
    ks.nState = kSequence;  // SS3: a final byte follows, some terminals put parameters first
  } else {
    return KeyStep::kApart;
  }
  return KeyStep::kMore;
}

}  // namespace

KeyStep ScanKeyByte(KeyScan& ks, unsigned char b) {
  switch (ks.nState) {
    case kStart:
      if (b == kEscape) {
        ks.nState = kAfterEscape;
        return KeyStep::kMore;
      }
      // A byte that cannot begin a UTF-8 character is a key by itself.
      return StartUtf8(ks, b) ? KeyStep::kMore : KeyStep::kWhole;
    case kAfterEscape:
      if (b == kEscape) {
        ks.nState = kAfterTwoEscapes;
        return KeyStep::kMore;
      }
      if (b == '[' || b == 'O') return OpenSequence(ks, b);
      // Alt with a character: with a UTF-8 one, the key lasts as long as the character. A byte
      // that is no character leaves the Escape on its own.
      if (b < 0x80) return KeyStep::kWhole;
      return StartUtf8(ks, b) ? KeyStep::kMore : KeyStep::kApart;
    case kAfterTwoEscapes:
      return OpenSequence(ks, b);
    case kSequenceFirst:
      if (b == '[') {
        ks.nState = kFinalOnly;
        return KeyStep::kMore;
      }
      ks.nState = kSequence;
      [[fallthrough]];
    case kSequence:
      if (IsInnerByte(b)) return KeyStep::kMore;
      return IsFinalByte(b) ? KeyStep::kWhole : KeyStep::kApart;
    case kFinalOnly:
      return IsFinalByte(b) ? KeyStep::kWhole : KeyStep::kApart;
    case kUtf8:
      if (b < ks.bUtf8Low || b > ks.bUtf8High) return KeyStep::kApart;
      ks.bUtf8Low = 0x80;
      ks.bUtf8High = 0xbf;
      return --ks.cUtf8Left == 0 ? KeyStep::kWhole : KeyStep::kMore;
  }
  return KeyStep::kWhole;
}

Key ReadKey(KeyInput& ki) {
  int nByte = ki.nAhead;
  ki.nAhead = kNoByte;
  if (nByte < 0) nByte = ki.pfnReadByte(ki.pvContext, -1);
  if (nByte < 0) return {0, 1};

  KeyScan ks;
  const bool bEscape = nByte == kEscape;
  KeyStep step = ScanKeyByte(ks, static_cast<unsigned char>(nByte));
  std::size_t cb = 1;
  while (step == KeyStep::kMore) {
    nByte = ki.pfnReadByte(ki.pvContext, kKeyPauseMs);
    if (nByte < 0) break;
    step = ScanKeyByte(ks, static_cast<unsigned char>(nByte));
    if (step == KeyStep::kApart) {
      ki.nAhead = nByte;
      break;
    }
    ++cb;
  }
  return {cb, bEscape && cb > 1 ? 2 : 1};
}
