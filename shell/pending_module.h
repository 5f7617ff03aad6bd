// A module whose own work has not been built yet. It keeps the module's place in the start-up,
// frame and clean-up orders: each life-cycle call traces its first run and succeeds, so the orders
// in the log are the real ones. A module's own class replaces this base when its work lands.
#pragma once
#include "shell/error_log.h"

class Gpu_Device;

class Pending_Module {
public:
  explicit Pending_Module(const char *name) : name_(name) {}
  int One_Time_Init() { return Trace(0, "One_Time_Init"); }
  int Frame_Move(Gpu_Device *, float) { return Trace(1, "Frame_Move"); }
  int Cleanup() { return Trace(2, "Cleanup"); }
  int InitDeviceObjects(Gpu_Device *) { return Trace(3, "InitDeviceObjects"); }
  int RestoreDeviceObjects(Gpu_Device *) { return Trace(4, "RestoreDeviceObjects"); }
  int InvalidateDeviceObjects() { return Trace(5, "InvalidateDeviceObjects"); }
  int DeleteDeviceObjects() { return Trace(6, "DeleteDeviceObjects"); }
  const char *Name() const { return name_; }
  // Tests make a placeholder fail one of its calls (bit = the call's slot, as in Trace below).
  unsigned fail_mask = 0;

protected:
  int Trace(int slot, const char *method);

private:
  const char *name_;
  Trace_Flag flags_[8];
};
