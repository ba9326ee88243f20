/*
 * Keeps failures in two atomics, which threads can update without a lock, until FailureLine turns
 * them into one line of text.
 */
#include "common/failure.h"

#include <atomic>

namespace {

std::atomic<int> nOutputCode{0};
std::atomic<int> nThreadsNotStarted{0};

}  // namespace

void NoteOutputFailure(int nCode) {
  // The exchange succeeds only while the stored code is 0, so later failures leave the first in
  // place.
  int nNone = 0;
  // A failure without a code still counts as one.
  nOutputCode.compare_exchange_strong(nNone, nCode != 0 ? nCode : -1);
}

int OutputFailureCode() { return nOutputCode.load(); }

void NoteThreadStartFailure() { nThreadsNotStarted.fetch_add(1); }

std::string FailureLine(const char* pszProgram, const char* pszOutputReason) {
  std::string sLine;
  if (nOutputCode.load() != 0) {
    sLine += "Die Ausgabe konnte nicht geschrieben werden (" + std::string(pszOutputReason) + ")";
  }
  // A failed write plus 2 threads not started gives both clauses, joined by "; ".
  if (int n = nThreadsNotStarted.load(); n > 0) {
    if (!sLine.empty()) sLine += "; ";
    sLine += n == 1 ? "1 Thread konnte nicht gestartet werden"
                    : std::to_string(n) + " Threads konnten nicht gestartet werden";
  }
  if (sLine.empty()) return sLine;
  return std::string(pszProgram) + ": " + sLine + ".\n";
}
