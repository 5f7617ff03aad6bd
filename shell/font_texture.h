// Screen text: one face rasterised into a texture atlas, drawn as pre-transformed textured quads
// through the device. The game draws the frame statistics and the on-screen log rows with it.
#pragma once
#include "platform/gpu.h"

#include <cstdint>

// Face flags.
enum : std::uint32_t { FONT_BOLD = 1, FONT_ITALIC = 2 };
// Drawing flags.
enum : std::uint32_t { FONT_CENTERED_X = 1, FONT_CENTERED_Y = 2, FONT_FILTERED = 8 };

// The vertex of a text quad: screen position, depth, reciprocal w, colour, atlas coordinates.
struct Font_Vertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
constexpr std::uint32_t FONT_FVF = GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_TEX1;
constexpr std::uint32_t FONT_VERTEX_BUFFER_BYTES = 9600;

class Font_Texture {
public:
  Font_Texture(const char *face_name, std::uint32_t height, std::uint32_t flags);
  ~Font_Texture();
  Font_Texture(const Font_Texture &) = delete;
  Font_Texture &operator=(const Font_Texture &) = delete;

  GPU_RESULT InitDeviceObjects(Gpu_Device *device);
  GPU_RESULT RestoreDeviceObjects();
  GPU_RESULT InvalidateDeviceObjects();
  GPU_RESULT DeleteDeviceObjects();
  GPU_RESULT DrawText(float x, float y, std::uint32_t colour, const char *text, std::uint32_t flags = 0);
  // The size in pixels the text covers on screen: the widest row, and the rows' height.
  void Get_Text_Extent(const char *text, float &width, float &height) const;

  char face_name[80] = {};
  std::uint32_t font_height = 0; // points
  std::uint32_t font_flags = 0;

  Gpu_Device *device = nullptr;
  Gpu_Texture *texture = nullptr;
  std::uint32_t texture_width = 0, texture_height = 0;
  float text_scale = 1.0f;
  Gpu_Vertex_Buffer *vertex_buffer = nullptr;
  std::uint32_t spacing = 0;
  float tex_coords[95][4] = {}; // characters 32..126: left, top, right, bottom

private:
  // The render states the font sets, and the caller's values it puts back afterwards.
  struct Saved_State;
  void Save_Caller_State(Saved_State &s) const;
  void Apply_Font_State(bool filtered);
  void Restore_Caller_State(const Saved_State &s);
  bool state_recorded_ = false;
};
