/*
 * Drives the directional light that serves as the sun: its place, colour and brightness.
 * Frame_Move claims the light if none is held, places it from the zone's sun vector, then runs the
 * immunity tint, the eclipse, the zone's own colour, the running fade and disco, in that order.
 * The effects do not fade anything themselves: they call Alter_Sun, which loads the one shared
 * transition, so the latest call replaces a fade already under way. Alter_Colour steps that
 * transition through fading out, waiting and fading in, and transition_on keeps Update_Zone off
 * the light meanwhile.
 */
#include "graphics/sun.h"

#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/lights.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/settings.h"

#include <algorithm>
#include <cmath>

Sun D3DSun;

namespace {

// Where the sun first shines from, before any zone has pointed it.
constexpr Vec3 kSpawn_Direction{250000.0f, 250000.0f, 1000000.0f};
constexpr int kSpawn_Map = 14, kSpawn_Index = 150;
// The dimmed brightness of an eclipse, and the floor of the zone brightness when power cubes are gone.
constexpr float kDim_Brightness = 0.35f;
// Brightness change per second: a full sun takes about two seconds to go dark.
constexpr float kEffect_Fade_Speed = 0.5f;
// A ship's invulnerability tints the sun blue.
constexpr float kTint[3] = {0.5f, 0.5f, 1.0f};
// Disco holds the sun in a near-endless eclipse until it is stopped.
constexpr float kDisco_Eclipse_Seconds = 100000.0f;
constexpr float kDisco_Phase_Speed = 6.0f;

} // namespace

// The setting counts in thousandths, so 750 gives a brightness of 0.75.
float Sun::Scale() { return static_cast<float>(D3DSettings.record.sun_scale) * 0.001f; }

int Sun::One_Time_Init() {
  TRACE_METHOD("Sun::One_Time_Init");
  return 1;
}

int Sun::Cleanup() {
  TRACE_METHOD("Sun::Cleanup");
  return 1;
}

// Brightness starts equal to its target and the state is done, so the sun opens at its set level
// without a fade. A refused request leaves light_slot negative, which makes Frame_Move try again
// on its next call.
int Sun::Spawn() {
  direction = kSpawn_Direction;
  position = Vec3{-direction.x, -direction.y, -direction.z};
  // The sun is the light that casts the play-field's shadows.
  light_slot = D3DLights.Request_Light({.position = position,
                                        .map = kSpawn_Map,
                                        .index = kSpawn_Index,
                                        .range = 100.0f,
                                        .type = GPU_LIGHT_DIRECTIONAL,
                                        .direction = direction,
                                        .casts_shadow = 1});
  if (light_slot < 0) return Fail("Sun::Spawn - D3DLights.Request_Light_Ex FAILED");
  brightness = target_brightness = Scale();
  transition_state = SUN_DONE;
  if (!Colour_Map::Map_RGB(kSpawn_Map, kSpawn_Index, &colour[0], &colour[1], &colour[2]))
    return Fail("Sun::Spawn - Map_RGB FAILED");
  return 1;
}

int Sun::Frame_Move(Gpu_Device *device, float frame_time) {
  TRACE_METHOD("Sun::Frame_Move");
  if (light_slot < 0) {
    if (!Spawn()) return Fail("Sun::Frame_Move - Spawn FAILED");
    // The shadow code counts the other lights from slot 1 on, so the sun must hold slot 0.
    if (light_slot != 0) return Fail("Sun::Frame_Move - Sun Spawn must be 0 (SOL)");
  }
  // The pause menu keeps the sun lit and placed, but its effects and fades hold still.
  const float dt = D3DGlobals.paused ? 0.0f : frame_time;
  // With transitions off the frame ends here: the sun is not placed from the zone, and tint,
  // eclipse and disco do not run.
  if (!D3DSettings.record.sun_colour_transitions) {
    if (!Alter_Colour(dt)) return Fail("Sun::Frame_Move - Alter Colour FAILED");
    return 1;
  }
  // The zone's sun vector is where the sun stands, as the first-frame placement has it: the light
  // travels from there towards the play-field.
  const Vec3 v = Game_State::Zone_Sun_Position();
  position = v;
  direction = Vec3{-v.x, -v.y, -v.z};
  // Without a device (tools, tests) the slot still follows the zone; the lights module sends it later.
  if (device ? !D3DLights.Position_Light(light_slot, device, position, direction)
             : !D3DLights.Set_Position_Direction(light_slot, position, direction))
    return Fail("Sun::Frame_Move - D3DLights.Position_Light FAILED");
  // Invulnerable goes before Eclipse, so if both begin in one frame the eclipse's fade is loaded
  // last and wins. Update_Zone writes brightness and colour directly, so it has to wait until no
  // fade or effect is using them.
  if (!Game_State::Frozen() && !Game_State::Stats_Showing()) {
    if (!Invulnerable()) return Fail("Sun::Frame_Move - Invulnerable FAILED");
    if (!Eclipse(dt)) return Fail("Sun::Frame_Move - Eclipse FAILED");
    if (!transition_on && !Effect_On() && Game_State::Zone_Count() > 0 && !Update_Zone(dt))
      return Fail("Sun::Frame_Move - Update_Zone FAILED");
  }
  // A running disco sets the colour itself, so the fade is not stepped under it. Disco comes
  // second so that it can take over in the very frame in which the eclipse's fade-out ends.
  if (!disco_on && !Alter_Colour(dt)) return Fail("Sun::Frame_Move - Alter Colour FAILED");
  if (!Disco(dt)) return Fail("Sun::Frame_Move - Disco FAILED");
  if (Game_State::Attract_Play() && Game_State::Stats_Showing()) Disco_Stop();
  return 1;
}

