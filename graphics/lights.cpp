/*
 * Hands out a fixed table of light slots and drives it frame by frame. A request takes the lowest
 * free slot, fills it through Add_Light and returns its number, or -1 when it gets none. Most
 * setters change only the slot; Frame_Move later sends each used slot to the device, steps its
 * flash and frees it once its release is pending. Slot 0 belongs to the sun, so some paths treat
 * it apart. Callers hold bare slot numbers, which are reused after a light is freed.
 */
#include "graphics/lights.h"

#include "graphics/colour_map.h"
#include "graphics/sun.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include <algorithm>

Lights D3DLights;

namespace {

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

} // namespace

int Lights::One_Time_Init() {
  TRACE_METHOD("Lights::One_Time_Init");
  return 1;
}

// A device that reports 0, or more than the table holds, gets all 32 slots; a report of 8 gives 8.
// The free count stops at 0 when more lights are active than the new limit allows.
void Lights::Set_Limit(std::uint32_t device_max) {
  limit = device_max == 0 || device_max > LIGHT_SLOTS ? LIGHT_SLOTS : static_cast<std::int32_t>(device_max);
  free_count = std::max(0, limit - active);
}

// The search starts at slot 0, so a light requested while the sun's slot is empty lands there.
int Lights::First_Free() const {
  int n = std::min(limit, LIGHT_SLOTS);
  for (int i = 0; i < n; ++i)
    if (slots[i].free) return i;
  return -1;
}

// Refuses silently when nothing is free or the slot is out of range. Callers find out by looking
// at the slot's free flag afterwards: still set means the light was not taken.
void Lights::Add_Light(int slot, const Gpu_Light &light) {
  if (free_count < 1 || !Valid(slot)) return;
  Light_Slot &s = slots[slot];
  s.light = s.initial = light;
  s.free = 0;
  s.enabled = 0;
  // Release_Light can mark an empty slot too; a mark left standing would free the new light on its
  // first frame.
  s.release_pending = 0;
  ++active;
  free_count = std::max(0, free_count - 1);
}

int Lights::Request_Light(const Vec3 &position, const Rgb &colour, float range, std::uint8_t casts_shadow) {
  int slot = First_Free();
  if (slot < 0) return -1;
  Gpu_Light l{};
  l.type = GPU_LIGHT_POINT;
  l.diffuse = {colour.red, colour.green, colour.blue, 0.0f};
  l.position = position;
  l.range = range;
  l.falloff = 1.0f;
  // The quadratic term grows with the square of the distance: at 20 units it is 0.00725 * 400 =
  // 2.9.
  l.attenuation2 = 0.00725f;
  Add_Light(slot, l);
  if (slots[slot].free) return -1;
  slots[slot].casts_shadow = casts_shadow;
  return slot;
}

namespace {

// The light a mapped request asks for, in the colour its map gives; false when the map has no such entry.
bool Mapped_Gpu_Light(const Mapped_Light &request, Gpu_Light &l) {
  float r = 0, g = 0, b = 0;
  if (!Colour_Map::Map_RGB(request.map, request.index, &r, &g, &b)) {
    D3DError_Log.Error_Printf("Lights::Flash_Ex - Map_RGB FAILED");
    return false;
  }
  l = Gpu_Light{};
  l.type = request.type;
  l.diffuse = {r, g, b, 0.0f};
  l.position = request.position;
  l.direction = request.direction;
  l.range = request.range;
  l.falloff = 1.0f;
  l.attenuation0 = request.attenuation0;
  l.attenuation1 = request.attenuation1;
  l.attenuation2 = request.attenuation2;
  return true;
}

} // namespace

int Lights::Request_Light(const Mapped_Light &request) {
  int slot = First_Free();
  if (slot < 0) return -1;
  Gpu_Light l;
  if (!Mapped_Gpu_Light(request, l)) return -1; // never slot 0, which is the sun's
  // A steady mapped light shines its colour in its highlights too; a flash does not.
  l.specular = l.diffuse;
  Add_Light(slot, l);
  if (slots[slot].free) return -1;
  slots[slot].casts_shadow = request.casts_shadow;
  return slot;
}

// Keeps the full colour and range as base values and starts the level at 0, rising. Flash_Step
// derives the shown colour and range from these bases, so nothing is lost as the light dims.
void Lights::Start_Flash(int slot, const Rgb &colour, float range, const Flash_Timing &timing) {
  Light_Slot &s = slots[slot];
  s.base_red = colour.red;
  s.base_green = colour.green;
  s.base_blue = colour.blue;
  s.rise_rate = timing.rise_rate;
  s.fall_rate = timing.fall_rate;
  s.base_range = range;
  s.cycles = timing.cycles;
  s.hold_time = timing.hold_time;
  s.level = 0.0f;
  s.peak = 1.0f;
  s.rising = 1;
  s.hold_timer = 0.0f;
}

