#pragma once

// Runs alarms 0 to 4 and returns once every one of them has rung. Each program links one
// driver, which defines it: one after another (driver_sequential.cpp), or in threads, with or
// without the display lock (driver_threaded.cpp).
void RunAlarms();
