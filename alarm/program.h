#pragma once

// The program, the same in all of them: title screen, the alarms, closing prompt. Returns the exit
// code: 0, or 1 when output could not be written or an alarm's thread could not be started
// (the platform's ReportFailures has then said so). Each entry file in programs/ calls it from
// main.
int AlarmMain();
