// Texture painters. Sprites drawn additively sit on black (black adds nothing); sprites drawn in the
// alpha passes carry their shape in alpha, so they are DDS files. Every painter is a pure function of
// the texture number, which keeps the output identical from run to run.
#include "tools/art_textures.h"

#include "graphics/asset_names.h"
#include "graphics/text.h"
#include "platform/maths.h"
#include "tools/art_glyphs.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

Art_Colour Hex(std::uint32_t rgb, float a = 1.0f) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
          static_cast<float>(rgb & 0xff) / 255.0f, a};
}

Art_Colour Scale(Art_Colour c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Art_Colour Add(Art_Colour a, Art_Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
float Luma(const Art_Colour &c) { return std::max(c.r, std::max(c.g, c.b)); }

// Paints every pixel from centred coordinates: x right and y up, both -1..1 across the image.
void Paint(Art_Image &image, const std::function<Art_Colour(float, float)> &f) {
  for (int j = 0; j < image.height; ++j)
    for (int i = 0; i < image.width; ++i) {
      float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(image.width) * 2 - 1;
      float y = 1 - (static_cast<float>(j) + 0.5f) / static_cast<float>(image.height) * 2;
      image.At(i, j) = f(x, y);
    }
}

// Additive sprites: the alpha channel follows the brightness, so an alpha-blended draw looks the same.
void Alpha_From_Brightness(Art_Image &image) {
  for (Art_Colour &c : image.pixels) c.a = Art_Clamp01(Luma(c));
}

void Clamp_Opaque(Art_Image &image) {
  for (Art_Colour &c : image.pixels) c = {Art_Clamp01(c.r), Art_Clamp01(c.g), Art_Clamp01(c.b), 1.0f};
}

// Fades to black before the border, so a stretched additive quad never shows its edge.
float Edge_Fade(float x, float y, float start = 0.72f) {
  float r = std::sqrt(x * x + y * y);
  return 1 - Art_Smoothstep(start, 0.98f, r);
}

float Glow(float r, float sharpness) { return std::exp(-r * r * sharpness); }

// ---------------------------------------------------------------- space backdrops
Art_Colour Star_Field(float x, float y, int seed, float density) {
  // Scattered point stars of a few sizes and temperatures.
  Art_Colour sum{};
  const int cells = 24;
  float cx = (x + 1) * 0.5f * cells, cy = (y + 1) * 0.5f * cells;
  int ix = static_cast<int>(std::floor(cx)), iy = static_cast<int>(std::floor(cy));
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      std::uint32_t gx = static_cast<std::uint32_t>(ix + dx), gy = static_cast<std::uint32_t>(iy + dy);
      if (Art_Hash_Float(gx, gy, seed) > density) continue;
      float sx = static_cast<float>(ix + dx) + Art_Hash_Float(gx, gy, seed + 1);
      float sy = static_cast<float>(iy + dy) + Art_Hash_Float(gx, gy, seed + 2);
      float d = std::hypot(cx - sx, cy - sy);
      float size = 0.05f + 0.12f * std::pow(Art_Hash_Float(gx, gy, seed + 3), 3.0f);
      float k = Glow(d / size, 1.0f);
      float temp = Art_Hash_Float(gx, gy, seed + 4);
      Art_Colour tint = temp < 0.3f ? Hex(0xffd0a0) : (temp < 0.7f ? Hex(0xffffff) : Hex(0xb0c8ff));
      sum = Add(sum, Scale(tint, k));
    }
  return sum;
}

Art_Colour Space_Image(int index, float x, float y) {
  const int kind = index % 6, seed = 11 + index * 7;
  const float rot = Art_Hash_Float(index, 1) * 2 * kPi;
  float rx = std::cos(rot) * x - std::sin(rot) * y, ry = std::sin(rot) * x + std::cos(rot) * y;
  static const std::uint32_t palettes[6][3] = {{0xff6080, 0x6080ff, 0xffd0a0}, {0x40ffd0, 0x8040ff, 0xffffff},
                                               {0xff8030, 0xff3060, 0xffe0a0}, {0x60a0ff, 0xa0ffe0, 0xff80ff},
                                               {0xffb040, 0x4060ff, 0xff4040}, {0x80ff60, 0x2080ff, 0xffffa0}};
  const std::uint32_t *pal = palettes[(index / 6 + index) % 6];
  Art_Colour c{};
  float r = std::sqrt(x * x + y * y);
  switch (kind) {
  case 0: { // spiral galaxy, tilted
    float ty = ry / 0.55f, tr = std::sqrt(rx * rx + ty * ty) + 1e-4f, th = std::atan2(ty, rx);
    float arms = 2 + index % 2;
    float wind = 3.2f + Art_Hash_Float(index, 2) * 1.5f;
    float n = Art_Fbm3(rx * 5, ty * 5, 0.3f * index, 4, seed);
    float arm = std::pow(0.5f + 0.5f * std::cos(arms * (th - wind * std::log(tr)) + n * 1.5f), 3.0f);
    float disc = std::exp(-tr * 3.2f);
    float core = Glow(tr, 60) * 1.4f + Glow(tr, 12) * 0.5f;
    float knots = std::pow(Art_Clamp01(Art_Noise3(rx * 22, ty * 22, index, seed + 3)), 3.0f) * 4 * arm * disc;
    c = Add(Scale(Hex(0xfff0d0), core), Scale(Hex(pal[1]), arm * disc * 1.3f));
    c = Add(c, Scale(Hex(pal[0]), knots));
    c = Add(c, Scale(Hex(0x9090c0), disc * 0.15f));
    break;
  }
  case 1: { // emission nebula
    float n1 = Art_Fbm3(x * 2.2f, y * 2.2f, index * 0.7f, 6, seed);
    float n2 = Art_Fbm3(x * 3.5f + 5, y * 3.5f, index * 0.7f, 5, seed + 1);
    float density = Art_Clamp01((n1 + 0.15f) * 2.2f) * (1 - Art_Smoothstep(0.2f, 0.95f, r));
    float filament = std::pow(1 - std::fabs(n2), 8.0f) * density;
    c = Add(Scale(Hex(pal[0]), density * density * 1.1f), Scale(Hex(pal[1]), (1 - density) * density * 1.2f));
    c = Add(c, Scale(Hex(pal[2]), filament * 0.9f));
    float dust = Art_Clamp01(Art_Fbm3(x * 6, y * 6, 3.0f + index, 4, seed + 5) * 2.5f);
    c = Scale(c, 1 - 0.6f * dust);
    break;
  }
  case 2: { // globular cluster
    float haze = Glow(r, 8) * 0.5f;
    c = Scale(Hex(0xfff0d8), haze + Glow(r, 60) * 0.6f);
    for (int s = 0; s < 3; ++s) {
      Art_Colour stars = Star_Field(x * (1.5f + s), y * (1.5f + s), seed + 31 * s, 0.9f * Glow(r, 3 + s * 2));
      c = Add(c, Scale(stars, 0.9f));
    }
    break;
  }
  case 3: { // edge-on galaxy with a dust lane
    float ty = ry / 0.22f;
    float tr = std::sqrt(rx * rx + ty * ty);
    float body = std::exp(-tr * 2.6f) + Glow(std::sqrt(rx * rx + (ry / 0.5f) * (ry / 0.5f)), 14) * 0.8f;
    float lane = 1 - 0.85f * Glow(ry + 0.01f * Art_Noise3(rx * 9, 0, index, seed), 900) *
                         (1 - Art_Smoothstep(0.3f, 0.8f, std::fabs(rx)));
    float grain = 0.8f + 0.4f * Art_Fbm3(rx * 8, ry * 8, index, 3, seed);
    c = Scale(Art_Mix(Hex(0xfff0d0), Hex(pal[1]), Art_Clamp01(tr * 1.4f)), body * lane * grain * 1.2f);
    break;
  }
  case 4: { // supernova remnant shell
    float n = Art_Fbm3(x * 4, y * 4, index, 5, seed);
    float shell = Glow((r - 0.5f - 0.12f * n) / 0.09f, 1.0f);
    float inner = Glow(r, 6) * 0.25f * (0.6f + 0.4f * Art_Fbm3(x * 7, y * 7, 1, 4, seed + 2));
    float th = std::atan2(y, x);
    float hue = 0.5f + 0.5f * std::sin(th * 2 + n * 3);
    c = Scale(Art_Mix(Hex(pal[0]), Hex(pal[1]), hue), shell * 1.3f);
    c = Add(c, Scale(Hex(pal[2]), inner));
    c = Add(c, Scale(Hex(0xffffff), Glow(r, 900) * 1.2f));
    break;
  }
  default: { // a distant world lit from one side, with a thin atmosphere
    float R = 0.62f;
    glm::vec2 light(std::cos(rot), std::sin(rot));
    if (r < R) {
      float z = std::sqrt(R * R - r * r) / R;
      float lit = Art_Clamp01((x * light.x + y * light.y) / R * 0.9f + z * 0.35f);
      float bands = Art_Fbm3(x * 2, y * 9 + Art_Noise3(x * 3, y * 3, 0, seed) * 0.6f, index, 5, seed + 1);
      Art_Colour surface = Art_Mix(Hex(pal[0]), Hex(pal[2]), 0.5f + 0.5f * bands);
      c = Scale(surface, lit * lit * 1.1f);
    }
    float rim = Glow((r - R) / 0.03f, 1.0f) * Art_Clamp01((x * light.x + y * light.y) / R + 0.4f);
    c = Add(c, Scale(Hex(pal[1]), rim * 0.9f));
    break;
  }
  }
  // Background stars, hidden behind the world of the last kind.
  const float behind = kind == 5 ? Art_Smoothstep(0.61f, 0.63f, r) : 1.0f;
  if (kind != 2) c = Add(c, Scale(Star_Field(x, y, seed + 99, 0.35f), 0.6f * behind));
  return Scale(c, Edge_Fade(x, y));
}

// ---------------------------------------------------------------- glows, rings, stars, smoke
Art_Colour Ring_Image(int ring, float x, float y) {
  float r = std::sqrt(x * x + y * y), th = std::atan2(y, x);
  float v = 0;
  switch (ring) {
  case 0:
    v = Glow((r - 0.8f) / 0.05f, 1) * 1.2f + Glow((r - 0.8f) / 0.14f, 1) * 0.35f;
    break;
  case 1:
    v = Glow((r - 0.65f) / 0.18f, 1);
    break;
  case 2:
    v = Art_Smoothstep(0.2f, 0.82f, r) * Glow((r - 0.82f) / 0.07f, 1) * 1.3f;
    break; // shockwave
  case 3:
    v = Glow(r, 2.2f) * (1 - Glow(r, 30)) * 1.1f + Glow((r - 0.5f) / 0.2f, 1) * 0.3f;
    break;  // halo
  case 4: { // smoke ring
    float n = Art_Fbm3(x * 4, y * 4, 4.0f, 5, 41);
    v = Glow((r - 0.62f - 0.08f * n) / (0.16f + 0.06f * n), 1) * (0.55f + 0.45f * n);
    break;
  }
  case 5:
    v = Glow((r - 0.55f) / 0.05f, 1) + Glow((r - 0.8f) / 0.04f, 1) * 0.8f;
    break;
  case 6: { // segmented
    float seg = 0.5f + 0.5f * std::cos(th * 12);
    v = Glow((r - 0.75f) / 0.07f, 1) * Art_Smoothstep(0.25f, 0.6f, seg) * 1.2f;
    break;
  }
  case 7: { // ring throwing sparks
    float ray = std::pow(Art_Hash_Float(static_cast<std::uint32_t>((th + kPi) / (2 * kPi) * 64), 7), 6.0f);
    v = Glow((r - 0.6f) / 0.06f, 1) + ray * Art_Smoothstep(0.6f, 0.65f, r) * (1 - Art_Smoothstep(0.65f, 0.95f, r));
    break;
  }
  case 8:
    v = Glow((r - 0.7f) / 0.22f, 1) * 0.8f + Glow((r - 0.72f) / 0.05f, 1) * 0.6f;
    break;  // aura
  case 9: { // spiky corona
    float spikes = std::pow(std::fabs(std::cos(th * 8)), 12.0f);
    v = Glow((r - 0.5f) / 0.08f, 1) + spikes * Art_Smoothstep(0.5f, 0.55f, r) * (1 - Art_Smoothstep(0.55f, 0.95f, r));
    break;
  }
  case 10: { // electric
    float n = Art_Fbm3(std::cos(th) * 2, std::sin(th) * 2, 7, 5, 43);
    v = Glow((r - 0.7f - 0.12f * n) / 0.025f, 1) * 1.3f + Glow((r - 0.7f) / 0.15f, 1) * 0.25f;
    break;
  }
  default: { // dotted
    float dots = std::pow(0.5f + 0.5f * std::cos(th * 24), 20.0f);
    v = Glow((r - 0.75f) / 0.06f, 1) * (0.15f + dots);
    break;
  }
  }
  v *= Edge_Fade(x, y, 0.88f);
  return {v, v, v, 1};
}

Art_Colour Star_Image(int star, float x, float y) {
  float r = std::sqrt(x * x + y * y), th = std::atan2(y, x);
  float v = 0;
  Art_Colour tint = Hex(0xffffff);
  switch (star) {
  case 0:
    v = Glow(r, 120) + Glow(r, 20) * 0.3f;
    break;
  case 1:
    v = Glow(r, 60) + (Glow(x, 900) * Glow(y, 6) + Glow(y, 900) * Glow(x, 6)) * 0.9f;
    break;
  case 2:
    v = Glow(r, 60) + std::pow(std::fabs(std::cos(th * 3)), 60.0f) * Glow(r, 5) * 0.9f;
    break;
  case 3:
    v = Glow(r, 9) * 0.9f + Glow(r, 80) * 0.5f;
    tint = Hex(0xffe8c8);
    break;
  case 4:
    v = Glow(r, 14) + Glow(r, 3) * 0.4f;
    tint = Hex(0xc8e0ff);
    break; // siphon glow
  case 5:
    v = Glow(r, 50) + (Glow(x, 1600) * Glow(y, 3) + Glow(y, 1600) * Glow(x, 3)) * 0.7f +
        Glow((r - 0.45f) / 0.03f, 1) * 0.35f;
    break;
  default: { // lens flare
    v = Glow(r, 40) + Glow(r, 4) * 0.3f + Glow((r - 0.6f) / 0.05f, 1) * 0.25f +
        std::pow(std::fabs(std::cos(th * 3 + 0.3f)), 90.0f) * Glow(r, 3) * 0.6f;
    tint = Hex(0xfff4e0);
    break;
  }
  }
  v *= Edge_Fade(x, y, 0.85f);
  return Scale(tint, v);
}

Art_Colour Puff(float x, float y, int seed, float softness, float detail) {
  float n = Art_Fbm3(x * 3, y * 3, seed * 0.37f, 5, seed);
  float r = std::sqrt(x * x + y * y) * (1 + detail * 0.35f * n);
  float v = Glow(r, softness) * (1 - detail * 0.45f + detail * 0.45f * (n * 0.5f + 0.5f) * 2);
  v *= Edge_Fade(x, y, 0.8f);
  return {v, v, v, 1};
}

Art_Colour Cloud_Image(int cloud, float x, float y) {
  float v = 0;
  if (cloud == 0) { // billowing heap
    float n = 1 - std::fabs(Art_Fbm3(x * 2.5f, y * 2.5f, 0.5f, 6, 61));
    float mask = Glow(std::sqrt(x * x + y * y * 1.6f), 2.4f);
    v = Art_Clamp01(n * n * mask * 1.6f - 0.15f);
  } else if (cloud == 1) { // streaks
    float n = Art_Fbm3(x * 1.2f, y * 6, 1.5f, 6, 62);
    float mask = Glow(std::sqrt(x * x * 0.7f + y * y * 3), 2.0f);
    v = Art_Clamp01((n * 0.5f + 0.55f) * mask * 1.4f - 0.1f);
  } else { // curling wisps
    float th = std::atan2(y, x), r = std::sqrt(x * x + y * y);
    float n = Art_Fbm3(std::cos(th + r * 3) * r * 3, std::sin(th + r * 3) * r * 3, 2.5f, 6, 63);
    v = Art_Clamp01((n * 0.6f + 0.45f) * Glow(r, 3) * 1.5f - 0.12f);
  }
  v *= Edge_Fade(x, y, 0.8f);
  return {v, v, v * 1.02f, 1};
}

// ---------------------------------------------------------------- letters
// The characters of letter textures 31..76, in table order.
constexpr char kLetter_Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?*/-!.,'_+";

bool Letter_Image(std::uint32_t codepoint, float kern, Art_Image &image, std::string &error) {
  // One size and one baseline for every letter, so sprite text sits on a line; the glyph is centred
  // across because the text module spaces letters from their centres.
  const int em = image.width * 27 / 32;
  Art_Glyph_Bitmap glyph;
  if (!Art_Render_Glyph(codepoint, em, glyph, error)) return false;
  const int baseline = image.height / 2 + em * 34 / 100;
  // The text module spaces letters by its kerning table, whose letters are all nearly as wide as the
  // widest: each glyph is drawn that wide (the widest filling 68% of the image), within a squeeze or
  // stretch that keeps it looking like itself, so words show no holes around narrow letters.
  float stretch = glyph.width > 0 && kern > 0.0f ? kern * 0.68f * static_cast<float>(image.width) / glyph.width : 1.0f;
  stretch = std::clamp(stretch, 0.72f, 1.35f);
  const int out_width = static_cast<int>(std::lround(static_cast<float>(glyph.width) * stretch));
  const int origin_x = image.width / 2 - out_width / 2;
  std::vector<float> fill(image.pixels.size(), 0);
  auto coverage = [&glyph](int x, int y) {
    if (x < 0 || x >= glyph.width) return 0.0f;
    return glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] / 255.0f;
  };
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < out_width; ++x) {
      int px = origin_x + x, py = baseline - glyph.top + y;
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      const float source = (static_cast<float>(x) + 0.5f) / stretch - 0.5f;
      const int x0 = static_cast<int>(std::floor(source));
      const float t = source - static_cast<float>(x0);
      fill[static_cast<std::size_t>(py) * image.width + px] = coverage(x0, y) * (1.0f - t) + coverage(x0 + 1, y) * t;
    }
  // A dark rim keeps letters readable over busy, bright scenery in the alpha passes; it has to stay a
  // pixel wide when the HUD draws a letter a tenth of its image's size.
  const int rim = std::max(2, image.width / 22);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      float f = fill[static_cast<std::size_t>(y) * image.width + x];
      float outline = 0;
      for (int dy = -rim; dy <= rim; ++dy)
        for (int dx = -rim; dx <= rim; ++dx) {
          if (dx * dx + dy * dy > rim * rim) continue;
          int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
          outline = std::max(outline, fill[static_cast<std::size_t>(sy) * image.width + sx]);
        }
      float shade = 1.0f - 0.22f * static_cast<float>(y - (baseline - em * 3 / 4)) / static_cast<float>(em);
      shade = std::clamp(shade, 0.72f, 1.0f);
      float alpha = std::max(f, outline * 0.85f);
      float grey = alpha > 0 ? f * shade / alpha : 0;
      image.At(x, y) = {grey, grey, grey, alpha};
    }
  return true;
}

