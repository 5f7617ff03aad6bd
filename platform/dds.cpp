// Our DDS reader: the few layouts the game's textures use, every size checked against the file first.
#include "platform/dds.h"

#include "platform/gpu.h"

#include <cstring>

namespace {

// Puts the value together byte by byte, so it works at any alignment and on any host byte order.
std::uint32_t Dds_U32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The four letters as Dds_U32 reads them, first letter in the lowest byte: 'D' is 0x44, the low
// byte of each value.
constexpr std::uint32_t kFourcc_DXT1 = 0x31545844u, kFourcc_DXT3 = 0x33545844u, kFourcc_DXT5 = 0x35545844u;
constexpr std::uint32_t kPf_Alpha = 0x1, kPf_Fourcc = 0x4, kPf_Rgb = 0x40;
constexpr std::uint32_t kFlag_Mipmap_Count = 0x20000;

} // namespace

// Checks the header, picks a format and a source layout, then copies the mip levels one after
// another. The result is built in a local picture, so on failure `out` stays empty and only
// `error` is filled.
bool Dds_Decode(const void *data, std::size_t size, std::uint32_t max_side, Img_Picture &out, std::string &error) {
  out = Img_Picture{};
  const std::uint8_t *p = static_cast<const std::uint8_t *>(data);
  if (!p || size < 128 || std::memcmp(p, "DDS ", 4) != 0) {
    error = "not a DDS file or its header is cut short";
    return false;
  }
  // Offsets below count from the header's own size field, just past the four magic bytes; 4 + 124
  // gives the 128 bytes where the pixels start.
  const std::uint8_t *h = p + 4;
  if (Dds_U32(h) != 124 || Dds_U32(h + 72) != 32) {
    error = "DDS header sizes are wrong";
    return false;
  }
  std::uint32_t flags = Dds_U32(h + 4), height = Dds_U32(h + 8), width = Dds_U32(h + 12), mips = Dds_U32(h + 24);
  std::uint32_t pf_flags = Dds_U32(h + 76), fourcc = Dds_U32(h + 80), bits = Dds_U32(h + 84);
  std::uint32_t r_mask = Dds_U32(h + 88), g_mask = Dds_U32(h + 92), b_mask = Dds_U32(h + 96), a_mask = Dds_U32(h + 100);
  if (width == 0 || height == 0 || width > max_side || height > max_side) {
    error = "DDS size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range";
    return false;
  }
  // The mip count is used only when its flag is set, and a count of 0 means the one main level. It
  // is then held to the full chain for this size, whatever the header claims.
  std::uint32_t levels = (flags & kFlag_Mipmap_Count) && mips > 0 ? mips : 1;
  const std::uint32_t chain = Gpu_Full_Chain(width, height);
  if (levels > chain) levels = chain;

  // The byte order in the file is kept apart from the output format, since several layouts end up
  // as the same format.
  enum { RAW_BGRA, RAW_BGRX, RAW_BGR, RAW_RGBA, COMPRESSED } layout;
  Gpu_Format format;
  if (pf_flags & kPf_Fourcc) {
    if (fourcc == kFourcc_DXT1) format = GPU_FMT_DXT1;
    else if (fourcc == kFourcc_DXT3) format = GPU_FMT_DXT3;
    else if (fourcc == kFourcc_DXT5) format = GPU_FMT_DXT5;
    else {
      error = "DDS compression is not DXT1, DXT3 or DXT5";
      return false;
    }
    layout = COMPRESSED;
  } else if ((pf_flags & kPf_Rgb) && bits == 32 && r_mask == 0x00FF0000u && g_mask == 0x0000FF00u &&
             b_mask == 0x000000FFu) {
    // Alpha counts only when both the flag and the mask say so; otherwise the fourth byte is
    // ignored and written as 255.
    bool alpha = (pf_flags & kPf_Alpha) && a_mask == 0xFF000000u;
    format = alpha ? GPU_FMT_A8R8G8B8 : GPU_FMT_X8R8G8B8;
    layout = alpha ? RAW_BGRA : RAW_BGRX;
  } else if ((pf_flags & kPf_Rgb) && bits == 32 && r_mask == 0x000000FFu && g_mask == 0x0000FF00u &&
             b_mask == 0x00FF0000u) {
    bool alpha = (pf_flags & kPf_Alpha) && a_mask == 0xFF000000u;
    format = alpha ? GPU_FMT_A8R8G8B8 : GPU_FMT_X8R8G8B8;
    layout = RAW_RGBA;
  } else if ((pf_flags & kPf_Rgb) && bits == 24 && r_mask == 0x00FF0000u && g_mask == 0x0000FF00u &&
             b_mask == 0x000000FFu) {
    format = GPU_FMT_X8R8G8B8;
    layout = RAW_BGR;
  } else {
    error = "DDS pixel layout is not one the game reads";
    return false;
  }

  std::size_t at = 128;
  Img_Picture picture;
  picture.format = format;
  picture.width = width;
  picture.height = height;
  for (std::uint32_t i = 0; i < levels; ++i) {
    // Each side halves per level but stops at 1: an 8 x 2 picture has levels of 8 x 2, 4 x 1, 2 x
    // 1 and 1 x 1.
    std::uint32_t w = width >> i ? width >> i : 1, hh = height >> i ? height >> i : 1;
    // Uncompressed rows are read with no padding between them: a 24-bit row 5 pixels wide takes 15
    // bytes.
    std::size_t pitch = layout == COMPRESSED ? Gpu_Level_Pitch(format, w) : static_cast<std::size_t>(w) * bits / 8;
    std::size_t bytes = pitch * Gpu_Level_Rows(format, hh);
    // The subtraction cannot wrap: `at` starts at 128, which the size check covers, and grows only
    // by levels that fitted. A short first level is an error, while a short later one just ends
    // the chain.
    if (bytes > size - at) {
      if (i == 0) {
        error = "DDS pixel data is cut short";
        return false;
      }
      break; // keep the levels that are whole
    }
    const std::uint8_t *src = p + at;
    std::vector<std::uint8_t> level;
    // These bytes are already in the output's order and are copied as they are; the other layouts
    // are rewritten to four bytes a pixel, blue first.
    if (layout == COMPRESSED || layout == RAW_BGRA) {
      level.assign(src, src + bytes);
    } else {
      level.resize(static_cast<std::size_t>(w) * hh * 4);
      for (std::size_t k = 0, n = static_cast<std::size_t>(w) * hh; k < n; ++k) {
        const std::uint8_t *s = src + k * (bits / 8);
        std::uint8_t *d = &level[k * 4];
        if (layout == RAW_RGBA) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
          d[3] = format == GPU_FMT_A8R8G8B8 ? s[3] : 255;
        } else {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
          d[3] = 255;
        }
      }
    }
    picture.levels.push_back(std::move(level));
    at += bytes;
  }
  out = std::move(picture);
  return true;
}