// Only loads the transition; the light changes when Alter_Colour next steps it. The current colour
// stays until the wait is over, so a transition that starts by fading out changes hue while the
// sun is dark. Callers in this module pass the present brightness as the start, which avoids a
// jump.
int Sun::Alter_Sun(int sun_type, Rgb target, float speed, float start_brightness, float end_brightness, float wait,
                   int start_state) {
  if (sun_type != 0) return Fail("Sun::Alter_Sun - invalid sun type");
  target_colour[0] = target.red;
  target_colour[1] = target.green;
  target_colour[2] = target.blue;
  fade_speed = speed;
  brightness = start_brightness;
  target_brightness = end_brightness;
  wait_time = wait;
  transition_state = start_state;
  transition_on = 1;
  return 1;
}

// Files a request that the next Eclipse call takes up. The seconds include the fades: of 10
// seconds from a full sun, about 2 go on fading out and 0.7 on rising to 0.35.
int Sun::Start_Eclipse(float seconds) {
  eclipse_time = seconds;
  eclipse_requested = 1;
  return 1;
}

int Sun::Abort_Eclipse() {
  if (!eclipse_on) return 1;
  eclipse_time = 0.0f;
  // Cleared before Restore, which would otherwise aim for the dim eclipse level again.
  eclipse_on = 0;
  if (!Restore()) return Fail("Sun::Abort_Eclipse - Restore FAILED");
  return 1;
}

// Leaves the ending to Eclipse: from zero, the next step with a positive frame time goes below
// zero and restores the sun. A paused frame steps by 0, so the eclipse holds until play resumes.
int Sun::End_Eclipse() {
  if (eclipse_on) eclipse_time = 0.0f;
  return 1;
}

// Disco needs an eclipse to darken the sun first, so it starts one. A call while disco is pending
// or running is ignored and keeps the earlier map.
int Sun::Start_Disco(int map) {
  if (disco_requested || disco_on) return 1;
  disco_requested = 1;
  Start_Eclipse(kDisco_Eclipse_Seconds);
  disco_map = std::clamp(map, 0, COLOUR_MAP_COUNT - 1);
  return 1;
}

// Returning early when disco is idle matters because Frame_Move can call this on every frame;
// otherwise the Reset fade would restart each time.
int Sun::Disco_Stop() {
  if (!disco_requested && !disco_on) return 1;
  disco_requested = disco_on = 0;
  return Reset(true);
}

// At speed 10 a full sun is dark in about 0.1 seconds. Clearing tinted too lets Invulnerable start
// the blue tint afresh if a ship is still immune.
int Sun::Reset(bool clear_flags) {
  if (clear_flags) {
    disco_requested = disco_on = eclipse_on = eclipse_requested = tinted = effect_lock = 0;
    eclipse_time = 0.0f;
  }
  if (!Alter_Sun(0, {1.0f, 1.0f, 1.0f}, 10.0f, brightness, Scale(), 0.0f, SUN_FADING_OUT))
    return Fail("Sun::Reset - Alter_Sun FAILED");
  return 1;
}

