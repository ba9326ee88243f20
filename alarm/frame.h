#pragma once

// The program, the same in all four: title screen, the alarms, closing prompt. Returns the exit
// code, always 0.
int AlarmMain();

// Runs alarms 0 to 4 and returns once every one of them has rung. Each program links one
// driver: one after another, in threads, or in threads under the display lock.
void RunAlarms();
