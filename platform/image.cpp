/*
 * Turns image bytes into pictures that the rest of the program can upload or save. Decoding picks
 * the BMP or DDS reader by the mark at the start of the data, with the file name's ending serving
 * only to say which kinds are acceptable. The other steps work on a decoded picture in place: one
 * adds smaller levels to an uncompressed picture, another expands DXT blocks to four bytes per
 * texel. Mips can be built only from 32-bit texels, so a compressed picture has to be expanded
 * first. Saving goes through SDL and works from raw B, G, R, A bytes.
 */
#include "platform/image.h"

#include "platform/bmp.h"
#include "platform/dds.h"
#include "platform/os.h"

#include <SDL.h>

#include <cstring>
#include <strings.h>

// Compares the last four characters without regard to case, so "A.BMP" counts as a BMP. A null,
// short or otherwise named file gives IMG_BMP_OR_DDS, which leaves the choice to the data.
Img_Kind Img_Kind_Of(const char *file_name) {
  std::size_t n = file_name ? std::strlen(file_name) : 0;
  if (n >= 4 && strcasecmp(file_name + n - 4, ".bmp") == 0) return IMG_BMP;
  if (n >= 4 && strcasecmp(file_name + n - 4, ".dds") == 0) return IMG_DDS;
  return IMG_BMP_OR_DDS;
}

bool Img_Decode(const void *data, std::size_t size, Img_Picture &out, std::string &error, Img_Kind kind,
                std::uint32_t max_side) {
  // Cleared before any check, so a picture left from an earlier call does not survive a refusal
  // here.
  out = Img_Picture{};
  if (!data || size == 0) {
    error = "empty image";
    return false;
  }
  if (max_side > IMG_MAX_SIDE) max_side = IMG_MAX_SIDE;
  // The size is tested before the mark is compared, so data shorter than the mark is not read past
  // its end.
  const bool dds = size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
  const bool bmp = size >= 2 && std::memcmp(data, "BM", 2) == 0;
  if (kind == IMG_DDS && !dds) {
    error = "not a DDS file (no DDS mark at its start)";
    return false;
  }
  if (kind == IMG_BMP && !bmp) {
    error = "not a BMP file (no BM mark at its start)";
    return false;
  }
  if (dds) return Dds_Decode(data, size, max_side, out, error);
  if (bmp) return Bmp_Decode(data, size, max_side, out, error);
  error = "neither a BMP nor a DDS file";
  return false;
}

