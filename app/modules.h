// Every global module of the game, named once with its part in the program's life: what it does at
// start-up, each frame, while paused, at the end and around the drawing device, and how it goes back to
// the state a fresh program has. The game class reads its start-up, frame, paused-frame, clean-up and
// device lists from here; a module joins a list by its hook here and its place in that list's order.
#pragma once
#include "platform/gpu.h"

#include <span>

// What a module restoring its device objects may need of the device it restores them for.
struct Device_Restore {
  Gpu_Device *device = nullptr;
  unsigned width = 0, height = 0; // the back buffer's
  Gpu_Format depth_stencil_format = GPU_FMT_UNKNOWN;
};

// A hook left null is one the module does not have. `call` is set to the call being made
// ("D3DMusic.Setup"), so that a failure can be named.
struct Module {
  const char *name = nullptr; // the global object, "D3DSun"
  // Becomes the object the program starts with. Reset_All has given its resources back before.
  void (*reset)() = nullptr;
  int (*init)(const char *&call) = nullptr;
  // The frame, in the frame order and (the same call) in the paused order.
  int (*frame)(Gpu_Device *device, float frame_time) = nullptr;
  const char *frame_failure = nullptr;  // logged when its frame fails; null: not in the frame order
  const char *paused_failure = nullptr; // logged when its paused frame fails; null: not in the paused order
  // The end of the run; with `logged` each call is written to the log before it is made.
  int (*cleanup)(bool logged) = nullptr;
  // The device's life, for the modules that own device resources or follow the device's size.
  int (*init_device)(Gpu_Device *device, const char *&call) = nullptr;
  int (*restore_device)(const Device_Restore &restore, const char *&call) = nullptr;
  int (*invalidate_device)(const char *&call) = nullptr;
  int (*delete_device)(const char *&call) = nullptr;
};

struct Init_Step {
  const Module *module;
  const char *prefix; // of its failure line; null: its result is not acted on
};

struct Cleanup_Step {
  const Module *module;
  bool logged;
};

enum class Device_Hook { Init, Restore, Invalidate, Delete };

// The game class's own device work, which has its place among the modules' hooks: the screen text's
// font, and the device's settings that no module owns (Main::Own_Device_Step).
enum class Own_Device_Step {
  None,
  Font,          // the frame statistics' font
  Caps,          // the light limit, multisampling and the display format, from the device
  Back_Buffer,   // its size and aspect, for the modules after it
  Render_States, // the default states and the fog range
  Lighting,      // the ambient light, the gamma ramp and the texture stages
};

struct Device_Step {
  const Module *module = nullptr; // null: the game's own step `own`
  Own_Device_Step own = Own_Device_Step::None;
  int progress = 0; // the start-up progress shown once the step is done (0: none)
};

std::span<const Module *const> All_Modules();
std::span<const Init_Step> Init_Order();
std::span<const Module *const> Frame_Order();
std::span<const Module *const> Paused_Order();
std::span<const Cleanup_Step> Cleanup_Order();
std::span<const Device_Step> Device_Order(Device_Hook hook);
// The module's hook for `hook`; 1 when it has none.
int Call_Device_Hook(const Module &module, Device_Hook hook, const Device_Restore &restore, const char *&call);
bool Has_Device_Hook(const Module &module, Device_Hook hook);

// Returns every global module to the state a freshly started program has, as its end would leave it and
// its start would find it: the device objects and the clean-up calls first, in the program's own orders
// (nothing logged), then each module as a new object. Two things are kept: the error log, which the caller
// opens and closes around a run, and the process's allocation ledger in R3AVuzi, which outlives any run and
// would otherwise lose the blocks still out (the rest of R3AVuzi starts afresh).
void Reset_All();