// ---------------------------------------------------------------- shapes for icons
float Disc(float x, float y, float cx, float cy, float radius, float soft = 0.02f) {
  return 1 - Art_Smoothstep(radius - soft, radius + soft, std::hypot(x - cx, y - cy));
}

float Rounded_Rect(float x, float y, float cx, float cy, float hw, float hh, float corner, float soft = 0.015f) {
  float qx = std::fabs(x - cx) - hw + corner, qy = std::fabs(y - cy) - hh + corner;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - corner;
  return 1 - Art_Smoothstep(-soft, soft, outside);
}

// A bevelled pip: lit from the top left, with a dark rim; `on` false paints an empty socket.
Art_Colour Pip(float x, float y, float cx, float cy, float hw, float hh, Art_Colour colour, bool on) {
  float body = Rounded_Rect(x, y, cx, cy, hw, hh, std::min(hw, hh) * 0.45f);
  if (body <= 0) return {};
  float inner = Rounded_Rect(x, y, cx, cy, hw * 0.78f, hh * 0.8f, std::min(hw, hh) * 0.35f);
  float light = 0.75f + 0.35f * ((x - cx) * -0.4f + (y - cy) * 1.0f) / std::max(hw, hh);
  Art_Colour c = on ? Scale(colour, light) : Scale(colour, 0.16f);
  Art_Colour rim = on ? Scale(colour, 0.35f) : Scale(colour, 0.45f);
  Art_Colour out = Art_Mix(rim, c, inner);
  out.a = body * (on ? 1.0f : 0.75f);
  return out;
}