// Chooses the fade from what holds at the moment: an eclipse comes before immunity, and immunity
// before the stored colour. Callers must therefore update eclipse_on first.
int Sun::Restore() {
  // An invulnerable ship gets the same blue tint as when its invulnerability began, not a red sun.
  int ok;
  if (eclipse_on)
    ok = Alter_Sun(0, {colour[0], colour[1], colour[2]}, kEffect_Fade_Speed, brightness, kDim_Brightness, 0.0f,
                   SUN_FADING_OUT);
  else if (Game_State::Any_Ship_Immune())
    ok = Alter_Sun(0, {kTint[0], kTint[1], kTint[2]}, kEffect_Fade_Speed, brightness, Scale(), 0.0f, SUN_FADING_OUT);
  else
    ok = Alter_Sun(0, {colour[0], colour[1], colour[2]}, kEffect_Fade_Speed, brightness, Scale(), 0.0f, SUN_FADING_OUT);
  if (!ok) return Fail("Sun::Restore - Alter_Sun FAILED");
  return 1;
}

// Sends the stored placement again. Before a slot is held there is nothing to send, which counts
// as success.
int Sun::Mirror(Gpu_Device *device) {
  if (light_slot < 0) return 1;
  return D3DLights.Position_Light(light_slot, device, position, direction);
}

int Sun::Update_Zone(float frame_time) {
  float diffuse[4], specular[4], zone_brightness;
  if (!Game_State::Zone_Sun_Colour(diffuse, specular, zone_brightness))
    return Fail("Sun::Update_Zone - D3DZones.Sun_Colour FAILED");
  float aim;
  if (D3DCamera.overhead) {
    // The overhead view takes the zone's level at once, without easing.
    aim = brightness = zone_brightness;
  } else {
    // The live power cubes feed the sun: the bricks' light factor is their share, 1 in the overhead view.
    aim = std::clamp(kDim_Brightness + 0.65f * Game_State::Power_Cube_Share(), kDim_Brightness, 1.0f);
    // Brightness moves by 0.1 a second and stops at the aim. With a cube share of 0.5 the aim is
    // 0.35 + 0.65 * 0.5 = 0.675, so a full sun needs 3.25 seconds to get there.
    const float step = 0.1f * frame_time;
    brightness = brightness < aim ? std::min(brightness + step, aim) : std::max(brightness - step, aim);
  }
  if (!D3DLights.Set_Colours_Scaled(light_slot, {diffuse[0], diffuse[1], diffuse[2]},
                                    {specular[0], specular[1], specular[2]}, brightness))
    return Fail("Sun::Update_Zone - D3DLights.Set_Colour FAILED");
  // Eclipse and Restore later fade with this stored colour, so it has to keep up with the zone.
  for (int i = 0; i < 3; ++i)
    colour[i] = target_colour[i] = diffuse[i] * aim;
  return 1;
}

// tinted records which fade was last started, so one begins only when immunity changes. Starting
// it on every frame would keep the sun from fading back in.
int Sun::Invulnerable() {
  const bool immune = Game_State::Any_Ship_Immune();
  if (immune && !tinted) {
    if (!Alter_Sun(0, {kTint[0], kTint[1], kTint[2]}, kEffect_Fade_Speed, brightness, Scale(), 0.0f, SUN_FADING_OUT))
      return Fail("Sun::Invulnerable - Alter_Sun FAILED");
    tinted = 1;
  } else if (!immune && tinted) {
    if (!Alter_Sun(0, {1.0f, 1.0f, 1.0f}, kEffect_Fade_Speed, brightness, Scale(), 0.0f, SUN_FADING_OUT))
      return Fail("Sun::Invulnerable - Alter_Sun FAILED");
    tinted = 0;
  }
  return 1;
}

int Sun::Eclipse(float frame_time) {
  if (eclipse_requested) {
    const bool immune = Game_State::Any_Ship_Immune();
    const float r = immune ? 1.0f : colour[0], g = immune ? 1.0f : colour[1], b = immune ? 1.0f : colour[2];
    if (!Alter_Sun(0, {r, g, b}, kEffect_Fade_Speed, brightness, kDim_Brightness, 0.0f, SUN_FADING_OUT))
      return Fail("Sun::Eclipse - Alter_Sun FAILED");
    eclipse_on = 1;
    eclipse_requested = 0;
  }
  if (eclipse_on) {
    eclipse_time -= frame_time;
    if (eclipse_time < 0.0f) {
      eclipse_on = 0;
      eclipse_time = 0.0f;
      if (!Restore()) return Fail("Sun::Eclipse - Restore FAILED");
    }
  }
  return 1;
}

