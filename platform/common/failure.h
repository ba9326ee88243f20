#pragma once

#include <string>

// Failures the run goes on past: noted where they happen, told once at its end by each
// platform's ReportFailures (platform/console.h).

// Output that could not be written, with the platform's error code; the first one is kept.
void NoteOutputFailure(int nCode);
int OutputFailureCode();  // 0 while every write succeeded

// A thread that StartThread could not start.
void NoteThreadStartFailure();

// The one German line that says what failed, "pszProgram: ...\n", or "" when nothing did.
// pszOutputReason says why the output failed; it is read only when it did.
std::string FailureLine(const char* pszProgram, const char* pszOutputReason);
