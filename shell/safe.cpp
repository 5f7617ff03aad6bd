/*
 * Compares the ledger total in R3AVuzi with its cap on every frame, and free physical memory with
 * a fixed floor about once a second. Frame_Move returns 0 when either limit is broken; the last
 * reading stays in R3AVuzi.
 */
#include "shell/safe.h"

#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/sage.h"

Safe D3DSafe;

bool Safe_Read_System_Memory(unsigned long long &available, unsigned long long &total) {
  std::uint64_t a = 0, t = 0;
  bool ok = Os_Physical_Memory(a, t);
  available = a;
  total = t;
  return ok;
}

namespace {

constexpr unsigned long long kLow_Memory = 0x500000;

} // namespace

Safe::Safe() : start_ms(Os_Monotonic_Ns() / 1000000) {}

int Safe::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Safe::Frame_Move");
  if (R3AVuzi.malloc_total > R3AVuzi.malloc_cap) {
    D3DError_Log.Error_Printf("Safe::Frame_Move - FORCING EXIT DUE TO VIOLATION OF MALLOC CAP");
    return 0;
  }
  seconds_since_check += frame_time;
  if (seconds_since_check >= 1.0f) {
    seconds_since_check = 0.0f;
    unsigned long long available = 0, total = 0;
    read_memory(available, total);
    R3AVuzi.available_physical = available;
    R3AVuzi.total_physical = total;
    // A zero in either figure counts as no reading and must not end the program. The floor is
    // 0x500000 bytes, 5 MB.
    if (available != 0 && total != 0 && available < kLow_Memory) {
      D3DError_Log.Error_Printf(
          "Safe::Frame_Move - LOW SYSTEM MEMORY forces application exit Total Phys %.2lf Free Sys %.2lf",
          total / 1048576.0, available / 1048576.0);
      return 0;
    }
  }
  return 1;
}
