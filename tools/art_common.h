// Shared pieces of the art generators: images, their file formats, noise, and the output folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture being painted: linear floats, four channels, top row first.
struct Art_Colour {
  float r = 0, g = 0, b = 0, a = 0;
};

struct Art_Image {
  int width = 0, height = 0;
  std::vector<Art_Colour> pixels;

  Art_Image() = default;
  Art_Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
  Art_Colour &At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Art_Colour &At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The file formats the texture and ramp loaders read. Channels are clamped to 0..1 and rounded.
std::vector<std::uint8_t> Art_Encode_BMP24(const Art_Image &image);
// Uncompressed A8R8G8B8, one mip level: the layout both our reader and OpenGL take without conversion.
std::vector<std::uint8_t> Art_Encode_DDS(const Art_Image &image);
bool Art_Write_PNG(const std::string &path, const Art_Image &image);

// Writes a file under the output folder ("Textures\\x.bmp" style names map '\\' to '/'), creating its folder.
// Prints why and returns false on failure.
bool Art_Write_File(const std::string &output_dir, const std::string &game_path, const std::string &bytes);
bool Art_Write_File(const std::string &output_dir, const std::string &game_path,
                    const std::vector<std::uint8_t> &bytes);
std::string Art_Host_Path(const std::string &output_dir, const std::string &game_path);

// Deterministic noise: the same inputs give the same value on every run.
std::uint32_t Art_Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
float Art_Hash_Float(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0); // 0..1
float Art_Noise3(float x, float y, float z, int seed);                           // about -1..1
float Art_Fbm3(float x, float y, float z, int octaves, int seed);                // about -1..1
// Noise that tiles with the given integer period in x and y (for images that wrap).
float Art_Fbm_Tiled(float x, float y, float z, int octaves, int period, int seed);

float Art_Smoothstep(float edge0, float edge1, float x);
float Art_Clamp01(float x);
Art_Colour Art_Mix(const Art_Colour &a, const Art_Colour &b, float t);

// The bold face every glyph of the game comes from.
extern const char *const kArt_Font_Path;
