// The key reader's fuzz target: bytes with their arrival times, drawn from the input. Each run
// must end (every wait is bounded), and every byte must belong to exactly one key, which ends
// only where its grammar or a pause says. libFuzzer calls it in the clang-asan build, and
// keys_replay.cpp feeds it the seeds in corpus/ in every build that has tests.
//
// An input is pairs of bytes: how many milliseconds after the byte before it a byte arrives
// (modulo 2 * kKeyPauseMs + 1, so 0 to 100), then the byte. A last byte without its pair is
// ignored. So "\0\x1b\0[\0A" is Up sent at once, and "\0\x1b\x3c[" an Escape that a '[' follows
// 60 ms later, past the pause.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_keyboard.h"
#include "posix/keys.h"

namespace {

void Check(bool bHolds, const char* pszWhat) {
  if (bHolds) return;
  std::fprintf(stderr, "key reader fault: %s\n", pszWhat);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbyData, std::size_t cbData) {
  std::string sBytes;
  std::vector<FakeKeyboard::Piece> vPieces;
  int msAt = 0;
  for (std::size_t ib = 0; ib + 1 < cbData; ib += 2) {
    msAt += pbyData[ib] % (2 * kKeyPauseMs + 1);
    const char ch = static_cast<char>(pbyData[ib + 1]);
    sBytes += ch;
    vPieces.push_back({msAt, std::string(1, ch)});
  }

  FakeKeyboard kb(vPieces);
  KeyInput ki = kb.Input();
  std::size_t ib = 0;
  for (std::size_t nKeys = 0;; ++nKeys) {
    Check(nKeys <= sBytes.size(), "more keys than bytes");
    int nUnlimitedBefore = kb.UnlimitedWaits();
    Key key = ReadKey(ki);
    Check(kb.UnlimitedWaits() - nUnlimitedBefore <= 1, "waited without limit inside a key");
    if (key.cb == 0) break;
    Check(key.cb <= sBytes.size() - ib, "a key of bytes that never came");
    const bool bSequence = sBytes[ib] == '\x1b' && key.cb > 1;
    Check(key.nCodes == (bSequence ? 2 : 1), "two codes for other than an escape sequence");

    // Scanned afresh, the key's bytes continue it up to its last; after a last byte that left
    // it open, the next byte could not continue it or came after the pause.
    KeyScan ks;
    KeyStep step = KeyStep::kMore;
    for (std::size_t i = ib; i < ib + key.cb; ++i) {
      Check(step == KeyStep::kMore, "a key goes on past its end");
      step = ScanKeyByte(ks, static_cast<unsigned char>(sBytes[i]));
      Check(step != KeyStep::kApart, "a key holds a byte that cannot continue it");
    }
    std::size_t ibLast = ib + key.cb - 1;
    std::size_t ibNext = ibLast + 1;
    if (step == KeyStep::kMore && ibNext < sBytes.size()) {
      KeyScan ksNext = ks;
      bool bApart =
          ScanKeyByte(ksNext, static_cast<unsigned char>(sBytes[ibNext])) == KeyStep::kApart;
      Check(bApart || kb.ArrivalOf(ibNext) > kb.ReadAt(ibLast) + kKeyPauseMs,
            "a key ended before a byte that continued it in time");
    }
    Check(kb.Now() - kb.ReadAt(ibLast) <= kKeyPauseMs, "a key came later than the pause");
    ib += key.cb;
  }
  Check(ib == sBytes.size(), "bytes in no key");
  Check(kb.BytesRead() == sBytes.size(), "bytes left unread");
  return 0;
}
