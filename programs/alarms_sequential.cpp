// alarms_sequential: the five alarms one after another on the main thread, 32-bit time.
#include "alarm/build_choices.h"
#include "alarm/program.h"

static_assert(!kThreaded && !kDisplayLock && kTimeBits == 32);

int main(int, char**, char**) { return AlarmMain(); }
