// Image decoding: bitmaps and DDS through our readers, the files written byte by byte here.
#include "platform/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

void Put32(std::string &s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
}
void Put16(std::string &s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 255));
  s.push_back(static_cast<char>(v >> 8));
}

// A bottom-up bitmap of 24 or 32 bits; pixels given top row first as 0xAARRGGBB.
std::string Bitmap(std::uint32_t w, std::uint32_t h, const std::uint32_t *argb, int bits) {
  std::uint32_t row = ((w * static_cast<std::uint32_t>(bits) / 8) + 3) & ~3u;
  std::string s = "BM";
  Put32(s, 54 + row * h);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, static_cast<std::uint16_t>(bits));
  Put32(s, 0);
  Put32(s, row * h);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    std::size_t start = s.size();
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t c = argb[(h - 1 - y) * w + x];
      s.push_back(static_cast<char>(c & 255));
      s.push_back(static_cast<char>((c >> 8) & 255));
      s.push_back(static_cast<char>((c >> 16) & 255));
      if (bits == 32) s.push_back(static_cast<char>(c >> 24));
    }
    while (s.size() - start < row) s.push_back(0);
  }
  return s;
}

std::string Dds_Header(std::uint32_t w, std::uint32_t h, std::uint32_t mips, std::uint32_t fourcc, std::uint32_t bits,
                       bool alpha) {
  std::string s = "DDS ";
  Put32(s, 124);
  Put32(s, 0x1007 | (mips ? 0x20000u : 0u));
  Put32(s, h);
  Put32(s, w);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, mips);
  for (int i = 0; i < 11; ++i) Put32(s, 0);
  Put32(s, 32);
  Put32(s, fourcc ? 0x4u : (0x40u | (alpha ? 1u : 0u)));
  Put32(s, fourcc);
  Put32(s, bits);
  Put32(s, fourcc ? 0 : 0x00FF0000u);
  Put32(s, fourcc ? 0 : 0x0000FF00u);
  Put32(s, fourcc ? 0 : 0x000000FFu);
  Put32(s, fourcc || !alpha ? 0 : 0xFF000000u);
  for (int i = 0; i < 5; ++i) Put32(s, 0);
  return s;
}

std::uint32_t Texel(const Img_Picture &p, std::size_t level, std::uint32_t x, std::uint32_t y) {
  std::uint32_t w = p.width >> level ? p.width >> level : 1;
  std::uint32_t c;
  std::memcpy(&c, &p.levels[level][(static_cast<std::size_t>(y) * w + x) * 4], 4);
  return c;
}

// A bitmap of any layout: the header fields given, then `extra` (masks, palette), then the pixel bytes.
std::string Bitmap_Of(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression, const std::string &extra,
                      const std::string &pixels, std::uint32_t colours_used = 0) {
  std::string s = "BM";
  Put32(s, static_cast<std::uint32_t>(54 + extra.size() + pixels.size()));
  Put32(s, 0);
  Put32(s, static_cast<std::uint32_t>(54 + extra.size()));
  Put32(s, 40);
  Put32(s, static_cast<std::uint32_t>(w));
  Put32(s, static_cast<std::uint32_t>(h));
  Put16(s, 1);
  Put16(s, bits);
  Put32(s, compression);
  Put32(s, static_cast<std::uint32_t>(pixels.size()));
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, colours_used);
  Put32(s, 0);
  return s + extra + pixels;
}

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

TEST(Image, BitmapRowsComeTopFirstAndOpaque) {
  const std::uint32_t pixels[6] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00102030u, 0x00FFFFFFu, 0x00000000u};
  for (int bits : {24, 32}) {
    std::string file = Bitmap(3, 2, pixels, bits);
    Img_Picture p;
    std::string error;
    ASSERT_TRUE(Img_Decode(file.data(), file.size(), p, error)) << error;
    EXPECT_EQ(p.format, GPU_FMT_X8R8G8B8);
    EXPECT_EQ(p.width, 3u);
    EXPECT_EQ(p.height, 2u);
    // A bitmap's alpha byte (0 here) never makes a texel clear.
    EXPECT_EQ(Texel(p, 0, 0, 0), 0xFFFF0000u) << bits;
    EXPECT_EQ(Texel(p, 0, 2, 0), 0xFF0000FFu) << bits;
    EXPECT_EQ(Texel(p, 0, 0, 1), 0xFF102030u) << bits;
  }
}