// Each level from the one above through a triangle filter (weights 1, 3, 3, 1 across the two source texels
// and their outer neighbours, in both directions) with mirrored edges: smoother than a 2 x 2 box, which
// shimmers on small sprites as they shrink.
void Img_Build_Mips(Img_Picture &picture) {
  // Pictures that already have several levels, or are in another format, are left alone without an
  // error.
  if (picture.levels.size() != 1 || (picture.format != GPU_FMT_A8R8G8B8 && picture.format != GPU_FMT_X8R8G8B8)) return;
  std::uint32_t w = picture.width, h = picture.height;
  // Reflects an index about the edge, repeating the edge texel: with n = 4, -1 becomes 0 and 4
  // becomes 3.
  auto mirror = [](std::int64_t i, std::uint32_t n) {
    if (i < 0) i = -i - 1;
    if (i >= static_cast<std::int64_t>(n)) i = 2 * static_cast<std::int64_t>(n) - i - 1;
    return static_cast<std::uint32_t>(i < 0 ? 0 : i >= static_cast<std::int64_t>(n) ? n - 1 : i);
  };
  static constexpr std::uint32_t kWeight[4] = {1, 3, 3, 1};
  while (w > 1 || h > 1) {
    // Odd sides round down, so 5 x 3 is followed by 2 x 1 and then 1 x 1.
    const std::uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    const std::vector<std::uint8_t> &src = picture.levels.back();
    // Rows first (w -> nw), then columns (h -> nh); a side of 1 is copied through.
    std::vector<std::uint32_t> across(static_cast<std::size_t>(nw) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < nw; ++x)
        for (int c = 0; c < 4; ++c) {
          std::uint32_t sum = 0;
          for (int k = 0; k < 4; ++k) {
            // Texel x of the new row draws on 2x - 1 to 2x + 2. For x = 1 and w = 4 that is 1, 2,
            // 3 and 4, the last mirrored to 3. With a width of 1 all four weights fall on the same
            // texel, so the sum is still eight times the value.
            const std::uint32_t sx = w > 1 ? mirror(static_cast<std::int64_t>(x) * 2 - 1 + k, w) : 0;
            sum += kWeight[k] * src[(static_cast<std::size_t>(y) * w + sx) * 4 + c];
          }
          across[(static_cast<std::size_t>(y) * nw + x) * 4 + c] = sum; // eight times the value
        }
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(nw) * nh * 4);
    for (std::uint32_t y = 0; y < nh; ++y)
      for (std::uint32_t x = 0; x < nw; ++x)
        for (int c = 0; c < 4; ++c) {
          std::uint32_t sum = 0;
          for (int k = 0; k < 4; ++k) {
            const std::uint32_t sy = h > 1 ? mirror(static_cast<std::int64_t>(y) * 2 - 1 + k, h) : 0;
            sum += kWeight[k] * across[(static_cast<std::size_t>(sy) * nw + x) * 4 + c];
          }
          // Two passes of weight 8 make 64, and adding 32 rounds to nearest. Full white gives
          // (16320 + 32) / 64 = 255, so the result fits a byte.
          dst[(static_cast<std::size_t>(y) * nw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 32) / 64);
        }
    // The push may move the vectors and leave src dangling, so it comes after the last read; the
    // next round takes a new reference.
    picture.levels.push_back(std::move(dst));
    w = nw;
    h = nh;
  }
}

namespace {

// Scales 5 and 6 bits to the full 0 to 255 range, so 31 and 63 both become 255, and writes blue
// first.
void Colour_565(std::uint16_t c, std::uint8_t out[4]) {
  out[0] = static_cast<std::uint8_t>((c & 31) * 255 / 31);
  out[1] = static_cast<std::uint8_t>(((c >> 5) & 63) * 255 / 63);
  out[2] = static_cast<std::uint8_t>(((c >> 11) & 31) * 255 / 31);
  out[3] = 255;
}

// One 8-byte colour block into 16 B, G, R, A texels; DXT1 alone has the three-colour-and-clear mode.
void Colour_Block(const std::uint8_t *b, bool dxt1, std::uint8_t texels[16][4]) {
  std::uint16_t c0 = static_cast<std::uint16_t>(b[0] | b[1] << 8), c1 = static_cast<std::uint16_t>(b[2] | b[3] << 8);
  std::uint8_t palette[4][4];
  Colour_565(c0, palette[0]);
  Colour_565(c1, palette[1]);
  for (int k = 0; k < 3; ++k) {
    // In DXT1 the order of the two colours selects the mode: c0 above c1 gives two blends at
    // thirds, otherwise one midpoint and a clear black. DXT3 and DXT5 use the thirds whatever the
    // order.
    if (c0 > c1 || !dxt1) {
      palette[2][k] = static_cast<std::uint8_t>((2 * palette[0][k] + palette[1][k]) / 3);
      palette[3][k] = static_cast<std::uint8_t>((palette[0][k] + 2 * palette[1][k]) / 3);
    } else {
      palette[2][k] = static_cast<std::uint8_t>((palette[0][k] + palette[1][k]) / 2);
      palette[3][k] = 0;
    }
  }
  palette[2][3] = 255;
  palette[3][3] = (c0 > c1 || !dxt1) ? 255 : 0;
  std::uint32_t bits = static_cast<std::uint32_t>(b[4]) | static_cast<std::uint32_t>(b[5]) << 8 |
                       static_cast<std::uint32_t>(b[6]) << 16 | static_cast<std::uint32_t>(b[7]) << 24;
  // Two bits per texel, lowest first, row by row from the top left.
  for (int i = 0; i < 16; ++i) std::memcpy(texels[i], palette[(bits >> (2 * i)) & 3], 4);
}

} // namespace

