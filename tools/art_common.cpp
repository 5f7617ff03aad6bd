/*
 * Turns float images into BMP, DDS and PNG bytes, writes files below an output folder, and
 * supplies repeatable noise and blending. The encoders push header fields low byte first and then
 * the pixels, each channel passing through one clamp-and-round step. BMP and DDS come back as byte
 * vectors for the caller to write, while PNG goes straight to disk. The noise keeps no state
 * between calls: coordinates and seed alone decide the result.
 */
#include "tools/art_common.h"

#include <stb/stb_image_write.h>
#include <stb/stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what lets other files link to it.
const char *const kArt_Font_Path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

namespace {

// Clamping first keeps the cast in range, as 1.05 would otherwise become 268 and wrap to 12.
// Halves round up: 0.5 gives 127.5, stored as 128.
std::uint8_t To_Byte(float v) { return static_cast<std::uint8_t>(std::lround(Art_Clamp01(v) * 255.0f)); }

// Low byte first, whatever the byte order of the host; bits above the sixteenth are dropped.
void Put_U16(std::vector<std::uint8_t> &out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put_U32(std::vector<std::uint8_t> &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace

std::vector<std::uint8_t> Art_Encode_BMP24(const Art_Image &image) {
  // BMP rows are padded to a multiple of four bytes: a width of 353 needs 1059 bytes and gets
  // 1060.
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
  const std::uint32_t data_bytes = row_bytes * static_cast<std::uint32_t>(image.height);
  std::vector<std::uint8_t> out;
  out.reserve(54 + data_bytes);
  out.push_back('B');
  out.push_back('M');
  // The 54 bytes are the 14-byte file header plus the 40-byte info header, so 54 is also the
  // offset of the first pixel.
  Put_U32(out, 54 + data_bytes);
  Put_U32(out, 0);
  Put_U32(out, 54);
  Put_U32(out, 40);
  Put_U32(out, static_cast<std::uint32_t>(image.width));
  Put_U32(out, static_cast<std::uint32_t>(image.height)); // positive: rows stored bottom-up
  Put_U16(out, 1);
  Put_U16(out, 24);
  Put_U32(out, 0);
  Put_U32(out, data_bytes);
  Put_U32(out, 2835); // 72 dpi
  Put_U32(out, 2835);
  Put_U32(out, 0);
  Put_U32(out, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    std::size_t start = out.size();
    for (int x = 0; x < image.width; ++x) {
      const Art_Colour &c = image.At(x, y);
      out.push_back(To_Byte(c.b));
      out.push_back(To_Byte(c.g));
      out.push_back(To_Byte(c.r));
    }
    while (out.size() - start < row_bytes) out.push_back(0);
  }
  return out;
}

std::vector<std::uint8_t> Art_Encode_DDS(const Art_Image &image) {
  const std::uint32_t w = static_cast<std::uint32_t>(image.width), h = static_cast<std::uint32_t>(image.height);
  std::vector<std::uint8_t> out;
  out.reserve(128 + static_cast<std::size_t>(w) * h * 4);
  Put_U32(out, 0x20534444); // "DDS "
  Put_U32(out, 124);
  Put_U32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000); // caps, height, width, pitch, pixel format
  Put_U32(out, h);
  Put_U32(out, w);
  // The pitch is the byte length of one row; four-byte pixels need no padding.
  Put_U32(out, w * 4);
  Put_U32(out, 0); // depth
  Put_U32(out, 1); // mip levels
  for (int i = 0; i < 11; ++i) Put_U32(out, 0);
  Put_U32(out, 32);         // pixel format size
  Put_U32(out, 0x1 | 0x40); // alpha pixels, RGB
  Put_U32(out, 0);
  Put_U32(out, 32);
  // The masks describe each pixel as a little-endian 32-bit word, so they agree with the blue,
  // green, red, alpha byte order pushed below. Change one and the other must follow.
  Put_U32(out, 0x00ff0000);
  Put_U32(out, 0x0000ff00);
  Put_U32(out, 0x000000ff);
  Put_U32(out, 0xff000000);
  Put_U32(out, 0x1000); // texture
  for (int i = 0; i < 4; ++i) Put_U32(out, 0);
  for (const Art_Colour &c : image.pixels) {
    out.push_back(To_Byte(c.b));
    out.push_back(To_Byte(c.g));
    out.push_back(To_Byte(c.r));
    out.push_back(To_Byte(c.a));
  }
  return out;
}

bool Art_Write_PNG(const std::string &path, const Art_Image &image) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(image.pixels.size() * 4);
  for (const Art_Colour &c : image.pixels) {
    rgba.push_back(To_Byte(c.r));
    rgba.push_back(To_Byte(c.g));
    rgba.push_back(To_Byte(c.b));
    rgba.push_back(To_Byte(c.a));
  }
  std::error_code error;
  // The error is not examined: a folder that could not be made shows up as a failed write just
  // below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  stbi_write_png_compression_level = 2; // review sheets: quick to write matters more than size
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, rgba.data(), image.width * 4)) {
    std::fprintf(stderr, "zorun_datagen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

std::string Art_Host_Path(const std::string &output_dir, const std::string &game_path) {
  std::string relative = game_path;
  // On Linux a backslash is an ordinary file name character, so without this the folders would
  // become part of one long name.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return output_dir + "/" + relative;
}

bool Art_Write_File(const std::string &output_dir, const std::string &game_path, const std::string &bytes) {
  const std::string path = Art_Host_Path(output_dir, game_path);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test that follows also catches a write that fails only at
  // that point, such as on a full disk.
  file.close();
  if (!file) {
    std::fprintf(stderr, "zorun_datagen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool Art_Write_File(const std::string &output_dir, const std::string &game_path,
                    const std::vector<std::uint8_t> &bytes) {
  return Art_Write_File(output_dir, game_path, std::string(bytes.begin(), bytes.end()));
}

std::uint32_t Art_Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // The offsets on b and c keep their terms nonzero when both are left at 0. Unsigned overflow
  // wraps by definition, so results agree on every platform.
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

float Art_Hash_Float(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
  // and 1 is never reached.
  return static_cast<float>(Art_Hash(a, b, c) >> 8) * (1.0f / 16777216.0f);
}

float Art_Noise3(float x, float y, float z, int seed) { return stb_perlin_noise3_seed(x, y, z, 0, 0, 0, seed & 255); }

float Art_Fbm3(float x, float y, float z, int octaves, int seed) {
  float sum = 0, amplitude = 0.5f, frequency = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave gets its own seed and z shift, so the layers are not scaled copies of one
    // pattern.
    sum += amplitude * Art_Noise3(x * frequency, y * frequency, z * frequency + 17.0f * i, seed + i);
    norm += amplitude;
    amplitude *= 0.5f;
    frequency *= 2.0f;
  }
  // Dividing by the summed amplitudes, 0.875 for three octaves, keeps the range independent of the
  // octave count. At least one octave is required, or this is 0/0.
  return sum / norm;
}

float Art_Fbm_Tiled(float x, float y, float z, int octaves, int period, int seed) {
  float sum = 0, amplitude = 0.5f, norm = 0;
  int frequency = 1;
  for (int i = 0; i < octaves; ++i) {
    // The wrap grows with the frequency so that each octave repeats after the same distance:
    // period 8 at frequency 4 wraps at 32. Above the 256 cap an octave still tiles if period times
    // frequency is a multiple of 256.
    const int wrap = std::min(period * frequency, 256);
    sum += amplitude * stb_perlin_noise3_wrap_nonpow2(x * frequency, y * frequency, z + 17.0f * i, wrap, wrap, 0,
                                                      static_cast<unsigned char>(seed + i));
    norm += amplitude;
    amplitude *= 0.5f;
    frequency *= 2;
  }
  return sum / norm;
}

float Art_Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

float Art_Smoothstep(float edge0, float edge1, float x) {
  // The edges must differ. With edges 2 and 6, x = 3 gives t = 0.25 and a result of 0.15625;
  // swapped edges give a falling curve.
  float t = Art_Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// Alpha is blended like the colours, and t is not clamped, so values outside 0..1 extrapolate.
Art_Colour Art_Mix(const Art_Colour &a, const Art_Colour &b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