Art_Colour Over(Art_Colour under, Art_Colour over) {
  float a = over.a + under.a * (1 - over.a);
  if (a <= 0) return {};
  auto ch = [&](float u, float o) { return (o * over.a + u * under.a * (1 - over.a)) / a; };
  return {ch(under.r, over.r), ch(under.g, over.g), ch(under.b, over.b), a};
}

// The small emblem drawn on the left of each gauge icon.
Art_Colour Emblem(int kind, float x, float y, Art_Colour colour) {
  // Emblem space: centred on (-0.62, 0), radius ~0.3.
  float ex = (x + 0.64f) / 0.3f, ey = y / 0.3f;
  float shape = 0;
  switch (kind) {
  case 0: // bomb: ball with fuse and spark
    shape = std::max(Disc(ex, ey, -0.1f, -0.15f, 0.72f, 0.06f),
                     Rounded_Rect(ex, ey, 0.35f, 0.62f, 0.2f, 0.16f, 0.05f, 0.05f));
    shape = std::max(shape, Disc(ex, ey, 0.6f, 0.95f, 0.18f, 0.08f));
    break;
  case 1: // crate: box with a cross brace
    shape = Rounded_Rect(ex, ey, 0, 0, 0.85f, 0.85f, 0.1f, 0.05f) *
            (1 - 0.6f * Rounded_Rect(ex, ey, 0, 0, 0.62f, 0.62f, 0.05f, 0.05f));
    shape = std::max(shape, (1 - Art_Smoothstep(0.08f, 0.16f, std::fabs(ex - ey) / 1.414f)) *
                                Rounded_Rect(ex, ey, 0, 0, 0.7f, 0.7f, 0.05f, 0.05f));
    break;
  case 2: { // ship: arrow head
    float w = 0.9f * (1 - (ey + 0.9f) / 1.9f);
    shape = (ey > -0.9f && ey < 1.0f && std::fabs(ex) < w) ? 1.0f : 0.0f;
    shape *= 1 - (ey < -0.4f && std::fabs(ex) < 0.25f ? 1.0f : 0.0f);
    break;
  }
  default: { // shield: a heater shield
    float top = Rounded_Rect(ex, ey, 0, 0.35f, 0.8f, 0.55f, 0.15f, 0.05f);
    float bottom = (ey < 0 && std::fabs(ex) < 0.8f * (1 + ey / 1.0f)) ? 1.0f : 0.0f;
    shape = std::max(top, bottom);
    break;
  }
  }
  Art_Colour c = Scale(colour, 0.85f + 0.3f * ey * 0.3f);
  c.a = shape;
  return c;
}

