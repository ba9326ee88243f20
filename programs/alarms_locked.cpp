// alarms_locked: five alarm threads, each redraw under the display lock, 32-bit time.
#include "alarm/build_choices.h"
#include "alarm/program.h"

static_assert(kThreaded && kDisplayLock && kTimeBits == 32);

int main(int, char**, char**) { return AlarmMain(); }
