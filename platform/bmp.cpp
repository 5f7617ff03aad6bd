// Our BMP reader: the header first, every offset and count checked against the file before use.
#include "platform/bmp.h"

#include <cstring>

namespace {

std::uint32_t U16(const std::uint8_t *p) { return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t U32(const std::uint8_t *p) { return U16(p) | U16(p + 2) << 16; }

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlpha_Bitfields = 6;
// Far above any picture the game draws; the output of a small 1-bit or RLE file stays bounded.
constexpr std::uint64_t kMax_Pixels = 4096ull * 4096ull;
// A paint program's runs cover at most 255 pixels in two bytes, about 114 pixels a byte once each row's end
// is counted; a file claiming far more than that per byte of its data is a few bytes asking for megabytes.
constexpr std::uint64_t kMax_Rle_Pixels_Per_Byte = 256;

// One colour channel under a bit mask, scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0, shift = 0, top = 0;
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    top = m >> shift; // a mask with gaps still gives a bounded value
  }
  std::uint8_t Of(std::uint32_t pixel) const {
    if (!top) return 0;
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 + top / 2) / top);
  }
};

// What the header says, once it has been checked against the file.
struct Bmp_Header {
  std::uint32_t offset = 0, header = 0;
  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = kRgb, colours_used = 0;
  bool core = false, top_down = false;
};

bool Read_Header(const std::uint8_t *p, std::size_t size, std::uint32_t max_side, Bmp_Header &b, std::string &error) {
  if (!p || size < 26 || p[0] != 'B' || p[1] != 'M') {
    error = "not a BMP file or its header is cut short";
    return false;
  }
  const std::uint32_t offset = U32(p + 10), header = U32(p + 14);
  if (header < 12 || header > size - 14 || (header > 12 && header < 40)) {
    error = "BMP header size " + std::to_string(header) + " is not one the game reads";
    return false;
  }
  b.offset = offset;
  b.header = header;
  std::int64_t &width = b.width, &height = b.height;
  std::uint32_t &bits = b.bits, &compression = b.compression;
  b.core = header == 12;
  if (b.core) {
    width = U16(p + 18);
    height = U16(p + 20);
    bits = U16(p + 24);
  } else {
    width = static_cast<std::int32_t>(U32(p + 18));
    height = static_cast<std::int32_t>(U32(p + 22));
    bits = U16(p + 28);
    compression = U32(p + 30);
    b.colours_used = U32(p + 46);
  }
  const bool top_down = b.top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > max_side || height > max_side ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMax_Pixels) {
    error = "BMP size " + std::to_string(width) + " x " + std::to_string(top_down ? -height : height) +
            " is out of range";
    return false;
  }
  const bool layout_ok = (compression == kRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                                                  bits == 32)) ||
                         (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4) ||
                         ((compression == kBitfields || compression == kAlpha_Bitfields) && (bits == 16 || bits == 32));
  if (!layout_ok) {
    error = "BMP of " + std::to_string(bits) + " bits with compression " + std::to_string(compression) +
            " is not one the game reads";
    return false;
  }
  if (offset >= size || offset < 14 + header) {
    error = "BMP pixel offset " + std::to_string(offset) + " is outside the file";
    return false;
  }
  if ((compression == kRle8 || compression == kRle4) &&
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
          (size - offset) * kMax_Rle_Pixels_Per_Byte) {
    error = "BMP of " + std::to_string(width) + " x " + std::to_string(height) + " holds only " +
            std::to_string(size - offset) + " bytes of run-length data";
    return false;
  }
  return true;
}

// The picture being filled, opaque black until a pixel is put; rows are counted as the file stores them.
struct Canvas {
  std::uint32_t w, h;
  bool top_down;
  std::vector<std::uint8_t> level;
  Canvas(std::uint32_t width, std::uint32_t height, bool down)
      : w(width), h(height), top_down(down), level(static_cast<std::size_t>(width) * height * 4, 0) {
    for (std::size_t i = 3; i < level.size(); i += 4) level[i] = 255;
  }
  void Put(std::uint32_t x, std::uint32_t file_row, const std::uint8_t bgr[3]) {
    const std::uint32_t y = top_down ? file_row : h - 1 - file_row;
    std::memcpy(&level[(static_cast<std::size_t>(y) * w + x) * 4], bgr, 3);
  }
};