// A gauge icon: emblem plus `total` pips of which `lit` are on, in one or two rows.
void Gauge_Icon(Art_Image &image, int emblem, int lit, int total, std::uint32_t rgb) {
  const Art_Colour colour = Hex(rgb);
  const int rows = total > 5 ? 2 : 1;
  const int per_row = (total + rows - 1) / rows;
  Paint(image, [&](float x, float y) {
    // A dark plate behind the icon so it stays legible over any backdrop.
    Art_Colour c = {0.02f, 0.03f, 0.06f, 0.55f * Rounded_Rect(x, y, 0, 0, 0.98f, 0.5f, 0.2f)};
    c = Over(c, Emblem(emblem, x, y, colour));
    for (int i = 0; i < total; ++i) {
      int row = i / per_row, col = i % per_row;
      float span = 1.2f / static_cast<float>(per_row);
      float cx = -0.22f + span * (static_cast<float>(col) + 0.5f);
      float cy = rows == 1 ? 0.0f : (row == 0 ? 0.17f : -0.17f);
      float hh = rows == 1 ? 0.26f : 0.13f;
      c = Over(c, Pip(x, y, cx, cy, span * 0.38f, hh, colour, i < lit));
    }
    return c;
  });
}

// ---------------------------------------------------------------- the sphere map
// What the chrome ship reflects, by world direction. The camera looks down +z onto the play-field, so
// the sky is toward the camera (-z) and the ground lies deep (+z): faces turned to the camera show a
// steel-blue sky, steep ones the bright horizon, and those turned away the dark ground.
Art_Colour Environment(glm::vec3 d) {
  float up = -d.z;
  float h = std::atan2(d.y, d.x);
  Art_Colour c;
  if (up >= 0) {
    // Zenith a deep steel blue, lightening toward a pale horizon, with soft bands of cloud.
    c = Art_Mix(Hex(0xc8daf4), Hex(0x24488c), Art_Smoothstep(0.0f, 0.75f, up));
    c = Art_Mix(c, Hex(0x0e1e48), Art_Smoothstep(0.75f, 1.0f, up) * 0.6f);
    float cloud = Art_Clamp01(Art_Fbm3(d.x * 1.5f, d.y * 1.5f, up, 3, 77) * 1.6f - 0.25f);
    c = Art_Mix(c, Hex(0xe4ecf8), cloud * 0.2f * Art_Smoothstep(0.05f, 0.5f, up));
  } else {
    // Below the horizon a warm dark ground that falls to black, ruled by faint deck lines.
    c = Art_Mix(Hex(0x4a3c30), Hex(0x08080a), Art_Smoothstep(0.0f, 0.5f, -up));
    float lines = Glow(std::sin(h * 12.0f), 40) * Art_Smoothstep(-0.05f, -0.35f, up);
    c = Add(c, Scale(Hex(0x3a4658), lines * 0.6f));
  }
  // The horizon: a thin hot line with a glow above it.
  c = Add(c, Scale(Hex(0xffffff), Glow(up / 0.025f, 1) * 0.9f + Glow(up / 0.12f, 1) * 0.25f * (up > 0 ? 1.0f : 0.3f)));
  // A sun high over the play-field and two studio strips that give the edges their glints.
  // The sun stands just off the zenith, so the flat tops of a ship catch a glare that slides as it moves.
  glm::vec3 sun = glm::normalize(glm::vec3(-0.2f, 0.25f, -0.95f));
  float s = std::max(0.0f, glm::dot(d, sun));
  c = Add(c, Scale(Hex(0xfff4e0), std::pow(s, 400.0f) * 2.5f + std::pow(s, 25.0f) * 0.45f));
  for (float strip : {0.9f, -2.2f}) {
    float along = std::fabs(std::remainder(h - strip, 6.2831853f));
    float k = Glow(along / 0.05f, 1) * Art_Smoothstep(0.15f, 0.35f, up) * (1 - Art_Smoothstep(0.55f, 0.75f, up));
    c = Add(c, Scale(Hex(0xf0f8ff), k * 0.8f));
  }
  return c;
}