int Sun::Disco(float frame_time) {
  // Disco waits until the eclipse has faded the old colour out.
  if (disco_requested && !disco_on && eclipse_on && transition_on && transition_state >= SUN_WAITING) {
    disco_on = 1;
    disco_requested = 0;
  }
  if (!disco_on) return 1;
  disco_phase += kDisco_Phase_Speed * frame_time;
  // The whole part of the phase picks the map entry, about six a second, and its sine pulses the
  // brightness between 0.4 and 1.0. A phase of 7.5 gives step 7, before wrapping at the map's
  // size, and a brightness of about 0.98.
  const int hue = static_cast<int>(disco_phase) % COLOUR_MAP_ENTRIES;
  brightness = 0.7f + 0.3f * std::sin(disco_phase);
  float r, g, b;
  if (!Colour_Map::Map_RGB(disco_map, hue, &r, &g, &b)) return Fail("Sun::Disco - Map_RGB FAILED");
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  if (!D3DLights.Set_Colours_Scaled(light_slot, {r, g, b}, {1.0f, 1.0f, 1.0f}, brightness))
    return Fail("Sun::Disco - D3DLights.Set_Colour FAILED");
  return 1;
}

int Sun::Alter_Colour(float frame_time) {
  if (!D3DSettings.record.sun_colour_transitions) {
    // Without colour transitions the sun is plain white light.
    brightness = 1.0f;
    colour[0] = colour[1] = colour[2] = 1.0f;
    if (!D3DLights.Set_Colour(light_slot, 1.0f, 1.0f, 1.0f))
      return Fail("Sun::Alter Colour - D3DLights.Set_Colour FAILED");
    if (!D3DLights.Set_Specular(light_slot, D3DLights.sun_factor, D3DLights.sun_factor, D3DLights.sun_factor))
      return Fail("Sun::Alter Colour - D3DLights.Set_Specular FAILED");
    return 1;
  }
  if (!transition_on) return 1;
  switch (transition_state) {
  case SUN_FADING_OUT:
    brightness -= frame_time * fade_speed;
    // Close to dark counts as dark: the level snaps to 0 and the wait begins on the next call.
    if (brightness <= 0.01f) {
      brightness = 0.0f;
      transition_state = SUN_WAITING;
    }
    break;
  case SUN_WAITING:
    wait_time -= frame_time;
    if (wait_time <= 0.0f) {
      wait_time = 0.0f;
      transition_state = SUN_FADING_IN;
      // With no effect on, the target is read from the zone now, not when the fade was loaded, so
      // a zone entered during the fade-out is the one faded into.
      if (!Effect_On()) {
        float diffuse[4], specular[4], zone_brightness;
        if (!Game_State::Zone_Sun_Colour(diffuse, specular, zone_brightness))
          return Fail("Sun::Alter Colour - D3DZones.Sun Colour FAILED");
        for (int i = 0; i < 3; ++i)
          target_colour[i] = diffuse[i];
        target_brightness = zone_brightness;
      }
      for (int i = 0; i < 3; ++i)
        colour[i] = target_colour[i];
    }
    break;
  case SUN_FADING_IN:
    brightness += frame_time * fade_speed;
    if (brightness >= target_brightness) {
      brightness = target_brightness;
      transition_state = SUN_DONE;
    }
    break;
  // Reached on the call after a fade ends, so transition_on outlasts the fade by one step and
  // Update_Zone resumes on the frame after that.
  default:
    transition_on = 0;
    transition_state = SUN_DONE;
    return 1;
  }
  // The step that ends a fade also sends its final level, so the light never stops short of it.
  if (!D3DLights.Set_Colour(light_slot, colour[0] * brightness, colour[1] * brightness, colour[2] * brightness))
    return Fail("Sun::Alter Colour - D3DLights.Set_Colour FAILED");
  // The highlight follows the brightness alone, equal in all three channels, so a tinted sun keeps
  // a colourless shine.
  const float level = D3DLights.sun_factor * brightness;
  if (!D3DLights.Set_Specular(light_slot, level, level, level))
    return Fail("Sun::Alter Colour - D3DLights.Set_Specular FAILED");
  return 1;
}