// Runs and literal stretches; a run past the row's end is clipped, the rest of the picture stays black.
bool Decode_Rle(const std::uint8_t *p, std::size_t size, const Bmp_Header &b, const std::uint8_t (&palette)[256][4],
                Canvas &canvas, std::string &error) {
  const std::uint32_t compression = b.compression, w = canvas.w, h = canvas.h;
  std::size_t at = b.offset;
  std::uint32_t x = 0, row = 0;
  auto plot = [&](std::uint32_t index) {
    if (x < w && row < h) canvas.Put(x, row, palette[index & 255]);
    ++x;
  };
  while (at + 1 < size && row < h) {
    const std::uint32_t n = p[at], c = p[at + 1];
    at += 2;
    if (n > 0) {
      for (std::uint32_t k = 0; k < n; ++k) plot(compression == kRle8 ? c : (k & 1) ? (c & 15) : (c >> 4));
    } else if (c == 0) {
      x = 0;
      ++row;
    } else if (c == 1) {
      break;
    } else if (c == 2) {
      if (at + 1 >= size) break;
      x += p[at];
      row += p[at + 1];
      at += 2;
    } else {
      const std::size_t bytes = compression == kRle8 ? c : (c + 1) / 2;
      if (bytes > size - at) {
        error = "BMP run-length data is cut short";
        return false;
      }
      for (std::uint32_t k = 0; k < c; ++k)
        plot(compression == kRle8 ? p[at + k] : (k & 1) ? (p[at + k / 2] & 15) : (p[at + k / 2] >> 4));
      at += (bytes + 1) & ~static_cast<std::size_t>(1);
    }
  }
  return true;
}

} // namespace

bool Bmp_Decode(const void *data, std::size_t size, std::uint32_t max_side, Img_Picture &out, std::string &error) {
  out = Img_Picture{};
  const std::uint8_t *p = static_cast<const std::uint8_t *>(data);
  Bmp_Header b;
  if (!Read_Header(p, size, max_side, b, error)) return false;
  const std::uint32_t offset = b.offset, bits = b.bits, compression = b.compression;

  // Bit masks: in the header from version 2 on, else just after it.
  Channel red(0x00FF0000u), green(0x0000FF00u), blue(0x000000FFu);
  if (bits == 16) red = Channel(0x7C00u), green = Channel(0x03E0u), blue = Channel(0x001Fu);
  if (compression == kBitfields || compression == kAlpha_Bitfields) {
    std::size_t at = 14 + 40;
    if (at + 12 > size) {
      error = "BMP bit masks are cut short";
      return false;
    }
    red = Channel(U32(p + at));
    green = Channel(U32(p + at + 4));
    blue = Channel(U32(p + at + 8));
  }

  std::uint8_t palette[256][4] = {}; // B, G, R, unused; entries the file leaves out stay black
  if (bits <= 8) {
    const std::size_t entry = b.core ? 3 : 4, start = 14 + static_cast<std::size_t>(b.header);
    std::size_t count = b.colours_used && b.colours_used < (1u << bits) ? b.colours_used : (1u << bits);
    if (start + count * entry > offset) count = (offset - start) / entry; // the pixels begin where they say
    for (std::size_t i = 0; i < count; ++i) std::memcpy(palette[i], p + start + i * entry, 3);
  }

  const std::uint32_t w = static_cast<std::uint32_t>(b.width), h = static_cast<std::uint32_t>(b.height);
  Canvas canvas(w, h, b.top_down);

  if (compression == kRle8 || compression == kRle4) {
    if (!Decode_Rle(p, size, b, palette, canvas, error)) return false;
  } else {
    const std::uint64_t row_bytes = (static_cast<std::uint64_t>(w) * bits + 31) / 32 * 4;
    if (row_bytes * h > size - offset) {
      error = "BMP pixel data is cut short";
      return false;
    }
    for (std::uint32_t row = 0; row < h; ++row) {
      const std::uint8_t *src = p + offset + row * row_bytes;
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t bgr[3];
        if (bits <= 8) {
          const std::uint32_t bit = x * bits, index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          std::memcpy(bgr, palette[index], 3);
        } else if (bits == 24) {
          std::memcpy(bgr, src + x * 3, 3);
        } else {
          const std::uint32_t pixel = bits == 16 ? U16(src + x * 2) : U32(src + x * 4);
          bgr[0] = blue.Of(pixel);
          bgr[1] = green.Of(pixel);
          bgr[2] = red.Of(pixel);
        }
        canvas.Put(x, row, bgr);
      }
    }
  }
  out.format = GPU_FMT_X8R8G8B8;
  out.width = w;
  out.height = h;
  out.levels.push_back(std::move(canvas.level));
  return true;
}
