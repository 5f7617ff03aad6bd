/*
 * Keeps one application clock that can be stopped, restarted and stepped, and reads absolute,
 * application and per-frame time from it. The commands share g_timer: application time is the
 * clock less base, and last_elapsed marks where the next elapsed reading begins. The timer begins
 * stopped, so a reset or start comes before useful readings.
 */
#include "shell/frame_timer.h"

#include "platform/os.h"

namespace {

struct Timer_State {
  bool stopped = true;
  long long base = 0;       // when the application time was 0, moved on by stopped periods
  long long stop_time = 0;  // while stopped, the moment it stopped (moved on by TIMER_ADVANCE)
  long long last_elapsed = 0;
  long long (*clock)() = nullptr;
};

Timer_State g_timer;

long long Clock_Now() { return g_timer.clock ? g_timer.clock() : static_cast<long long>(Os_Monotonic_Ns()); }

} // namespace

void Frame_Timer_Set_Clock(long long (*clock_ns)()) {
  g_timer = Timer_State{};
  g_timer.clock = clock_ns;
}

double Frame_Timer(Timer_Command command) {
  Timer_State &t = g_timer;
  // While stopped, time stands still at the moment it stopped.
  long long now = t.stop_time != 0 && command != TIMER_START && command != TIMER_GETABSOLUTETIME ? t.stop_time
                                                                                                 : Clock_Now();
  switch (command) {
  case TIMER_RESET:
    t.base = now;
    t.last_elapsed = now;
    t.stop_time = 0;
    t.stopped = false;
    return 0.0;
  case TIMER_START:
    // The stopped period goes into base: stopped at 5 s and started at 8 s, base grows by 3 s and
    // application time resumes where it stood.
    if (t.stopped) t.base += now - t.stop_time;
    t.stop_time = 0;
    t.last_elapsed = now;
    t.stopped = false;
    return 0.0;
  case TIMER_STOP:
    if (!t.stopped) {
      t.stop_time = now;
      t.last_elapsed = now;
      t.stopped = true;
    }
    return 0.0;
  case TIMER_ADVANCE:
    t.stop_time += 100000000LL;
    return 0.0;
  case TIMER_GETABSOLUTETIME:
    return now * 1e-9;
  case TIMER_GETAPPTIME:
    return (now - t.base) * 1e-9;
  case TIMER_GETELAPSEDTIME: {
    double elapsed = (now - t.last_elapsed) * 1e-9;
    // Moving the mark makes the next reading cover only the time since this one.
    t.last_elapsed = now;
    return elapsed < 0.0 ? 0.0 : elapsed;
  }
  }
  return -1.0;
}
