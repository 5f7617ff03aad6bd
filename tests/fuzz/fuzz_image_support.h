// Shared checks of the image fuzz targets: a decoded picture's levels hold exactly their texels, and
// the mip and decompression steps the textures go through keep them so.
#pragma once
#include "fuzz_support.h"

#include "platform/image.h"

inline std::size_t Fuzz_Level_Bytes(const Img_Picture &p, std::size_t level) {
  const std::uint32_t w = p.width >> level ? p.width >> level : 1, h = p.height >> level ? p.height >> level : 1;
  return Gpu_Level_Pitch(p.format, w) * Gpu_Level_Rows(p.format, h);
}

inline void Fuzz_Image(const unsigned char *data, std::size_t size, Img_Kind kind) {
  Img_Picture p;
  std::string error;
  // The device limit of a small card, so the fuzzer meets the refusal as well as the big pictures.
  const std::uint32_t max_side = size > 0 && (data[0] & 1) ? 2048 : IMG_MAX_SIDE;
  if (!Img_Decode(data, size, p, error, kind, max_side)) {
    Fuzz_Check(!error.empty() && p.levels.empty(), "a refused picture says why and is empty");
    return;
  }
  Fuzz_Check(p.width >= 1 && p.height >= 1 && p.width <= max_side && p.height <= max_side, "size");
  Fuzz_Check(!p.levels.empty(), "levels");
  for (std::size_t l = 0; l < p.levels.size(); ++l) Fuzz_Check(p.levels[l].size() == Fuzz_Level_Bytes(p, l), "level bytes");
  if (Img_Decompress(p)) {
    Img_Build_Mips(p);
    for (std::size_t l = 0; l < p.levels.size(); ++l)
      Fuzz_Check(p.levels[l].size() == Fuzz_Level_Bytes(p, l), "level bytes after mips");
  }
}