// Each level weighs the two texels under it 3 to 1 against their outer neighbours, edges mirrored.
TEST(Image, MipChainFiltersDownToOnePixel) {
  const std::uint32_t pixels[8] = {0xFF000000u, 0xFF040404u, 0xFF080808u, 0xFF0C0C0Cu,
                                   0xFF000000u, 0xFF040404u, 0xFF080808u, 0xFF0C0C0Cu};
  std::string file = Bitmap(4, 2, pixels, 24);
  Img_Picture p;
  std::string error;
  ASSERT_TRUE(Img_Decode(file.data(), file.size(), p, error)) << error;
  Img_Build_Mips(p);
  ASSERT_EQ(p.levels.size(), 3u); // 4x2, 2x1, 1x1
  // Row 0, 4, 8, 12: (0 + 3*0 + 3*4 + 8) / 8 = 2.5 and (4 + 3*8 + 3*12 + 12) / 8 = 9.5, both rows alike.
  EXPECT_EQ(Texel(p, 1, 0, 0), 0xFF030303u);
  EXPECT_EQ(Texel(p, 1, 1, 0), 0xFF0A0A0Au);
  // From 3 and 10, each mirrored onto itself: (3 + 3*3 + 3*10 + 10) / 8 = 6.5.
  EXPECT_EQ(Texel(p, 2, 0, 0), 0xFF070707u);
}

TEST(Image, DdsUncompressedWithMips) {
  std::string file = Dds_Header(2, 2, 2, 0, 32, true);
  Put32(file, 0x80112233u);
  Put32(file, 0xFF445566u);
  Put32(file, 0x00778899u);
  Put32(file, 0x10AABBCCu);
  Put32(file, 0x7FDDEEFFu);
  Img_Picture p;
  std::string error;
  ASSERT_TRUE(Img_Decode(file.data(), file.size(), p, error)) << error;
  EXPECT_EQ(p.format, GPU_FMT_A8R8G8B8);
  ASSERT_EQ(p.levels.size(), 2u);
  EXPECT_EQ(Texel(p, 0, 0, 0), 0x80112233u);
  EXPECT_EQ(Texel(p, 0, 1, 1), 0x10AABBCCu);
  EXPECT_EQ(Texel(p, 1, 0, 0), 0x7FDDEEFFu);
}