bool Img_Decompress(Img_Picture &picture) {
  Gpu_Format f = picture.format;
  if (f != GPU_FMT_DXT1 && f != GPU_FMT_DXT3 && f != GPU_FMT_DXT5) return true;
  std::size_t block = f == GPU_FMT_DXT1 ? 8 : 16;
  for (std::size_t level = 0; level < picture.levels.size(); ++level) {
    std::uint32_t w = picture.width >> level ? picture.width >> level : 1;
    std::uint32_t h = picture.height >> level ? picture.height >> level : 1;
    // Rounds up to whole blocks: a side of 5 needs two, and sides of 1 or 2 still need one.
    std::uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    const std::vector<std::uint8_t> &src = picture.levels[level];
    if (src.size() < static_cast<std::size_t>(bw) * bh * block) return false;
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t by = 0; by < bh; ++by)
      for (std::uint32_t bx = 0; bx < bw; ++bx) {
        const std::uint8_t *b = &src[(static_cast<std::size_t>(by) * bw + bx) * block];
        std::uint8_t texels[16][4];
        // In 16-byte blocks the alpha takes the first 8 bytes and the colour the last 8.
        Colour_Block(b + (block == 16 ? 8 : 0), f == GPU_FMT_DXT1, texels);
        if (f == GPU_FMT_DXT3) {
          // Four bits of alpha per texel, low half of the byte first. Multiplying by 17 spreads 0
          // to 15 evenly over 0 to 255.
          for (int i = 0; i < 16; ++i)
            texels[i][3] = static_cast<std::uint8_t>(((b[i / 2] >> (4 * (i & 1))) & 15) * 17);
        } else if (f == GPU_FMT_DXT5) {
          std::uint8_t a[8] = {b[0], b[1]};
          // With b[0] above b[1] the six other entries are blends in sevenths: 210 and 0 give 180,
          // 150, 120, 90, 60 and 30. Otherwise there are four blends in fifths, then 0 and 255.
          for (int k = 2; k < 8; ++k)
            a[k] = b[0] > b[1] ? static_cast<std::uint8_t>(((8 - k) * b[0] + (k - 1) * b[1]) / 7)
                   : k < 6     ? static_cast<std::uint8_t>(((6 - k) * b[0] + (k - 1) * b[1]) / 5)
                   : k == 6    ? 0
                               : 255;
          std::uint64_t bits = 0;
          // The 16 three-bit indexes fill 48 bits and cross byte borders, so the six bytes are
          // joined before they are split.
          for (int k = 0; k < 6; ++k) bits |= static_cast<std::uint64_t>(b[2 + k]) << (8 * k);
          for (int i = 0; i < 16; ++i) texels[i][3] = a[(bits >> (3 * i)) & 7];
        }
        for (int i = 0; i < 16; ++i) {
          std::uint32_t x = bx * 4 + static_cast<std::uint32_t>(i % 4), y = by * 4 + static_cast<std::uint32_t>(i / 4);
          // Blocks at the right and bottom edges can reach past the picture; those texels are
          // dropped.
          if (x < w && y < h) std::memcpy(&dst[(static_cast<std::size_t>(y) * w + x) * 4], texels[i], 4);
        }
      }
    picture.levels[level] = std::move(dst);
  }
  picture.format = GPU_FMT_A8R8G8B8;
  return true;
}

bool Img_Save_BMP(const char *game_path, const std::uint8_t *bgra, std::uint32_t width, std::uint32_t height) {
  // The surface borrows the caller's pixels, which are only read, so freeing it does not free
  // them.
  SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t *>(bgra), static_cast<int>(width),
                                                      static_cast<int>(height), 32, static_cast<int>(width * 4),
                                                      SDL_PIXELFORMAT_BGRA32);
  if (!s) return false;
  // Converting to 24 bits drops the alpha channel from the saved file.
  SDL_Surface *rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_BGR24, 0);
  SDL_FreeSurface(s);
  if (!rgb) return false;
  const std::string path = Os_Write_Path(game_path);
  bool ok = !path.empty() && SDL_SaveBMP(rgb, path.c_str()) == 0;
  SDL_FreeSurface(rgb);
  return ok;
}
