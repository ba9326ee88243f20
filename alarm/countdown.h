#pragma once

#include <cstdint>

// Follows alarm idx (0 to 4): one redraw of the status line per elapsed second, then the bell
// once its wake time has come. Threaded programs run it as a thread routine, and it ends its
// thread instead of returning.
void AlarmCountdown(std::intptr_t idx);