Art_Colour Sphere_Map(float x, float y) {
  // The ship's shader turns a reflected direction R into the map's point (x, y) = (R.x, R.y) / (2 sqrt((1 - R.z) / 2))
  // on the unit disc: the centre is R = -z, the rim R = +z. Outside the disc is never sampled.
  float r2 = std::min(x * x + y * y, 1.0f);
  float s = std::sqrt(1 - r2);
  return Environment(glm::normalize(glm::vec3(2 * x * s, 2 * y * s, 2 * r2 - 1)));
}

// ---------------------------------------------------------------- the logo
// The title shows the logo's square, stretched to the screen's shape, above the menu with its top edge
// past the top of the screen: the badge fills the middle 62% of the square, so it sits whole between
// the screen's top and the menu.
constexpr float kLogo_Badge = 0.62f;

bool Logo(Art_Image &image, std::string &error) {
  Paint(image, [](float x, float y) {
    x /= kLogo_Badge;
    y /= kLogo_Badge;
    float r = std::sqrt(x * x + y * y), th = std::atan2(y, x);
    float ring = Glow((r - 0.78f) / 0.045f, 1);
    float inner = Disc(x, y, 0, 0, 0.74f, 0.01f);
    float rays = std::pow(0.5f + 0.5f * std::cos(th * 16), 6.0f) * Art_Smoothstep(0.3f, 0.7f, r) * inner;
    Art_Colour c = Scale(Hex(0x102050), inner * (0.7f + 0.3f * y));
    c = Add(c, Scale(Hex(0x2060c0), rays * 0.5f));
    c = Add(c, Scale(Hex(0xffc040), ring * 1.2f));
    // A wolf's-head chevron: two fangs of light.
    float chevron = (1 - Art_Smoothstep(0.03f, 0.06f, std::fabs(std::fabs(x) * 0.9f - (0.45f - y) * 0.6f))) *
                    (y > 0.05f && y < 0.55f ? 1.0f : 0.0f);
    c = Add(c, Scale(Hex(0xffe8a0), chevron));
    c.a = std::max(inner, Art_Clamp01(ring * 1.5f));
    return c;
  });
  // The studio's name across the lower half.
  const char *name = "BRIMWOLD";
  const int em = static_cast<int>(static_cast<float>(image.width) / 8.0f * kLogo_Badge);
  int pen = 0;
  std::vector<Art_Glyph_Bitmap> glyphs;
  for (const char *p = name; *p; ++p) {
    Art_Glyph_Bitmap g;
    if (!Art_Render_Glyph(static_cast<unsigned char>(*p), em, g, error)) return false;
    pen += g.width + em / 12;
    glyphs.push_back(g);
  }
  int x0 = (image.width - pen) / 2, baseline = image.height / 2 + static_cast<int>(static_cast<float>(image.height) * 0.18f * kLogo_Badge);
  for (const Art_Glyph_Bitmap &g : glyphs) {
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        int px = x0 + x, py = baseline - g.top + y;
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        float a = g.coverage[static_cast<std::size_t>(y) * g.width + x] / 255.0f;
        Art_Colour &c = image.At(px, py);
        c = Over(c, {1.0f, 0.95f, 0.8f, a});
      }
    x0 += g.width + em / 12;
  }
  return true;
}

// Hull plating that tiles (u, v in 0..1): a grid of panels, some split, each its own shade, with
// seams, rivets along them, lit window strips, hazard stripes and grime. The models' paint tints it.
Art_Colour Hull_Plating(float u, float v) {
  constexpr int kPanels = 4;
  const float pu = u * kPanels, pv = v * kPanels;
  const int iu = static_cast<int>(std::floor(pu)) % kPanels, iv = static_cast<int>(std::floor(pv)) % kPanels;
  float fu = pu - std::floor(pu), fv = pv - std::floor(pv);
  const std::uint32_t cu = static_cast<std::uint32_t>(iu), cv = static_cast<std::uint32_t>(iv);
  const float kind = Art_Hash_Float(cu, cv, 301);
  // Some panels are split in two, across or along.
  float split = 0.0f;
  if (kind < 0.3f) split = fu < 0.5f ? fu * 2 : fu * 2 - 1, fu = split;
  else if (kind < 0.5f) split = fv < 0.5f ? fv * 2 : fv * 2 - 1, fv = split;
  const float shade = 0.88f + 0.14f * (Art_Hash_Float(cu, cv, 302) - 0.5f);
  Art_Colour c{shade, shade, shade * 1.02f, 1};
  // Fine brushed grain and larger grime that tile with the image.
  const float grain = Art_Fbm_Tiled(u * 32, v * 32, 0.3f, 2, 32, 303);
  const float grime = Art_Fbm_Tiled(u * 6, v * 6, 0.7f, 4, 6, 304);
  c = Scale(c, 0.93f + 0.05f * grain - 0.1f * Art_Clamp01(grime));
  // Seams: a dark groove with a lit lip on its upper-left side.
  const float edge = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
  const float groove = 1 - Art_Smoothstep(0.0f, 0.025f, edge);
  const float lip = (fu < 0.05f || fv < 0.05f) ? (1 - Art_Smoothstep(0.025f, 0.05f, edge)) * 0.12f : 0.0f;
  c = Scale(c, 1 - 0.65f * groove + lip);
  // Dirt gathers along the seams.
  c = Scale(c, 1 - 0.12f * (1 - Art_Smoothstep(0.0f, 0.12f, edge)) * (0.5f + 0.5f * grime));
  // Rivets along every seam.
  const float step = 0.125f;
  for (const float along : {fu, fv}) {
    const float across = along == fu ? fv : fu;
    const float near_side = std::min(across, 1 - across);
    if (near_side > 0.03f && near_side < 0.085f) {
      const float a = std::fmod(along + step * 0.5f, step) / step - 0.5f;
      const float d = std::hypot(a * step, near_side - 0.057f);
      if (d < 0.016f) {
        const float lit = 0.7f + 3.0f * (0.016f - d) * 10.0f;
        c = Scale(Art_Colour{shade, shade, shade, 1}, std::min(lit, 1.25f));
      }
    }
  }
  // The panels' furniture: lit windows, a hazard band, a vent grille or a hatch.
  if (kind > 0.55f && kind < 0.7f && fv > 0.35f && fv < 0.55f && fu > 0.12f && fu < 0.88f) {
    const float cell = std::fmod(fu * 8, 1.0f);
    const bool lit = Art_Hash_Float(cu, cv, static_cast<std::uint32_t>(fu * 8) + 400) > 0.3f;
    if (cell > 0.15f && cell < 0.85f && fv > 0.38f && fv < 0.52f)
      c = lit ? Art_Colour{1.0f, 0.95f, 0.7f, 1} : Art_Colour{0.12f, 0.14f, 0.18f, 1};
    else
      c = Scale(c, 0.55f);
  } else if (kind >= 0.7f && kind < 0.8f && fv > 0.72f && fv < 0.9f && fu > 0.08f && fu < 0.92f) {
    const bool stripe = std::fmod((fu + fv) * 10, 1.0f) < 0.5f;
    c = stripe ? Art_Colour{0.95f, 0.75f, 0.12f, 1} : Art_Colour{0.1f, 0.1f, 0.1f, 1};
    c = Scale(c, 0.9f + 0.1f * grain);
  } else if (kind >= 0.8f && kind < 0.9f && fu > 0.2f && fu < 0.8f && fv > 0.2f && fv < 0.8f) {
    const float slot = std::fmod(fv * 12, 1.0f);
    c = Scale(c, slot < 0.45f ? 0.35f : 0.95f);
  } else if (kind >= 0.9f) {
    const float d = std::max(std::fabs(fu - 0.5f), std::fabs(fv - 0.5f));
    if (d > 0.28f && d < 0.31f) c = Scale(c, 0.45f);
    if (d < 0.06f) c = Art_Colour{0.9f, 0.25f, 0.15f, 1}; // a warning lamp
  }
  // Scratches.
  const float scratch = Art_Fbm_Tiled(u * 48, v * 3, 0.1f, 1, 48, 305);
  if (std::fabs(scratch) < 0.015f) c = Scale(c, 1.12f);
  c.r = Art_Clamp01(c.r), c.g = Art_Clamp01(c.g), c.b = Art_Clamp01(c.b);
  return c;
}

