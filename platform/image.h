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

// What a file may hold: its name decides (".bmp", ".dds"); without a name, its first bytes.
enum Img_Kind { IMG_BMP_OR_DDS, IMG_BMP, IMG_DDS };
Img_Kind Img_Kind_Of(const char *file_name);

// Decodes a DDS (A8R8G8B8, X8R8G8B8, R8G8B8, DXT1/3/5 with their mips) or a BMP, and only the kind asked
// for: a file of any other format is refused whatever a general decoder would make of it. The header is
// read first and a side above max_side refused before any pixel is decoded. A BMP has no alpha that
// counts: it comes back X8R8G8B8 with alpha 255. On failure the error says why and out is left empty.
bool Img_Decode(const void *data, std::size_t size, Img_Picture &out, std::string &error,
                Img_Kind kind = IMG_BMP_OR_DDS, std::uint32_t max_side = IMG_MAX_SIDE);

// Adds triangle-filtered levels (mirrored edges) down to 1 x 1 to a pixel picture that has only level 0 (DXT pictures keep theirs).
void Img_Build_Mips(Img_Picture &picture);

// DXT blocks to B, G, R, A rows, for devices that do not take compressed textures.
bool Img_Decompress(Img_Picture &picture);

// Saves 32-bit BGRA rows (top row first) as a 24-bit BMP file at a game path.
bool Img_Save_BMP(const char *game_path, const std::uint8_t *bgra, std::uint32_t width, std::uint32_t height);
