// Every global module of the game, named once with its part in the program's life: what it does at
// start-up, each frame, while paused, at the end and around the drawing device, and how it goes back to
// the state a fresh program has. The game class reads its start-up, frame, paused-frame, clean-up and
// device lists from here; a module joins a list by its hook here and its place in that list's order.
#pragma once
#include "platform/gpu.h"

#include <span>

struct Module {
  const char *name; // the global object, "D3DSun"
  // Start-up. `call` is set to the call being made ("D3DMusic.Setup"), so that a failure can be named.
  int (*init)(const char *&call);
  // The frame, in the frame order and (the same call) in the paused order.
  int (*frame)(Gpu_Device *device, float frame_time);
  const char *frame_failure;  // logged when its frame fails; null: not in the frame order
  const char *paused_failure; // logged when its paused frame fails; null: not in the paused order
  // The end of the run; with `logged` each call is written to the log before it is made.
  int (*cleanup)(bool logged);
  // The device's life, for the modules that own device resources; `call` as for start-up.
  int (*init_device)(Gpu_Device *device, const char *&call);
  int (*invalidate_device)(const char *&call);
  int (*delete_device)(const char *&call);
  // Becomes the object the program starts with. Reset_All has given its resources back before.
  void (*reset)();
};

struct Init_Step {
  const Module *module;
  const char *prefix; // of its failure line; null: its result is not acted on
};

struct Cleanup_Step {
  const Module *module;
  bool logged;
};

struct Device_Step {
  const Module *module;
  int progress; // the start-up progress shown once the step is done (0: none)
};

std::span<const Module *const> All_Modules();
std::span<const Init_Step> Init_Order();
std::span<const Module *const> Frame_Order();
std::span<const Module *const> Paused_Order();
std::span<const Cleanup_Step> Cleanup_Order();
std::span<const Device_Step> Init_Device_Order();
std::span<const Module *const> Invalidate_Device_Order();
std::span<const Module *const> Delete_Device_Order();

// Returns every global module to the state a freshly started program has, as its end would leave it and
// its start would find it: the device objects and the clean-up calls first, in the program's own orders
// (nothing logged), then each module as a new object. Two things are kept: the error log, which the caller
// opens and closes around a run, and the process's allocation ledger in R3AVuzi, which outlives any run and
// would otherwise lose the blocks still out (the rest of R3AVuzi starts afresh).
void Reset_All();
