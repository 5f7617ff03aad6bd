// The generated textures and colour ramps: file formats, sizes, alpha where the game blends by alpha,
// and the ramps' shape.
#include "art_test_support.h"

#include "graphics/asset_names.h"
#include "graphics/text.h"
#include "tools/art_ramps.h"
#include "tools/art_textures.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

std::uint32_t U32(const std::string &bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

bool Power_Of_Two_Up_To_512(std::uint32_t v) { return v > 0 && v <= 512 && (v & (v - 1)) == 0; }

struct Dds {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

// Checks a DDS is the uncompressed A8R8G8B8 layout we write, and returns its alpha plane.
bool Read_Dds(const std::string &bytes, Dds &out, std::string &why) {
  if (bytes.size() < 128 || bytes.compare(0, 4, "DDS ") != 0 || U32(bytes, 4) != 124) return why = "header", false;
  out.height = U32(bytes, 12);
  out.width = U32(bytes, 16);
  if (U32(bytes, 76) != 32 || U32(bytes, 80) != 0x41 || U32(bytes, 88) != 32) return why = "pixel format", false;
  if (U32(bytes, 92) != 0xff0000 || U32(bytes, 96) != 0xff00 || U32(bytes, 100) != 0xff ||
      U32(bytes, 104) != 0xff000000)
    return why = "channel masks", false;
  if (bytes.size() != 128 + static_cast<std::size_t>(out.width) * out.height * 4) return why = "size", false;
  for (std::size_t i = 128 + 3; i < bytes.size(); i += 4) out.alpha.push_back(static_cast<std::uint8_t>(bytes[i]));
  return true;
}

TEST(ArtTextures, EveryTableNameDecodesWithPowerOfTwoSidesUpTo512) {
  const std::string &dir = Art_Output("art_textures");
  ASSERT_FALSE(dir.empty()) << "the art_textures step failed";
  for (int n = 0; n < TEXTURE_COUNT; ++n) {
    std::string path = dir + "/" + TEXTURE_FILE_NAMES[n];
    std::replace(path.begin(), path.end(), '\\', '/');
    SCOPED_TRACE(std::to_string(n) + " " + path);
    const std::string bytes = Art_Read(path);
    ASSERT_FALSE(bytes.empty());
    if (Art_Texture_Is_DDS(n)) {
      Dds dds;
      std::string why;
      ASSERT_TRUE(Read_Dds(bytes, dds, why)) << why;
      EXPECT_TRUE(Power_Of_Two_Up_To_512(dds.width) && Power_Of_Two_Up_To_512(dds.height));
    } else {
      int w = 0, h = 0, channels = 0;
      stbi_uc *pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()),
                                              static_cast<int>(bytes.size()), &w, &h, &channels, 3);
      ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
      stbi_image_free(pixels);
      EXPECT_EQ(channels, 3);
      EXPECT_EQ(static_cast<std::uint16_t>(bytes[28] | bytes[29] << 8), 24); // bits per pixel
      EXPECT_TRUE(Power_Of_Two_Up_To_512(static_cast<std::uint32_t>(w)) &&
                  Power_Of_Two_Up_To_512(static_cast<std::uint32_t>(h)));
    }
  }
}

TEST(ArtTextures, TheContactSheetLiesBesideTheProgramFolder) {
  const std::string &dir = Art_Output("art_textures");
  ASSERT_FALSE(dir.empty());
  const std::string sheet = std::filesystem::path(dir).parent_path().string() + "/contact_sheet_textures.png";
  int w = 0, h = 0, channels = 0;
  ASSERT_TRUE(stbi_info(sheet.c_str(), &w, &h, &channels)) << sheet;
  EXPECT_GT(w, 14 * 128); // 14 cells of 128 across, 11 rows, and the ramps beneath
  EXPECT_GT(h, 11 * 128 + 180);
  EXPECT_FALSE(std::filesystem::exists(dir + "/contact_sheet_textures.png"));
}