int Size_Of(int number) {
  if (number <= 17) return 256;                 // space backdrops
  if (number >= 31 && number <= 76) return 128; // letters
  if (number == 142 || number == 143 || number == 153 || number == 100) return 256;
  if (number >= 24 && number <= 26) return 256; // clouds
  if (number == 27) return 32;
  if (number >= 91 && number <= 97) return 64; // stars
  if (number >= 19 && number <= 23) return 64;
  if (number >= 102 && number <= 104) return 64;
  return 128;
}

} // namespace

const std::vector<std::string> &Art_Model_Texture_Names() {
  static const std::vector<std::string> names = {kArt_Hull_Plating};
  return names;
}

bool Art_Paint_Model_Texture(const std::string &name, Art_Image &image, std::string &error) {
  if (name != kArt_Hull_Plating) {
    error = "no model texture " + name;
    return false;
  }
  image = Art_Image(256, 256);
  Paint(image, [](float x, float y) { return Hull_Plating((x + 1) * 0.5f, (1 - y) * 0.5f); });
  return true;
}

bool Art_Texture_Is_DDS(int texture_number) {
  if (texture_number < 0 || texture_number >= TEXTURE_COUNT) return false;
  const char *name = TEXTURE_FILE_NAMES[texture_number];
  std::size_t len = std::strlen(name);
  return len > 4 && std::strcmp(name + len - 4, ".dds") == 0;
}

