/*
 * Runs the alarms between two screens that wait for a key.
 */
#include "alarm/program.h"

#include "alarm/driver.h"
#include "alarm/screen.h"
#include "platform/console.h"

int AlarmMain() {
  for (const char* pszLine : kapszTitle) Print("%s", pszLine);
  WaitKey();
  ClearScreen();
  RunAlarms();
  ClearScreen();
  Print(kszClosing);
  WaitKey();
  // Last, so a failed write of the closing prompt still counts.
  return ReportFailures();
}