int Lights::Flash(const Vec3 &position, const Rgb &colour, float range, const Flash_Timing &timing,
                  std::uint8_t casts_shadow) {
  // The slot starts black and without reach because Frame_Move sends a light before it steps the
  // flash; the real colour and range go to Start_Flash.
  int slot = Request_Light(position, {0.0f, 0.0f, 0.0f}, 0.0f, casts_shadow);
  if (slot < 0) return -1;
  Start_Flash(slot, colour, range, timing);
  return slot;
}

int Lights::Flash(const Mapped_Light &request, const Flash_Timing &timing) {
  int slot = First_Free();
  if (slot < 0) return -1;
  Gpu_Light l;
  if (!Mapped_Gpu_Light(request, l)) return -1;
  Add_Light(slot, l);
  if (slots[slot].free) return -1;
  slots[slot].casts_shadow = request.casts_shadow;
  Start_Flash(slot, {l.diffuse.r, l.diffuse.g, l.diffuse.b}, request.range, timing);
  return slot;
}

// With no cycles in the timing the light stays steady in the colour it came with, since Frame_Move
// steps only slots that have cycles left.
int Lights::Request_Attached_Light(const Gpu_Light &light, const Flash_Timing &timing, std::uint8_t casts_shadow) {
  int slot = First_Free();
  if (slot < 0) return -1;
  Add_Light(slot, light);
  if (slots[slot].free) return -1;
  slots[slot].casts_shadow = casts_shadow;
  Start_Flash(slot, {light.diffuse.r, light.diffuse.g, light.diffuse.b}, light.range, timing);
  return slot;
}

// Only marks the slot: there is no device here to switch the light off. Frame_Move frees it after
// sending it once more. A number outside the table is ignored, and the argument is returned either
// way.
int Lights::Release_Light(int slot) {
  if (slot >= 0 && slot < LIGHT_SLOTS) slots[slot].release_pending = 1;
  return slot;
}

// Checks against the whole table and not the current limit, so a slot above a lowered limit can
// still be freed.
void Lights::Free_Light(int slot, Gpu_Device *device) {
  if (slot < 0 || slot >= LIGHT_SLOTS) return;
  Light_Slot &s = slots[slot];
  if (s.enabled && device) device->Light_Enable(static_cast<std::uint32_t>(slot), false);
  // Noted before the slot is wiped, so that freeing an empty slot does not change the counts.
  bool was_used = !s.free;
  // The wipe also sets the cycles to 0. A steady request never sets them itself and would
  // otherwise go on flashing with the last owner's timing.
  s = Light_Slot{};
  if (was_used) {
    active = std::max(0, active - 1);
    free_count = std::min(limit, free_count + 1);
  }
}

int Lights::Free_All(Gpu_Device *device, bool with_sun) {
  for (int i = with_sun ? 0 : 1; i < LIGHT_SLOTS; ++i) Free_Light(i, device);
  active = 0;
  free_count = limit;
  if (with_sun) D3DSun.Light_Gone();
  return 1;
}

void Lights::Colour_To(Light_Slot &s, float red, float green, float blue) {
  // A flashing light keeps its colour at full level; the flash scales it every frame.
  if (s.cycles >= 1) {
    s.base_red = red;
    s.base_green = green;
    s.base_blue = blue;
  } else {
    s.light.diffuse.r = red;
    s.light.diffuse.g = green;
    s.light.diffuse.b = blue;
  }
}

// Changes the slot alone; the device sees it at the next send. The check covers the range, not
// whether the slot is in use, so a caller must drop its number once the light has been freed.
int Lights::Set_Position_Direction(int slot, const Vec3 &position, const Vec3 &direction) {
  if (!Valid(slot)) return 0;
  slots[slot].light.position = position;
  slots[slot].light.direction = direction;
  return 1;
}

int Lights::Set_Position_Colour(int slot, float x, float y, float z, float red, float green, float blue) {
  if (!Valid(slot)) return 0;
  slots[slot].light.position = {x, y, z};
  Colour_To(slots[slot], red, green, blue);
  return 1;
}

int Lights::Set_Position_Direction_Colour(int slot, const Vec3 &position, const Vec3 &direction, float red, float green,
                                          float blue) {
  if (!Valid(slot)) return 0;
  slots[slot].light.position = position;
  slots[slot].light.direction = direction;
  Colour_To(slots[slot], red, green, blue);
  return 1;
}

int Lights::Set_Position_Colours(int slot, const Vec3 &position, const Rgb &diffuse, const Rgb &specular) {
  if (!Valid(slot)) return 0;
  Light_Slot &s = slots[slot];
  s.light.position = position;
  Colour_To(s, diffuse.red, diffuse.green, diffuse.blue);
  // Flash_Step scales only the diffuse colour, so a highlight set on a flashing light would shine
  // at full strength even at level 0.
  if (s.cycles < 1) s.light.specular = {specular.red, specular.green, specular.blue, s.light.specular.a};
  return 1;
}