TEST(ArtTextures, SpritesOfTheAlphaPassesAreShapedByAlpha) {
  // Letters, scorch marks, bullet tails, sights, gauges and the cut-away pies are blended by alpha:
  // they must be transparent in the corners and solid somewhere.
  const std::string &dir = Art_Output("art_textures");
  for (int n : {31, 41, 66, 76, 106, 109, 112, 113, 127, 133, 144, 147, 151}) {
    std::string path = dir + "/" + TEXTURE_FILE_NAMES[n];
    std::replace(path.begin(), path.end(), '\\', '/');
    Dds dds;
    std::string why;
    ASSERT_TRUE(Read_Dds(Art_Read(path), dds, why)) << n << " " << why;
    EXPECT_EQ(dds.alpha.front(), 0) << n;
    EXPECT_EQ(dds.alpha.back(), 0) << n;
    EXPECT_EQ(*std::max_element(dds.alpha.begin(), dds.alpha.end()), 255) << n;
  }
}

TEST(ArtTextures, EnergyPiesCoverTheirShareOfTheDisc) {
  // Half, quarter, eighth, sixteenth and thirty-second of the disc, measured against the half.
  std::vector<double> covered;
  for (int n = 147; n <= 151; ++n) {
    Art_Image image;
    std::string error;
    ASSERT_TRUE(Art_Paint_Texture(n, image, error)) << error;
    double sum = 0;
    for (const Art_Colour &c : image.pixels) sum += c.a;
    covered.push_back(sum);
  }
  for (std::size_t i = 1; i < covered.size(); ++i)
    EXPECT_NEAR(covered[i] / covered[0], 1.0 / static_cast<double>(1 << i), 0.02) << "texture " << 147 + i;
}

TEST(ArtTextures, LettersShareABaselineAndAreCentredAcross) {
  auto rows_and_centre = [](int n, int &bottom, double &centre_x) {
    Art_Image image;
    std::string error;
    ASSERT_TRUE(Art_Paint_Texture(n, image, error)) << error;
    bottom = -1;
    double sum = 0, weight = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // The white fill, not the dark rim.
        const Art_Colour &c = image.At(x, y);
        if (c.a * c.r < 0.5f) continue;
        bottom = y;
        sum += x;
        weight += 1;
      }
    centre_x = weight > 0 ? sum / weight / image.width : 0;
  };
  int bottom_e = 0, bottom_h = 0, bottom_1 = 0;
  double centre_e = 0, centre_h = 0, centre_1 = 0;
  rows_and_centre(45, bottom_e, centre_e); // E
  rows_and_centre(48, bottom_h, centre_h); // H
  rows_and_centre(32, bottom_1, centre_1); // 1
  EXPECT_NEAR(bottom_e, bottom_h, 1);
  EXPECT_NEAR(bottom_e, bottom_1, 1);
  EXPECT_NEAR(centre_h, 0.5, 0.02);
}

TEST(ArtTextures, LettersAreAsWideAsTheTextKernsThem) {
  // The text spaces letters by its kerning table; a letter narrower than its room leaves a hole in
  // the word ("CREDIT S"). Ink width over kern width must be alike for every full-width character.
  std::vector<double> ratios;
  for (int code = 0; code < 36; ++code) {
    // '1' and 'I' are narrow by design; the font's 'J' is too narrow to stretch to its room unbent.
    if (code == 1 || code == 18 || code == 19) continue;
    Art_Image image;
    std::string error;
    ASSERT_TRUE(Art_Paint_Texture(TEXT_FIRST_LETTER_TEXTURE + code, image, error)) << error;
    int left = image.width, right = -1;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const Art_Colour &c = image.At(x, y);
        if (c.a * c.r < 0.5f) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    ASSERT_GE(right, left) << code;
    ratios.push_back((right - left + 1) / static_cast<double>(image.width) / TEXT_KERN_TABLE[code]);
  }
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  EXPECT_LT(*hi / *lo, 1.12) << "widest " << *hi << " narrowest " << *lo;
  EXPECT_NEAR(*hi, 0.68, 0.08);
}

