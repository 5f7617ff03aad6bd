// Image files: pictures decoded from memory into the device's texture formats, and the BMP writer.
#pragma once
#include "platform/gpu.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded picture and its mip chain, level 0 first. Pixel formats are B, G, R, A bytes in rows, top row
// first; DXT levels are the file's own 4 x 4 blocks.
struct Img_Picture {
  Gpu_Format format = GPU_FMT_UNKNOWN; // A8R8G8B8, X8R8G8B8, DXT1, DXT3 or DXT5
  std::uint32_t width = 0, height = 0;
  std::vector<std::vector<std::uint8_t>> levels;
};

// Largest side accepted from a file: far above any texture a device takes, far below what overflows.
constexpr std::uint32_t IMG_MAX_SIDE = 16384;

// Decodes a DDS (A8R8G8B8, X8R8G8B8, R8G8B8, DXT1/3/5 with their mips) or any image stb_image reads (BMP,
// PNG, TGA, JPEG). A BMP has no alpha that counts: it comes back X8R8G8B8 with alpha 255. On failure the
// error says why and out is left empty.
bool Img_Decode(const void *data, std::size_t size, Img_Picture &out, std::string &error);

// Adds box-filtered levels down to 1 x 1 to a pixel picture that has only level 0 (DXT pictures keep theirs).
void Img_Build_Mips(Img_Picture &picture);

// DXT blocks to B, G, R, A rows, for devices that do not take compressed textures.
bool Img_Decompress(Img_Picture &picture);

// Saves 32-bit BGRA rows (top row first) as a 24-bit BMP file at a game path.
bool Img_Save_BMP(const char *game_path, const std::uint8_t *bgra, std::uint32_t width, std::uint32_t height);