TEST(Image, DxtBlocksDecodeToTheirPalette) {
  // One DXT1 block: colour 0 pure red (0xF800), colour 1 pure blue (0x001F), c0 > c1 so four colours;
  // texel indices row 0: 0,1,2,3.
  std::string file = Dds_Header(4, 4, 1, 0x31545844u, 0, false);
  Put16(file, 0xF800);
  Put16(file, 0x001F);
  Put32(file, 0x000000E4u); // 0b11100100: texels 0..3 take indices 0, 1, 2, 3
  Img_Picture p;
  std::string error;
  ASSERT_TRUE(Img_Decode(file.data(), file.size(), p, error)) << error;
  EXPECT_EQ(p.format, GPU_FMT_DXT1);
  ASSERT_EQ(p.levels[0].size(), 8u);
  ASSERT_TRUE(Img_Decompress(p));
  EXPECT_EQ(p.format, GPU_FMT_A8R8G8B8);
  EXPECT_EQ(Texel(p, 0, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Texel(p, 0, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(Texel(p, 0, 2, 0), 0xFFAA0055u); // two thirds red, one third blue
  EXPECT_EQ(Texel(p, 0, 3, 0), 0xFF5500AAu);
  EXPECT_EQ(Texel(p, 0, 0, 1), 0xFFFF0000u); // rows 1..3 use index 0
}

TEST(Image, BrokenFilesFailWithAReason) {
  const std::uint32_t pixels[4] = {0, 0, 0, 0};
  std::string good_bmp = Bitmap(2, 2, pixels, 24);
  std::string dds = Dds_Header(4, 4, 0, 0, 32, true);
  std::string huge = Dds_Header(100000, 4, 0, 0, 32, true);
  std::string odd = Dds_Header(4, 4, 0, 0x30315844u, 0, false); // "DX10": not read
  std::string lying_bmp = good_bmp;
  lying_bmp[18] = '\x7F'; // width 127 in a file holding 2 x 2
  const std::string cases[] = {
      "",
      std::string("BM", 2),
      good_bmp.substr(0, 40),
      lying_bmp,
      "DDS ",
      dds + "abc", // 4 x 4 x 4 bytes expected, 3 there
      huge,
      odd,
      Bitmap_Of(2, 2, 8, 1, "", Bytes({0, 5, 1})),          // RLE8 literal run past the end
      Bitmap_Of(2, 2, 7, 0, "", std::string(16, '\0')),    // 7 bits a pixel
      Bitmap_Of(2, 2, 24, 1, "", std::string(16, '\0')),   // RLE with 24 bits
      Bitmap_Of(0, 2, 24, 0, "", std::string(16, '\0')),   // no width
      Bitmap_Of(2, static_cast<std::int32_t>(0x80000000u), 24, 0, "", std::string(16, '\0')),
  };
  for (const std::string &c : cases) {
    Img_Picture p;
    std::string error;
    EXPECT_FALSE(Img_Decode(c.data(), c.size(), p, error)) << c.size();
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(p.levels.empty());
  }
}

// A run-length file cannot paint more than its runs cover: one that declares a large picture over a few bytes
// is refused before the picture is made, while one written as a paint program writes its runs loads.
TEST(Image, RunLengthPicturesAreBoundByTheirData) {
  const std::string palette(8, '\0');
  std::string black_rows; // 2048 x 64 of palette entry 0, in runs of 255 and a row end each
  for (int row = 0; row < 64; ++row) {
    for (int left = 2048; left > 0; left -= 255) black_rows += Bytes({left < 255 ? left : 255, 0});
    black_rows += Bytes({0, 0});
  }
  black_rows += Bytes({0, 1});
  const struct {
    const char *what;
    std::string file;
    bool loads;
  } cases[] = {
      {"RLE8 4096 x 4096 in 1 KB", Bitmap_Of(4096, 4096, 8, 1, palette, std::string(1000, '\0') + Bytes({0, 1})), false},
      {"RLE4 2048 x 2048 in 100 bytes", Bitmap_Of(2048, 2048, 4, 2, palette, std::string(100, '\0')), false},
      {"RLE8 4096 x 4096 of row ends only", Bitmap_Of(4096, 4096, 8, 1, palette, std::string(4096 * 2, '\0')), false},
      {"RLE8 2048 x 64 in full runs", Bitmap_Of(2048, 64, 8, 1, palette, black_rows), true},
  };
  for (const auto &c : cases) {
    Img_Picture p;
    std::string error;
    EXPECT_EQ(Img_Decode(c.file.data(), c.file.size(), p, error, IMG_BMP), c.loads) << c.what << ": " << error;
    EXPECT_EQ(p.levels.empty(), !c.loads) << c.what;
    EXPECT_EQ(error.empty(), c.loads) << c.what;
  }
}

// The layouts paint programs write, each a 2 x 2 picture of red, green (top row), blue, white (bottom row).
TEST(Image, EveryBitmapLayoutPlayersToolsWriteLoads) {
  const std::string palette = Bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}); // R G B W
  std::string masks565;
  Put32(masks565, 0xF800);
  Put32(masks565, 0x07E0);
  Put32(masks565, 0x001F);
  const struct {
    const char *what;
    std::string file;
  } cases[] = {
      {"24 bits, bottom-up", Bitmap_Of(2, 2, 24, 0, "", Bytes({255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}))},
      {"24 bits, top-down", Bitmap_Of(2, -2, 24, 0, "", Bytes({0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}))},
      {"24 bits with a palette before the pixels",
       Bitmap_Of(2, 2, 24, 0, palette, Bytes({255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}), 4)},
      {"8 bits, palette", Bitmap_Of(2, 2, 8, 0, palette, Bytes({2, 3, 0, 0, 0, 1, 0, 0}), 4)},
      {"4 bits, palette", Bitmap_Of(2, 2, 4, 0, palette, Bytes({0x23, 0, 0, 0, 0x01, 0, 0, 0}), 4)},
      {"RLE8", Bitmap_Of(2, 2, 8, 1, palette, Bytes({1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1}), 4)},
      {"RLE4", Bitmap_Of(2, 2, 4, 2, palette, Bytes({2, 0x23, 0, 0, 2, 0x01, 0, 1}), 4)},
      {"16 bits 565", Bitmap_Of(2, 2, 16, 3, masks565, Bytes({0x1F, 0, 0xFF, 0xFF, 0, 0xF8, 0xE0, 0x07}))},
      {"16 bits 555", Bitmap_Of(2, 2, 16, 0, "", Bytes({0x1F, 0, 0xFF, 0x7F, 0, 0x7C, 0xE0, 0x03}))},
      {"32 bits", Bitmap_Of(2, 2, 32, 0, "", Bytes({255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0}))},
  };
  for (const auto &c : cases) {
    Img_Picture p;
    std::string error;
    ASSERT_TRUE(Img_Decode(c.file.data(), c.file.size(), p, error, IMG_BMP)) << c.what << ": " << error;
    ASSERT_EQ(p.width, 2u) << c.what;
    ASSERT_EQ(p.height, 2u) << c.what;
    EXPECT_EQ(p.format, GPU_FMT_X8R8G8B8) << c.what;
    EXPECT_EQ(Texel(p, 0, 0, 0), 0xFFFF0000u) << c.what;
    EXPECT_EQ(Texel(p, 0, 1, 0), 0xFF00FF00u) << c.what;
    EXPECT_EQ(Texel(p, 0, 0, 1), 0xFF0000FFu) << c.what;
    EXPECT_EQ(Texel(p, 0, 1, 1), 0xFFFFFFFFu) << c.what;
  }
}

// A file decodes only as what its name says, and its size is refused from the header alone.
TEST(Image, TheNameDecidesTheFormatAndTheHeaderTheSize) {
  // 18 bytes that a general decoder reads as a 16384 x 16384 TGA.
  const std::string tga = Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 24, 0});
  const std::uint32_t pixels[4] = {0, 0, 0, 0};
  const std::string bmp = Bitmap(2, 2, pixels, 24), dds = Dds_Header(4, 4, 0, 0, 32, true) + std::string(64, '\0');
  Img_Picture p;
  std::string error;
  EXPECT_FALSE(Img_Decode(tga.data(), tga.size(), p, error, IMG_BMP));
  EXPECT_FALSE(Img_Decode(tga.data(), tga.size(), p, error, IMG_BMP_OR_DDS));
  EXPECT_FALSE(Img_Decode(dds.data(), dds.size(), p, error, IMG_BMP)) << "a DDS under a .bmp name";
  EXPECT_FALSE(Img_Decode(bmp.data(), bmp.size(), p, error, IMG_DDS)) << "a BMP under a .dds name";
  EXPECT_TRUE(Img_Decode(bmp.data(), bmp.size(), p, error, Img_Kind_Of("Textures\\A.BMP"))) << error;
  EXPECT_TRUE(Img_Decode(dds.data(), dds.size(), p, error, Img_Kind_Of("x.dds"))) << error;
  // A header claiming 30000 x 30000 is refused before a pixel is read; the device's limit counts too.
  std::string huge = Bitmap_Of(30000, 30000, 1, 0, std::string(8, '\0'), std::string(16, '\0'));
  EXPECT_FALSE(Img_Decode(huge.data(), huge.size(), p, error, IMG_BMP));
  std::string wide = Bitmap_Of(4097, 1, 24, 0, "", std::string(4097 * 3 + 1, '\0'));
  EXPECT_TRUE(Img_Decode(wide.data(), wide.size(), p, error, IMG_BMP)) << error;
  EXPECT_FALSE(Img_Decode(wide.data(), wide.size(), p, error, IMG_BMP, 4096));
  EXPECT_FALSE(error.empty());
}

} // namespace
