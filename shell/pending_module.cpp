/*
 * Traces each call under its slot's flag; a set fail_mask bit returns 0.
 */
#include "shell/pending_module.h"

#include <cstdio>

int Pending_Module::Trace(int slot, const char *method) {
  char name[128];
  std::snprintf(name, sizeof name, "%s::%s", name_, method);
  Trace_Scope trace(flags_[slot], name);
  return (fail_mask >> slot) & 1u ? 0 : 1;
}
