#include "posix/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_keyboard.h"

namespace {

struct ReadKeyResult {
  std::string sBytes;
  int nCodes;
  bool operator==(const ReadKeyResult&) const = default;
};

void PrintTo(const ReadKeyResult& key, std::ostream* pos) {
  *pos << '{';
  for (char ch : key.sBytes) *pos << ' ' << std::hex << (static_cast<unsigned>(ch) & 0xffu);
  *pos << std::dec << " | " << key.nCodes << " code(s) }";
}

// Reads keys until the input ends. Every key must come within kKeyPauseMs of the byte that
// ended it, and only the first byte of a key may be waited for without limit: a terminal that
// never sends the rest of a sequence must not hold the program forever.
std::vector<ReadKeyResult> ReadAll(const std::vector<FakeKeyboard::Piece>& vPieces) {
  FakeKeyboard kb(vPieces);
  KeyInput ki = kb.Input();
  std::vector<ReadKeyResult> vKeys;
  std::string sAll;
  for (const auto& piece : vPieces) sAll += piece.s;
  std::size_t ib = 0;
  for (;;) {
    int nUnlimitedBefore = kb.UnlimitedWaits();
    Key key = ReadKey(ki);
    if (key.cb == 0) break;
    EXPECT_LE(kb.UnlimitedWaits() - nUnlimitedBefore, 1) << "after key " << vKeys.size();
    std::size_t ibLast = kb.BytesRead() - 1;
    EXPECT_LE(kb.Now() - kb.ArrivalOf(ibLast), kKeyPauseMs) << "key " << vKeys.size();
    vKeys.push_back({sAll.substr(ib, key.cb), key.nCodes});
    ib += key.cb;
    if (vKeys.size() > sAll.size()) {
      ADD_FAILURE() << "more keys than bytes";
      break;
    }
  }
  EXPECT_EQ(ib, sAll.size()) << "bytes not in any key";
  EXPECT_LE(kb.LongestWait(), kKeyPauseMs);
  return vKeys;
}

std::vector<ReadKeyResult> ReadAll(const std::string& s) { return ReadAll({{0, s}}); }

struct KeyCase {
  const char* pszName;
  std::string sBytes;
  int nCodes;
};

// Each key alone, as a terminal sends it: one key of all its bytes.
const KeyCase kKeys[] = {
    {"Up", "\x1b[A", 2},
    {"Left in application mode", "\x1bOD", 2},
    {"F1", "\x1bOP", 2},
    {"F5", "\x1b[15~", 2},
    {"F12", "\x1b[24~", 2},
    {"Home", "\x1b[H", 2},
    {"End", "\x1b[F", 2},
    {"Delete", "\x1b[3~", 2},
    {"PageUp", "\x1b[5~", 2},
    {"Ctrl+Up", "\x1b[1;5A", 2},
    {"Shift+F1 with SS3 parameters", "\x1bO2P", 2},
    {"a sequence nobody listed", "\x1b[?2004;1$y", 2},
    {"F1 on the Linux console", "\x1b[[A", 2},
    {"Alt+x", "\x1bx", 2},
    {"Alt+Backspace", "\x1b\x7f", 2},
    {"Alt+\xc3\xa4", "\x1b\xc3\xa4", 2},
    {"Alt+Up as rxvt sends it", "\x1b\x1b[A", 2},
    {"Escape", "\x1b", 1},
    {"x", "x", 1},
    {"\xc3\xa4", "\xc3\xa4", 1},
    {"euro sign", "\xe2\x82\xac", 1},
    {"emoji", "\xf0\x9f\x98\x80", 1},
    {"Enter", "\r", 1},
    {"Tab", "\t", 1},
    {"Backspace", "\x7f", 1},
    {"Ctrl-D", "\x04", 1},
    {"NUL (Ctrl-Space)", std::string(1, '\0'), 1},
};

TEST(ReadKey, EachKeyIsOneKeyOfItsCodes) {
  for (const KeyCase& kc : kKeys) {
    EXPECT_EQ(ReadAll(kc.sBytes), (std::vector<ReadKeyResult>{{kc.sBytes, kc.nCodes}}))
        << kc.pszName;
  }
}

// Keys typed while nothing reads them arrive together; byte by byte, or in pieces closer
// together than the pause, they are the same keys.
TEST(ReadKey, KeysTogetherInPiecesOrByteByByteAreTheSameKeys) {
  const std::vector<ReadKeyResult> vWant = {{"\x1b[A", 2}, {"\xc3\xa4", 1}, {"\xe2\x82\xac", 1},
                                            {"\r", 1},     {"\x1b[15~", 2}, {"x", 1},
                                            {"\x1bOP", 2}, {"\x7f", 1},     {"\x1b[1;5A", 2}};
  std::string sAll;
  for (const auto& key : vWant) sAll += key.sBytes;
  EXPECT_EQ(ReadAll(sAll), vWant);

  std::vector<FakeKeyboard::Piece> vBytes;
  for (std::size_t i = 0; i < sAll.size(); ++i) {
    vBytes.push_back({static_cast<int>(i) * (kKeyPauseMs - 1), sAll.substr(i, 1)});
  }
  EXPECT_EQ(ReadAll(vBytes), vWant);

  EXPECT_EQ(ReadAll({{0, "\x1b"}, {30, "[1;"}, {60, "5"}, {100, "A\xe2"}, {140, "\x82\xac"}}),
            (std::vector<ReadKeyResult>{{"\x1b[1;5A", 2}, {"\xe2\x82\xac", 1}}));
}

// Only a pause longer than kKeyPauseMs tells a lone Escape from the start of a sequence, and a
// sequence or character cut short by one ends there: no key waits for the next one.
TEST(ReadKey, APauseEndsTheKey) {
  EXPECT_EQ(ReadAll({{0, "\x1b"}, {kKeyPauseMs + 1, "[A"}}),
            (std::vector<ReadKeyResult>{{"\x1b", 1}, {"[", 1}, {"A", 1}}));
  EXPECT_EQ(ReadAll({{0, "\x1b"}, {200, "\x1b"}}),
            (std::vector<ReadKeyResult>{{"\x1b", 1}, {"\x1b", 1}}));
  EXPECT_EQ(ReadAll({{0, "\x1b[1;"}, {500, "x"}}),
            (std::vector<ReadKeyResult>{{"\x1b[1;", 2}, {"x", 1}}));
  EXPECT_EQ(ReadAll({{0, "\xe2\x82"}, {500, "\xac"}}),
            (std::vector<ReadKeyResult>{{"\xe2\x82", 1}, {"\xac", 1}}));
  EXPECT_EQ(ReadAll("\x1b[1;"), (std::vector<ReadKeyResult>{{"\x1b[1;", 2}}));
}

// A byte that cannot continue a key begins the next one and is not lost.
TEST(ReadKey, AByteThatCannotContinueAKeyBeginsTheNext) {
  EXPECT_EQ(ReadAll("\x1b[1\x04"), (std::vector<ReadKeyResult>{{"\x1b[1", 2}, {"\x04", 1}}));
  EXPECT_EQ(ReadAll("\x1b[2\xc3\xa4"),
            (std::vector<ReadKeyResult>{{"\x1b[2", 2}, {"\xc3\xa4", 1}}));
  EXPECT_EQ(ReadAll("\x1b\x1b\x1b[A"),
            (std::vector<ReadKeyResult>{{"\x1b\x1b", 2}, {"\x1b[A", 2}}));
  EXPECT_EQ(ReadAll("\x1b[[\x01"), (std::vector<ReadKeyResult>{{"\x1b[[", 2}, {"\x01", 1}}));
}

// Every byte outside well-formed UTF-8 is a key of one code, and ends no later key.
TEST(ReadKey, IllFormedUtf8IsOneKeyPerByte) {
  const struct {
    const char* pszWhat;
    std::string sBytes;
    std::vector<ReadKeyResult> vWant;
  } kCases[] = {
      {"a lone continuation byte", "\x80", {{"\x80", 1}}},
      {"a lead byte before ASCII", "\xc3z", {{"\xc3", 1}, {"z", 1}}},
      {"an overlong form", "\xc0\xaf", {{"\xc0", 1}, {"\xaf", 1}}},
      {"an overlong three-byte form", "\xe0\x80\x80", {{"\xe0", 1}, {"\x80", 1}, {"\x80", 1}}},
      {"a surrogate", "\xed\xa0\x80", {{"\xed", 1}, {"\xa0", 1}, {"\x80", 1}}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {{"\xf4", 1}, {"\x90", 1}, {"\x80", 1}, {"\x80", 1}}},
      {"bytes that never lead", "\xf5\xff", {{"\xf5", 1}, {"\xff", 1}}},
      {"a character cut short", "\xf0\x9f\x98x", {{"\xf0\x9f\x98", 1}, {"x", 1}}},
      {"after Escape", "\x1b\xff\x1b\xc3z", {{"\x1b", 1}, {"\xff", 1}, {"\x1b\xc3", 2}, {"z", 1}}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadAll(c.sBytes), c.vWant) << c.pszWhat;
}

TEST(ReadKey, ALongSequenceIsOneKey) {
  std::string sLong = "\x1b[" + std::string(10000, '1') + "~";
  EXPECT_EQ(ReadAll(sLong), (std::vector<ReadKeyResult>{{sLong, 2}}));
}

// The end of the input counts as a key, at once and every time it is asked for.
TEST(ReadKey, EndOfInputIsAKeyEachTime) {
  FakeKeyboard kb({});
  KeyInput ki = kb.Input();
  for (int i = 0; i < 3; ++i) {
    Key key = ReadKey(ki);
    EXPECT_EQ(key.cb, 0u);
    EXPECT_EQ(key.nCodes, 1);
  }
}

}  // namespace