bool Art_Paint_Texture(int n, Art_Image &image, std::string &error) {
  if (n < 0 || n >= TEXTURE_COUNT) {
    error = "no texture number " + std::to_string(n);
    return false;
  }
  const int size = Size_Of(n);
  image = Art_Image(size, size);
  if (n <= 17) {
    Paint(image, [n](float x, float y) { return Space_Image(n, x, y); });
  } else if (n == 18) { // alien hide: scales over a dark membrane
    Paint(image, [](float x, float y) {
      float u = (x + 1) * 4, v = (y + 1) * 4;
      float best = 9, second = 9;
      int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
      for (int dv = -1; dv <= 1; ++dv)
        for (int du = -1; du <= 1; ++du) {
          std::uint32_t cu = static_cast<std::uint32_t>((iu + du + 8) % 8),
                        cv = static_cast<std::uint32_t>((iv + dv + 8) % 8);
          float px = static_cast<float>(iu + du) + Art_Hash_Float(cu, cv, 5),
                py = static_cast<float>(iv + dv) + Art_Hash_Float(cu, cv, 6);
          float d = std::hypot(u - px, v - py);
          if (d < best)
            second = best, best = d;
          else if (d < second)
            second = d;
        }
      float edge = Art_Smoothstep(0.0f, 0.15f, second - best);
      Art_Colour scale = Art_Mix(Hex(0x40d070), Hex(0x8040c0), 0.5f + 0.5f * Art_Noise3(x * 2, y * 2, 0, 70));
      return Scale(scale, 0.25f + 0.75f * edge * (1 - best * 0.5f));
    });
  } else if (n >= 19 && n <= 23) {
    const int k = n - 19;
    Paint(image, [k](float x, float y) {
      float r = std::sqrt(x * x + y * y), th = std::atan2(y, x);
      float v = 0;
      if (k == 0) v = Glow(r, 14) + Glow(r, 60) * 0.8f;
      if (k == 1) v = Glow(r, 40) + std::pow(std::fabs(std::cos(th * 2)), 10.0f) * Glow(r, 5) * 0.9f;
      if (k == 2) v = Glow(r, 50) + Glow((r - 0.45f) / 0.1f, 1) * 0.7f;
      if (k == 3) v = Glow(r, 4.5f) * 0.9f + Glow(r, 30) * 0.5f;
      if (k == 4) v = Glow(std::fabs(x) + std::fabs(y), 10) + Glow(r, 60) * 0.5f;
      v *= Edge_Fade(x, y, 0.85f);
      return Art_Colour{v, v, v, 1};
    });
    Alpha_From_Brightness(image);
  } else if (n >= 24 && n <= 26) {
    Paint(image, [n](float x, float y) { return Cloud_Image(n - 24, x, y); });
  } else if (n == 27) {
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y) * (1 + 0.35f * Art_Noise3(x * 3, y * 3, 0, 27));
      float a = 1 - Art_Smoothstep(0.45f, 0.7f, r);
      float lit = 0.55f + 0.4f * (y - x) * 0.7f;
      return Art_Colour{0.62f * lit, 0.55f * lit, 0.48f * lit, a};
    });
  } else if (n == 28) {
    image = Art_Image(128, 32);
    Paint(image, [](float x, float y) {
      Art_Colour c = x < 0 ? Art_Mix(Hex(0xff3020), Hex(0xffd020), x + 1) : Art_Mix(Hex(0xffd020), Hex(0x30ff60), x);
      float bevel = 0.75f + 0.35f * y;
      c = Scale(c, bevel);
      c.a = Rounded_Rect(x, y, 0, 0, 0.98f, 0.85f, 0.5f, 0.05f);
      return c;
    });
  } else if (n == 29) {
    Paint(image, [](float x, float y) { return Puff(x, y, 29, 5.0f, 0.4f); });
  } else if (n == 30) {
    // The second fireball: tighter and hotter than the first.
    Paint(image, [](float x, float y) { return Puff(x, y, 30, 6.5f, 0.3f); });
  } else if (n >= 31 && n <= 76) {
    if (!Letter_Image(static_cast<unsigned char>(kLetter_Chars[n - 31]), TEXT_KERN_TABLE[n - 31], image, error))
      return false;
  } else if (n == 77) { // progress arrow
    Paint(image, [](float x, float y) {
      float head = (x > 0.1f && std::fabs(y) < (0.9f - x) * 0.9f) ? 1.0f : 0.0f;
      float shaft = (x > -0.85f && x <= 0.12f && std::fabs(y) < 0.22f) ? 1.0f : 0.0f;
      float v = std::max(head, shaft) * (0.7f + 0.3f * y);
      return Art_Colour{v * 0.6f, v, v * 0.7f, 1};
    });
  } else if (n >= 78 && n <= 90) {
    const int ring = n == 90 ? 0 : n - 78;
    Paint(image, [ring](float x, float y) { return Ring_Image(ring, x, y); });
  } else if (n >= 91 && n <= 97) {
    Paint(image, [n](float x, float y) { return Star_Image(n - 91, x, y); });
  } else if (n == 98 || n == 107 || n == 110) {
    const float softness = n == 98 ? 3.5f : 2.5f, detail = n == 98 ? 0.3f : (n == 107 ? 0.8f : 1.0f);
    Paint(image, [n, softness, detail](float x, float y) { return Puff(x, y, n, softness, detail); });
    Alpha_From_Brightness(image);
  } else if (n == 99) { // radar blip / progress marker
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y);
      float disc = Disc(x, y, 0, 0, 0.8f, 0.06f);
      float v = 0.75f + 0.25f * Glow((r - 0.7f) / 0.1f, 1) + 0.25f * Glow(r, 8);
      return Art_Colour{v, v, v, Art_Clamp01(disc + Glow(r, 2.5f) * 0.3f)};
    });
  } else if (n == 100) {
    // No sprite draws the haze image, so it serves the planets: cloud bands that wrap around in u.
    Paint(image, [](float x, float y) {
      const float u = (x + 1) * 4, v = (y + 1) * 0.5f;
      float swirl = Art_Fbm_Tiled(u, v * 8, 3.0f, 4, 8, 100);
      float bands = 0.5f + 0.5f * std::sin(v * 38 + swirl * 3.5f + Art_Fbm_Tiled(u * 0.5f, v * 3, 5.0f, 3, 4, 101) * 2);
      float fine = Art_Fbm_Tiled(u * 2, v * 40, 7.0f, 3, 16, 102);
      float k = 0.55f + 0.3f * bands + 0.15f * fine;
      Art_Colour light = Hex(0xfff4e0), dark = Hex(0xa08870);
      return Art_Mix(dark, light, Art_Clamp01(k));
    });
  } else if (n == 101) {
    Paint(image, [](float x, float y) {
      float n1 = Art_Fbm3(x * 2 + 3, y * 5, 2, 6, 101);
      float v = Art_Clamp01((n1 + 0.3f) * Glow(std::hypot(x, y * 1.5f), 2.5f) * 1.5f);
      v *= Edge_Fade(x, y, 0.8f);
      return Art_Colour{v, v, v, 1};
    });
  } else if (n == 102) { // siphon swirl
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y) + 1e-4f, th = std::atan2(y, x);
      float arms = std::pow(0.5f + 0.5f * std::cos(3 * th + 9 * r), 4.0f);
      float v = (arms * Glow(r, 4) + Glow(r, 25)) * Edge_Fade(x, y, 0.85f);
      return Art_Colour{v * 0.8f, v * 0.95f, v, 1};
    });
    Alpha_From_Brightness(image);
  } else if (n == 103) { // spark burst
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y), th = std::atan2(y, x);
      std::uint32_t bin = static_cast<std::uint32_t>((th + kPi) / (2 * kPi) * 40);
      float ray = Art_Hash_Float(bin, 103) > 0.45f ? std::pow(Art_Hash_Float(bin, 104), 0.5f) : 0.0f;
      float angular = std::pow(std::fabs(std::sin((th + kPi) / (2 * kPi) * 40 * kPi)), 6.0f);
      float v = (Glow(r, 30) + ray * angular * Glow(r, 3.5f)) * Edge_Fade(x, y, 0.85f);
      return Art_Colour{v, v, v, 1};
    });
    Alpha_From_Brightness(image);
  } else if (n == 104) { // bolt
    Paint(image, [](float x, float y) {
      float v = Glow(std::hypot(x * 6, y * 1.3f), 1.5f) + Glow(std::hypot(x * 14, y * 2.4f), 2.0f);
      v *= Edge_Fade(x, y, 0.9f);
      return Art_Colour{v, v, v, 1};
    });
    Alpha_From_Brightness(image);
  } else if (n == 105) { // shield bubble
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y);
      if (r > 0.98f) return Art_Colour{};
      float rim = std::pow(r / 0.95f, 6.0f) * (1 - Art_Smoothstep(0.9f, 0.98f, r));
      float hx = x * 5, hy = y * 5 * 1.1547f;
      float hex = std::fabs(std::sin(hx * kPi) * std::sin((hy + hx * 0.5f) * kPi) * std::sin((hy - hx * 0.5f) * kPi));
      float cells = (1 - Art_Smoothstep(0.0f, 0.12f, hex)) * 0.25f * r;
      float shine = Glow(std::hypot(x + 0.35f, y - 0.4f), 30) * 0.9f;
      float v = Art_Clamp01(rim + cells + shine + 0.06f);
      return Art_Colour{v * 0.85f, v * 0.95f, v, v};
    });
  } else if (n == 106) { // scorch mark
    Paint(image, [](float x, float y) {
      float n1 = Art_Fbm3(x * 3, y * 3, 0, 5, 106);
      float r = std::sqrt(x * x + y * y) * (1 + 0.35f * n1);
      float a = Art_Clamp01((1 - Art_Smoothstep(0.25f, 0.8f, r)) * (0.95f + 0.4f * Art_Fbm3(x * 9, y * 9, 1, 3, 107)));
      float ember = Glow(r, 30) * 0.15f;
      return Art_Colour{0.06f + ember, 0.04f + ember * 0.5f, 0.03f, a};
    });
  } else if (n == 108) { // plasma orb with ripples
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y);
      float v =
          (Glow(r, 20) + 0.4f * std::pow(0.5f + 0.5f * std::cos(r * 30), 3.0f) * Glow(r, 5)) * Edge_Fade(x, y, 0.85f);
      return Art_Colour{v, v, v, 1};
    });
    Alpha_From_Brightness(image);
  } else if (n == 109) { // bullet tail for the alpha pass: white, shaped by alpha
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y);
      return Art_Colour{1, 1, 1, Art_Clamp01(Glow(r, 5) * 1.1f) * Edge_Fade(x, y, 0.85f)};
    });
  } else if (n == 111) { // fireball sprite
    Paint(image, [](float x, float y) {
      float n1 = Art_Fbm3(x * 4, y * 4, 3, 5, 111);
      float heat = Art_Clamp01(Glow(std::sqrt(x * x + y * y) * (1 + 0.25f * n1), 6) * 1.2f);
      Art_Colour c = Art_Mix(Hex(0x300800), Hex(0xffa020), Art_Smoothstep(0.0f, 0.6f, heat));
      c = Art_Mix(c, Hex(0xfffff0), Art_Smoothstep(0.6f, 1.0f, heat));
      return Scale(c, heat * Edge_Fade(x, y, 0.85f));
    });
  } else if (n == 112) { // lock-on sights
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y);
      float ring = 1 - Art_Smoothstep(0.025f, 0.045f, std::fabs(r - 0.62f));
      float gaps = Art_Smoothstep(0.15f, 0.25f, std::min(std::fabs(x), std::fabs(y)) / std::max(r, 1e-3f));
      float ticks = (std::fabs(x) < 0.035f && std::fabs(y) > 0.3f && std::fabs(y) < 0.9f) ||
                            (std::fabs(y) < 0.035f && std::fabs(x) > 0.3f && std::fabs(x) < 0.9f)
                        ? 1.0f
                        : 0.0f;
      float dot = Disc(x, y, 0, 0, 0.06f, 0.02f);
      float v = std::max(std::max(ring * gaps, ticks), dot);
      float shadow = std::max(v, 0.5f * Art_Clamp01(Glow(std::fabs(r - 0.62f) / 0.08f, 1) * gaps));
      return Art_Colour{v, v, v, std::max(v, shadow)};
    });
  } else if (n >= 113 && n <= 118) {
    Gauge_Icon(image, 0, 5 - (n - 113), 5, 0xffa030);
  } else if (n >= 119 && n <= 127) {
    Gauge_Icon(image, 1, 8 - (n - 119), 8, 0xffe060);
  } else if (n >= 128 && n <= 132) {
    Gauge_Icon(image, 2, 4 - (n - 128), 4, 0x60ff90);
  } else if (n >= 133 && n <= 141) {
    Gauge_Icon(image, 3, 8 - (n - 133), 8, 0x50b0ff);
  } else if (n == 142) {
    if (!Logo(image, error)) return false;
  } else if (n == 143) { // portal spiral
    Paint(image, [](float x, float y) {
      float r = std::sqrt(x * x + y * y) + 1e-4f, th = std::atan2(y, x);
      float arm = std::pow(0.5f + 0.5f * std::cos(4 * th - 10 * std::log(r)), 3.0f);
      float fade = Art_Smoothstep(0.0f, 0.15f, r) * (1 - Art_Smoothstep(0.75f, 1.0f, r));
      Art_Colour c = Art_Mix(Hex(0x40c0ff), Hex(0xc040ff), Art_Clamp01(r * 1.3f));
      c = Scale(c, arm * fade * 1.2f);
      c = Add(c, Scale(Hex(0xffffff), Glow(r, 40)));
      return c;
    });
    Alpha_From_Brightness(image);
  } else if (n == 144 || n == 145) { // fuel gauge segment
    const bool white = n == 144;
    Paint(image, [white](float x, float y) {
      float body = Rounded_Rect(x, y, 0, 0, 0.9f, 0.9f, 0.3f, 0.04f);
      float light = white ? 0.8f + 0.2f * y - 0.15f * std::fabs(x) : 0.0f;
      return Art_Colour{light, light, light, body};
    });
  } else if (n >= 146 && n <= 151) {
    // Energy gauge: the full disc, and the pie pieces that cut it away. A piece's straight edge starts
    // at the quad's centre and runs straight up; the piece turns clockwise from there.
    const float sweep = n == 146 ? 360.0f : 360.0f / static_cast<float>(1 << (n - 146));
    Paint(image, [n, sweep](float x, float y) {
      float r = std::sqrt(x * x + y * y);
      float angle = std::atan2(x, y) * 180.0f / kPi; // 0 = up, clockwise positive
      if (angle < 0) angle += 360.0f;
      if (n == 146) {
        float disc = Disc(x, y, 0, 0, 0.92f, 0.03f);
        float v = 0.75f + 0.25f * Glow((r - 0.85f) / 0.08f, 1);
        return Art_Colour{v * disc, v * disc, v * disc, disc};
      }
      float inside = angle <= sweep ? 1.0f : 0.0f;
      float a = inside * Disc(x, y, 0, 0, 0.97f, 0.02f);
      return Art_Colour{1, 1, 1, a};
    });
  } else if (n == 152) { // siphon icon: a funnel drawing in sparks
    Paint(image, [](float x, float y) {
      float funnel_w = 0.15f + 0.55f * Art_Clamp01((y + 0.6f) / 1.2f);
      float funnel = (y > -0.7f && y < 0.6f && std::fabs(x) < funnel_w) ? 1.0f : 0.0f;
      float hollow = (y > -0.55f && std::fabs(x) < funnel_w - 0.12f) ? 1.0f : 0.0f;
      float v = funnel * (1 - 0.7f * hollow);
      for (int i = 0; i < 5; ++i) {
        float a = static_cast<float>(i) * 1.3f;
        v = std::max(v, Disc(x, y, std::cos(a) * 0.75f, 0.55f + std::sin(a) * 0.25f, 0.07f, 0.03f));
      }
      return Art_Colour{v * 0.7f, v, v * 0.85f, v};
    });
  } else if (n == 153) {
    Paint(image, Sphere_Map);
  } else {
    error = "no painter for texture " + std::to_string(n);
    return false;
  }
  if (!Art_Texture_Is_DDS(n)) Clamp_Opaque(image);
  return true;
}
