#pragma once

// The program, the same in all four: title screen, the alarms, closing prompt. Returns the exit
// code, always 0. Each entry file in programs/ calls it from main.
int AlarmMain();
