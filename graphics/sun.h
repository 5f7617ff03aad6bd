// The sun: the scene's main directional light, always light slot 0. It points along the current
// zone's sun vector, takes the zone's colours, and runs the effects that change it: a timed colour
// transition (fade out, wait, fade in), a blue tint while a ship is invulnerable, the eclipse (a
// dimmed sun for a while) and the disco mode (cycling hues with a pulsing brightness).
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

// States of the timed colour transition.
enum Sun_Transition_State { SUN_FADING_OUT = 0, SUN_WAITING = 1, SUN_FADING_IN = 2, SUN_DONE = 3 };

class Sun {
public:
  Vec3 position{0.0f, 0.0f, 0.0f};
  Vec3 direction{0.0f, 0.0f, 0.0f};
  float eclipse_time = 0.0f;
  int light_slot = -1;                  // -1 until spawned
  float colour[3] = {1.0f, 1.0f, 1.0f}; // the sun's current colour, which the ships' lamps take
  float target_colour[3] = {1.0f, 1.0f, 1.0f};
  float fade_speed = 0.0f; // brightness per second
  float brightness = 1.0f;
  float disco_phase = 0.0f;
  float target_brightness = 1.0f;
  float wait_time = 0.0f;
  int transition_state = SUN_DONE;
  std::uint8_t transition_on = 0;
  int disco_map = 0; // colour ramp 0..52
  std::uint8_t disco_requested = 0, disco_on = 0, eclipse_on = 0, eclipse_requested = 0, tinted = 0, effect_lock = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  int InitDeviceObjects(Gpu_Device *) { return 1; }
  int RestoreDeviceObjects(Gpu_Device *) { return 1; }
  int InvalidateDeviceObjects() { return 1; }
  int DeleteDeviceObjects() { return 1; }

  int Alter_Sun(int sun_type, Rgb target, float speed, float start_brightness, float end_brightness, float wait,
                int start_state);
  int Start_Eclipse(float seconds);
  int Abort_Eclipse();
  int End_Eclipse();
  int Start_Disco(int map);
  int Disco_Stop();
  // The plain form restarts the sun's fade to white; the clearing form also ends every effect first
  // (new game, level change, the end of disco).
  int Reset(bool clear_flags);
  int Restore();
  int Mirror(Gpu_Device *device);
  // Told when the lights module frees every slot, the sun's included: the sun spawns again next frame.
  void Light_Gone() { light_slot = -1; }

  int Spawn();
  int Update_Zone(float frame_time);
  int Invulnerable();
  int Eclipse(float frame_time);
  int Disco(float frame_time);
  int Alter_Colour(float frame_time);

  // The brightness every ordinary sun aims at, from the player's sun setting.
  static float Scale();
  // Any effect that owns the sun's colour.
  bool Effect_On() const { return eclipse_on || tinted || disco_on || effect_lock; }
};

extern Sun D3DSun;
