// alarms_locked_wide: five alarm threads, each redraw under the display lock, 64-bit time.
#include "alarm/build_choices.h"
#include "alarm/program.h"

static_assert(kThreaded && kDisplayLock && kTimeBits == 64);

int main(int, char**, char**) { return AlarmMain(); }
