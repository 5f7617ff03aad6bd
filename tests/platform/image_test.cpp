// Image decoding: bitmaps through stb_image, DDS through our reader, written byte by byte here.
#include "platform/image.h"

#include <gtest/gtest.h>

#include <cstring>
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

TEST(Image, MipChainAveragesDownToOnePixel) {
  const std::uint32_t pixels[8] = {0xFF000000u, 0xFF040404u, 0xFF080808u, 0xFF0C0C0Cu,
                                   0xFF000000u, 0xFF040404u, 0xFF080808u, 0xFF0C0C0Cu};
  std::string file = Bitmap(4, 2, pixels, 24);
  Img_Picture p;
  std::string error;
  ASSERT_TRUE(Img_Decode(file.data(), file.size(), p, error)) << error;
  Img_Build_Mips(p);
  ASSERT_EQ(p.levels.size(), 3u); // 4x2, 2x1, 1x1
  EXPECT_EQ(Texel(p, 1, 0, 0), 0xFF020202u);
  EXPECT_EQ(Texel(p, 1, 1, 0), 0xFF0A0A0Au);
  EXPECT_EQ(Texel(p, 2, 0, 0), 0xFF060606u);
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
  };
  for (const std::string &c : cases) {
    Img_Picture p;
    std::string error;
    EXPECT_FALSE(Img_Decode(c.data(), c.size(), p, error)) << c.size();
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(p.levels.empty());
  }
}

} // namespace
