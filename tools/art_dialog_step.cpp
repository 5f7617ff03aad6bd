// The "art_dialog" step: the pictures the shell shows outside the 3-D scene, the background of the
// About and display dialogs ("Textures\dialog.bmp") and the start-up splash ("Loader.bmp").
#include "tools/art_common.h"
#include "tools/datagen.h"

#include <algorithm>
#include <cmath>

namespace {

float Mix(float a, float b, float t) { return a + (b - a) * t; }

// A pale, quiet steel plate: black dialog text must read anywhere on it once it is stretched.
Art_Image Paint_Dialog() {
  constexpr int kSide = 256;
  Art_Image image(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float t = static_cast<float>(y) / (kSide - 1);
      const float brushed = 0.012f * std::sin(static_cast<float>(y) * 1.7f + std::sin(static_cast<float>(x) * 0.05f));
      const bool stripe = ((x + y) / 6) % 9 == 0;
      const float v = Mix(0.93f, 0.80f, t) + brushed - (stripe ? 0.025f : 0.0f);
      Art_Colour &c = image.At(x, y);
      c = {v * 0.97f, v * 0.98f, v, 1.0f};
      const int edge = std::min(std::min(x, y), std::min(kSide - 1 - x, kSide - 1 - y));
      if (edge < 3)
        c = {0.45f, 0.48f, 0.6f, 1.0f};
      else if (edge < 5)
        c = {0.98f, 0.98f, 1.0f, 1.0f};
    }
  return image;
}

// The splash: the ship's world under a far sun, and three loading bars below that the start-up reveals
// one by one (rows 133 onwards are covered at first).
Art_Image Paint_Loader() {
  constexpr int kWidth = 353, kHeight = 200;
  Art_Image image(kWidth, kHeight);
  std::uint32_t seed = 0x2545F491u;
  auto next = [&seed]() {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return static_cast<float>(seed & 0xFFFF) / 65535.0f;
  };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float t = static_cast<float>(y) / kHeight;
      image.At(x, y) = {Mix(0.02f, 0.10f, t), Mix(0.02f, 0.05f, t), Mix(0.08f, 0.25f, t), 1.0f};
    }
  for (int i = 0; i < 140; ++i) {
    const int x = static_cast<int>(next() * (kWidth - 1)), y = static_cast<int>(next() * 125);
    const float b = 0.4f + 0.6f * next();
    image.At(x, y) = {b, b, b * 1.05f, 1.0f};
  }
  // The planet's limb across the lower left, lit from the upper right.
  const float cx = 60.0f, cy = 260.0f, radius = 190.0f;
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > radius + 3.0f) continue;
      Art_Colour &c = image.At(x, y);
      if (d > radius) {
        const float glow = (radius + 3.0f - d) / 3.0f;
        c = {Mix(c.r, 0.5f, glow), Mix(c.g, 0.7f, glow), Mix(c.b, 1.0f, glow), 1.0f};
        continue;
      }
      const float light = std::max(0.0f, (dx * 0.6f - dy * 0.8f) / d);
      const float bands = 0.08f * std::sin(static_cast<float>(y) * 0.35f + static_cast<float>(x) * 0.05f);
      c = {0.10f + 0.35f * light + bands, 0.14f + 0.45f * light + bands, 0.22f + 0.5f * light, 1.0f};
    }
  // Three bars, one per step of the start.
  const int bars[3][2] = {{140, 158}, {170, 178}, {186, 194}};
  for (int b = 0; b < 3; ++b)
    for (int y = bars[b][0]; y < bars[b][1]; ++y)
      for (int x = 24; x < kWidth - 24; ++x) {
        const float t = static_cast<float>(x - 24) / (kWidth - 48);
        const bool rim = y == bars[b][0] || y == bars[b][1] - 1 || x == 24 || x == kWidth - 25;
        image.At(x, y) = rim ? Art_Colour{0.8f, 0.85f, 1.0f, 1.0f}
                             : Art_Colour{Mix(0.2f, 0.9f, t), Mix(0.4f, 0.6f, t), Mix(1.0f, 0.3f, t), 1.0f};
      }
  return image;
}

bool Make_Shell_Pictures(const Datagen_Context &context) {
  return Art_Write_File(context.output_dir, "Textures\\dialog.bmp", Art_Encode_BMP24(Paint_Dialog())) &&
         Art_Write_File(context.output_dir, "Loader.bmp", Art_Encode_BMP24(Paint_Loader()));
}

Datagen_Register register_shell_pictures("art_dialog", Make_Shell_Pictures);

} // namespace
