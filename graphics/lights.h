// The scene's fixed-function lights in 32 slots: the sun in slot 0 and short-lived point, spot and
// directional lights requested by gameplay, which may flash and then free themselves.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

constexpr int LIGHT_SLOTS = 32;
// A hold time that keeps a flash at its peak until the light is released.
constexpr float LIGHT_HOLD_FOREVER = -10101.0f;

struct Light_Slot {
  std::uint8_t free = 1, enabled = 0, release_pending = 0;
  float level = 0.0f, peak = 1.0f;
  float base_red = 0.0f, base_green = 0.0f, base_blue = 0.0f;
  std::int32_t cycles = 0;
  std::uint8_t rising = 0;
  float base_range = 0.0f, hold_timer = 0.0f, hold_time = 0.0f, rise_rate = 0.0f, fall_rate = 0.0f;
  Gpu_Light light{};
  Gpu_Light initial{};
  std::uint8_t casts_shadow = 0;
};

// How a light flashes: it rises to full at `rise_rate` a second, holds `hold_time` seconds and falls at
// `fall_rate`, `cycles` times. No cycles leaves a steady light.
struct Flash_Timing {
  float rise_rate = 0.0f, fall_rate = 0.0f;
  int cycles = 1;
  float hold_time = 0.0f;
};

// A light coloured by entry `index` of colour map `map`, with its own kind, direction and fall-off.
struct Mapped_Light {
  Vec3 position{};
  int map = 0, index = 0;
  float range = 0.0f;
  float attenuation0 = 0.0f, attenuation1 = 0.0f, attenuation2 = 0.0f;
  std::uint32_t type = GPU_LIGHT_POINT;
  Vec3 direction{};
  std::uint8_t casts_shadow = 0;
};

class Lights {
public:
  Light_Slot slots[LIGHT_SLOTS];
  // Lights the device supports (at most 32), set when the device is restored.
  std::int32_t limit = 8;
  std::int32_t active = 0, shadow_casters = 0, free_count = 8;
  float sun_factor = 0.95f;
  // Whether the vertex processing supports positional lights (from the device check).
  unsigned char positional_lights = 0;

  int One_Time_Init();
  int Cleanup() { return 1; }
  int Frame_Move(Gpu_Device *device, float frame_time);
  int On_Window_Resize(Gpu_Device *device);
  // Sets the device's limit and frees every slot count to match.
  void Set_Limit(std::uint32_t device_max_active_lights);
  int Refresh_Lighting() { return 1; }
  int All_Off() { return Free_All(nullptr, true); }

  int Request_Light(const Vec3 &position, const Rgb &colour, float range, std::uint8_t casts_shadow);
  int Request_Light(const Mapped_Light &request);
  int Flash(const Vec3 &position, const Rgb &colour, float range, const Flash_Timing &timing,
            std::uint8_t casts_shadow = 0);
  int Flash(const Mapped_Light &request, const Flash_Timing &timing);
  int Request_Attached_Light(const Gpu_Light &light, const Flash_Timing &timing, std::uint8_t casts_shadow);
  void Add_Light(int slot, const Gpu_Light &light);
  int Release_Light(int slot);
  void Free_Light(int slot, Gpu_Device *device);
  int Free_All(Gpu_Device *device, bool with_sun);

  int Set_Position_Direction(int slot, const Vec3 &position, const Vec3 &direction);
  int Set_Position_Colour(int slot, float x, float y, float z, float red, float green, float blue);
  int Set_Position_Direction_Colour(int slot, const Vec3 &position, const Vec3 &direction, float red, float green,
                                    float blue);
  int Set_Position_Colours(int slot, const Vec3 &position, const Rgb &diffuse, const Rgb &specular);
  int Set_Colour(int slot, float red, float green, float blue);
  int Set_Colours_Scaled(int slot, const Rgb &diffuse, const Rgb &specular, float factor);
  int Set_Specular(int slot, float red, float green, float blue);
  int Set_Direction(int slot, float x, float y, float z);
  int Position_Light(int slot, Gpu_Device *device, const Vec3 &position, const Vec3 &direction);
  int Get_Shadow(int slot, Vec3 *vector_in_out, float *range_out, float *intensity_out, std::uint8_t *casts_out);
  int Enable_Lighting(Gpu_Device *device);
  int Disable_All_Lights(Gpu_Device *device);

private:
  int First_Free() const;
  bool Valid(int slot) const { return slot >= 0 && slot < LIGHT_SLOTS && slot < limit; }
  void Start_Flash(int slot, const Rgb &colour, float range, const Flash_Timing &timing);
  void Flash_Step(Light_Slot &s, float frame_time);
  void Colour_To(Light_Slot &s, float red, float green, float blue);
  int Send(int slot, Gpu_Device *device, const char *failure);
};

extern Lights D3DLights;