int Lights::Set_Colour(int slot, float red, float green, float blue) {
  if (!Valid(slot)) {
    D3DError_Log.Error_Printf("Lights::Set_Colour - Invalid index %d", slot);
    return 0;
  }
  Colour_To(slots[slot], red, green, blue);
  return 1;
}

int Lights::Set_Colours_Scaled(int slot, const Rgb &diffuse, const Rgb &specular, float factor) {
  if (!Valid(slot)) {
    D3DError_Log.Error_Printf("Lights::Set_Colour - Invalid index %d", slot);
    return 0;
  }
  Light_Slot &s = slots[slot];
  Colour_To(s, diffuse.red * factor, diffuse.green * factor, diffuse.blue * factor);
  if (s.cycles < 1)
    s.light.specular = {specular.red * factor, specular.green * factor, specular.blue * factor, s.light.specular.a};
  return 1;
}

int Lights::Set_Specular(int slot, float red, float green, float blue) {
  if (!Valid(slot)) {
    D3DError_Log.Error_Printf("Lights::Set_Specular - Invalid index %d", slot);
    return 0;
  }
  slots[slot].light.specular = {red, green, blue, slots[slot].light.specular.a};
  return 1;
}

int Lights::Set_Direction(int slot, float x, float y, float z) {
  if (!Valid(slot)) return 0;
  // Other kinds of light ignore the new direction, yet the call still reports success.
  if (slots[slot].light.type == GPU_LIGHT_DIRECTIONAL) slots[slot].light.direction = {x, y, z};
  return 1;
}

// Expects a checked slot and a device. The failure text must be a format with one %d for the slot
// number.
int Lights::Send(int slot, Gpu_Device *device, const char *failure) {
  Light_Slot &s = slots[slot];
  // The device gets the colours scaled by the global brightness; the slot keeps them as they are.
  float b = D3DSettings.record.brightness_current;
  // Scaling a copy keeps the brightness from compounding: at 0.5, a stored 0.8 is sent as 0.4
  // every frame, not 0.4 and then 0.2.
  Gpu_Light l = s.light;
  l.diffuse = {l.diffuse.r * b, l.diffuse.g * b, l.diffuse.b * b, l.diffuse.a};
  l.specular = {l.specular.r * b, l.specular.g * b, l.specular.b * b, l.specular.a};
  if (Gpu_Failed(device->Set_Light(static_cast<std::uint32_t>(slot), l))) {
    D3DError_Log.Error_Printf(failure, slot);
    return 0;
  }
  return 1;
}

// Sends the light at once instead of waiting for Frame_Move, but does not enable it.
int Lights::Position_Light(int slot, Gpu_Device *device, const Vec3 &position, const Vec3 &direction) {
  if (!Valid(slot) || !device) return 0;
  slots[slot].light.position = position;
  slots[slot].light.direction = direction;
  return Send(slot, device, "Lights::Position_Light - SetLight %d FAILED");
}

// The vector comes in as the object's position and goes out as the light's direction, or as the
// line from light to object for a positional light. If the light casts no shadow, only the casts
// flag is written.
int Lights::Get_Shadow(int slot, Vec3 *vector_in_out, float *range_out, float *intensity_out, std::uint8_t *casts_out) {
  if (slot < 0 || slot >= LIGHT_SLOTS || !vector_in_out || !range_out || !intensity_out || !casts_out) {
    D3DError_Log.Error_Printf("Lights::Get_Shadow - Invalid index %d", slot);
    return 0;
  }
  const Light_Slot &s = slots[slot];
  if (!s.casts_shadow) {
    *casts_out = 0;
    return 1;
  }
  const Gpu_Light &l = s.light;
  float sum = l.diffuse.r + l.diffuse.g + l.diffuse.b;
  *range_out = l.range;
  // White sums to 3, and 3 * 0.075 = 0.225 is cut to 0.2. A light that is neither directional nor
  // a spot uses the average colour, at most 0.1, with no distance test here.
  if (l.type == GPU_LIGHT_DIRECTIONAL) {
    *vector_in_out = l.direction;
    *intensity_out = Clamp(sum * 0.075f, 0.0f, 0.2f);
    *casts_out = *intensity_out > 0.0f ? 1 : 0;
  } else if (l.type == GPU_LIGHT_SPOT) {
    Vec3 to_object = Vec3_Subtract(*vector_in_out, l.position);
    float d2 = Vec3_Dot(to_object, to_object);
    *vector_in_out = to_object;
    // With range 10, an object 9 away gets 1 - 81/100 = 0.19 and one 5 away gets 0.75, cut to 0.5.
    // The floor of 1 prevents a division by zero.
    float f = Clamp(1.0f - d2 / std::max(l.range * l.range, 1.0f), 0.0f, 0.5f);
    // Copies, so that normalising leaves the light and the returned vector as they are.
    Vec3 a = l.direction, b = to_object;
    R3AVuzi.Normalise_Max_Component(a.x, a.y, a.z);
    R3AVuzi.Normalise_Max_Component(b.x, b.y, b.z);
    float c = Vec3_Dot(a, b);
    *intensity_out = Clamp(sum / 3.0f, 0.0f, 1.0f) * f * Clamp(c - 0.75f, 0.0f, 1.0f);
    *casts_out = d2 <= l.range * l.range && *intensity_out > 0.0f ? 1 : 0;
  } else {
    *intensity_out = Clamp(sum / 3.0f, 0.0f, 0.1f);
    *casts_out = *intensity_out > 0.0f ? 1 : 0;
    *vector_in_out = Vec3_Subtract(*vector_in_out, l.position);
  }
  return 1;
}