TEST(ArtRamps, FiftyThreeOneBy360BitmapsOfSmoothDistinctColour) {
  const std::string &dir = Art_Output("art_ramps");
  ASSERT_FALSE(dir.empty());
  std::vector<std::vector<float>> ramps;
  for (int ramp = 0; ramp < kArt_Ramp_Count; ++ramp) {
    SCOPED_TRACE(ramp);
    const std::string bytes = Art_Read(dir + "/Colour Maps/" + std::to_string(ramp) + ".bmp");
    int w = 0, h = 0, channels = 0;
    stbi_uc *pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(bytes[28], 24);
    std::vector<float> values(pixels, pixels + 360 * 3);
    stbi_image_free(pixels);
    // Smooth: no jump between neighbouring rows larger than a twelfth of the range.
    float largest_step = 0;
    for (int i = 3; i < 360 * 3; ++i) largest_step = std::max(largest_step, std::fabs(values[i] - values[i - 3]));
    EXPECT_LT(largest_step, 255.0f / 12);
    ramps.push_back(values);
  }
  // Distinct: every pair differs by a visible amount on average.
  for (std::size_t a = 0; a < ramps.size(); ++a)
    for (std::size_t b = a + 1; b < ramps.size(); ++b) {
      double diff = 0;
      for (std::size_t i = 0; i < ramps[a].size(); ++i) diff += std::fabs(ramps[a][i] - ramps[b][i]);
      EXPECT_GT(diff / static_cast<double>(ramps[a].size()), 12.0) << "ramps " << a << " and " << b;
    }
}

TEST(ArtRamps, RowsTheGameNamesHoldTheirColours) {
  struct Case {
    int ramp, row;
    float min_r, min_g, min_b, max_r, max_g, max_b;
  };
  const Case cases[] = {
      {14, 150, 0.95f, 0.95f, 0.95f, 1, 1, 1}, // the sun starts near white
      {14, 180, 0.85f, 0.85f, 0.85f, 1, 1, 1}, // body text
      {52, 0, 0.9f, 0.85f, 0.5f, 1, 1, 1},     // highlighted menu line: warm white
      {52, 32, 0, 0.6f, 0.9f, 0.6f, 1, 1},     // menu lines: blue
      {52, 303, 0.9f, 0, 0, 1, 0.5f, 0.3f},    // capturing highlight: red-orange
      {41, 179, 0.9f, 0, 0, 1, 0.2f, 0.2f},    // fuel critical: red
      {41, 35, 0.9f, 0.6f, 0, 1, 0.8f, 0.2f},  // fuel low: amber
      {31, 0, 0.9f, 0.75f, 0, 1, 0.95f, 0.4f}, // headings: gold
  };
  for (const Case &c : cases) {
    Art_Colour entries[kArt_Ramp_Length];
    ASSERT_TRUE(Art_Ramp_Colours(c.ramp, entries));
    const Art_Colour &e = entries[c.row];
    SCOPED_TRACE("ramp " + std::to_string(c.ramp) + " row " + std::to_string(c.row));
    EXPECT_TRUE(e.r >= c.min_r && e.r <= c.max_r) << e.r;
    EXPECT_TRUE(e.g >= c.min_g && e.g <= c.max_g) << e.g;
    EXPECT_TRUE(e.b >= c.min_b && e.b <= c.max_b) << e.b;
  }
  Art_Colour entries[kArt_Ramp_Length];
  EXPECT_FALSE(Art_Ramp_Colours(53, entries));
  EXPECT_FALSE(Art_Ramp_Colours(-1, entries));
}

TEST(ArtDeterminism, TheStepsWriteTheSameBytesTwice) {
  for (const char *step : {"art_ramps", "art_textures"}) {
    const std::string &first = Art_Output(step);
    ASSERT_FALSE(first.empty());
    const std::string again = Art_Scratch(std::string("again_") + step);
    std::error_code error;
    std::filesystem::remove_all(again, error);
    std::filesystem::create_directories(again, error);
    ASSERT_TRUE(Art_Run_Step(step, again));
    const auto a = Art_Read_Tree(first), b = Art_Read_Tree(again);
    EXPECT_EQ(a.size(), b.size()) << step;
    for (const auto &[name, bytes] : a) {
      auto it = b.find(name);
      ASSERT_NE(it, b.end()) << name;
      EXPECT_TRUE(it->second == bytes) << step << ": " << name << " differs";
    }
  }
}

} // namespace
