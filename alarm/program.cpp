/*
 * Frames the alarm run with two screens that each wait for a key.
 */
#include "alarm/program.h"

#include "alarm/driver.h"
#include "platform/console.h"

int AlarmMain() {
  Print("\n\r       Velmorand:");
  Print("\n\r       Programm zum mehrfachen Wecken");
  Print("\n\n       (mit bel. Taste weiter)\n");
  WaitKey();
  ClearScreen();
  RunAlarms();
  ClearScreen();
  Print("\n\r       Beendigung mit bel. Taste\n\r       ");
  WaitKey();
  // Comes last, so that failures of every print above are counted too.
  return ReportFailures();
}
