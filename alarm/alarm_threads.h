#pragma once

// Starts one thread per alarm, in index order with the index as argument, and returns once
// every thread that started has ended.
void RunAlarmThreads();