int Lights::Enable_Lighting(Gpu_Device *device) {
  if (!device) return 0;
  device->Set_Render_State(GPU_RS_AMBIENT, 0);
  device->Set_Render_State(GPU_RS_LIGHTING, 1);
  return 1;
}

// The slots keep their lights. With the enabled mark cleared, Frame_Move switches each one on
// again when it next reaches it.
int Lights::Disable_All_Lights(Gpu_Device *device) {
  for (int i = 0; i < LIGHT_SLOTS; ++i) {
    Light_Slot &s = slots[i];
    if (s.free || !s.enabled) continue;
    if (device) device->Light_Enable(static_cast<std::uint32_t>(i), false);
    s.enabled = 0;
  }
  return 1;
}

int Lights::On_Window_Resize(Gpu_Device *device) {
  TRACE_METHOD("Lights::On_Window_Resize");
  if (device && D3DSettings.record.lighting) device->Set_Render_State(GPU_RS_LIGHTING, 1);
  return Disable_All_Lights(device);
}

void Lights::Flash_Step(Light_Slot &s, float t) {
  if (s.rising) {
    s.level = std::min(s.level + t * s.rise_rate, s.peak);
  } else {
    s.level -= t * s.fall_rate;
    if (s.level <= 0.0f) {
      s.level = 0.0f;
      s.rising = 1;
      --s.cycles;
    }
  }
  // The exact comparison works because the rise is capped with the peak value itself. A flash held
  // forever skips this block, so it never falls or uses up a cycle.
  if (s.level == s.peak && s.hold_time != LIGHT_HOLD_FOREVER) {
    s.hold_timer += t;
    if (s.hold_timer >= s.hold_time) {
      s.hold_timer = 0.0f;
      s.rising = 0;
    }
  }
  if (s.peak <= 0.0f) s.peak = 1.0f;
  float f = s.level / s.peak;
  s.light.diffuse.r = s.base_red * f;
  s.light.diffuse.g = s.base_green * f;
  s.light.diffuse.b = s.base_blue * f;
  s.light.range = s.base_range * f;
  // Frame_Move tests this mark straight after the step, so a finished flash is freed in the same
  // frame.
  if (s.cycles < 1) s.release_pending = 1;
}

int Lights::Frame_Move(Gpu_Device *device, float frame_time) {
  TRACE_METHOD("Lights::Frame_Move");
  // With lighting off only slot 0 is served; flashes in the other slots stand still.
  int n = D3DSettings.record.lighting ? std::min(limit, LIGHT_SLOTS) : 1;
  int counted = 0, casters = 0;
  for (int i = 0; i < n; ++i) {
    Light_Slot &s = slots[i];
    if (s.free) continue;
    if (device) {
      if (!Send(i, device, "Lights::Frame_Move() - SetLight %d FAILED")) return 0;
      if (!s.enabled) {
        if (Gpu_Failed(device->Light_Enable(static_cast<std::uint32_t>(i), true))) {
          D3DError_Log.Error_Printf("Lights::Frame_Move() - LightEnable %d FAILED", i);
          return 0;
        }
        s.enabled = 1;
      }
    }
    // Stepping follows sending, so the device shows the level reached in the previous frame.
    // Without a device the flashes still advance.
    if (s.cycles > 0) Flash_Step(s, frame_time);
    if (s.release_pending) {
      Free_Light(i, device);
    } else {
      ++counted;
      if (s.casts_shadow) ++casters;
    }
  }
  // The counts are taken afresh from the slots visited, replacing the running totals kept by
  // Add_Light and Free_Light.
  active = counted;
  shadow_casters = casters;
  free_count = limit - active;
  return 1;
}
