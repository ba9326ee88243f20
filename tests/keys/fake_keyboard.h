#pragma once

// A keyboard for tests: bytes that arrive at given moments, and a clock that moves only while
// a read waits, so a test says exactly when each piece of a key comes.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "posix/keys.h"

class FakeKeyboard {
 public:
  struct Piece {
    int msAt;       // when its bytes arrive
    std::string s;  // what arrives
  };

  explicit FakeKeyboard(const std::vector<Piece>& vPieces) {
    for (const Piece& piece : vPieces) {
      for (char ch : piece.s) vArrivals_.push_back({piece.msAt, static_cast<unsigned char>(ch)});
    }
  }

  KeyInput Input() { return KeyInput{ReadByte, this}; }

  int Now() const { return msNow_; }
  std::size_t BytesRead() const { return iNext_; }
  int ArrivalOf(std::size_t i) const { return vArrivals_[i].first; }
  int ReadAt(std::size_t i) const { return vReadAt_[i]; }  // when a read took byte i
  // Reads that waited without limit, and the longest limited wait.
  int UnlimitedWaits() const { return nUnlimited_; }
  int LongestWait() const { return msLongest_; }

 private:
  static int ReadByte(void* pv, int msWait) {
    auto& kb = *static_cast<FakeKeyboard*>(pv);
    if (msWait < 0) {
      ++kb.nUnlimited_;
    } else if (msWait > kb.msLongest_) {
      kb.msLongest_ = msWait;
    }
    if (kb.iNext_ == kb.vArrivals_.size()) {
      if (msWait < 0) return kEndOfInput;
      kb.msNow_ += msWait;
      return kNoByte;
    }
    auto [msAt, by] = kb.vArrivals_[kb.iNext_];
    if (msAt > kb.msNow_) {
      if (msWait >= 0 && msAt > kb.msNow_ + msWait) {
        kb.msNow_ += msWait;
        return kNoByte;
      }
      kb.msNow_ = msAt;
    }
    ++kb.iNext_;
    kb.vReadAt_.push_back(kb.msNow_);
    return by;
  }

  std::vector<std::pair<int, unsigned char>> vArrivals_;
  std::vector<int> vReadAt_;
  std::size_t iNext_ = 0;
  int msNow_ = 0;
  int nUnlimited_ = 0;
  int msLongest_ = 0;
};
