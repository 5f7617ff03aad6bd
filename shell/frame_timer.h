// The frame timer of the application framework, on the nanosecond monotonic clock: a frame whose
// elapsed time reads 0 is skipped, so a millisecond clock would drop frames on fast machines.
#pragma once

enum Timer_Command {
  TIMER_RESET = 0,
  TIMER_START = 1,
  TIMER_STOP = 2,
  TIMER_ADVANCE = 3,
  TIMER_GETABSOLUTETIME = 4,
  TIMER_GETAPPTIME = 5,
  TIMER_GETELAPSEDTIME = 6,
};

// Seconds as a double, -1.0 for an unknown command.
double Frame_Timer(Timer_Command command);
// Tests drive the timer with their own clock (nanoseconds); nullptr restores the real one.
void Frame_Timer_Set_Clock(long long (*clock_ns)());
