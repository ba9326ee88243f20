#pragma once

// The text console: what the alarms print on and the key they wait for.

#if defined(__GNUC__)
#define PLATFORM_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PLATFORM_PRINTF(fmt, args)
#endif

// Formats like printf and hands the whole text to the console in one write before returning,
// so no print of another thread can land inside it.
void Print(const char* pszFormat, ...) PLATFORM_PRINTF(1, 2);

// Empties the screen and puts the cursor at the top-left corner. Writes nothing when the
// output is not a console: a file or pipe receives only the printed text.
void ClearScreen();

// Takes one key code from the keyboard, without echo and without waiting for Enter. An input
// that can never deliver a key (end of file, read error) counts as the key.
void WaitKey();

// The run's last word, once every thread has ended: when output could not be written or a
// thread could not be started, says what failed in one German line on the error output and
// returns 1; otherwise returns 0. The program goes on past such failures as far as it can.
int ReportFailures();
