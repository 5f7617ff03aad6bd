/*
 * Lays all the textures out in a fixed-width grid, each under a label with its index and size,
 * draws the colour ramps as vertical strips below, and saves the result as one PNG. The sheet is
 * sized from the texture count before anything is painted, so the layout sums for height and for
 * cell positions must agree. Everything is blended onto opaque colours, so the saved sheet has no
 * transparency of its own.
 */
#include "tools/art_contact_sheet.h"

#include "tools/art_glyphs.h"
#include "tools/art_ramps.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kCell = 128, kLabel = 16, kGap = 6, kColumns = 14;

} // namespace

void Art_Draw_Label(Art_Image &sheet, int x0, int y0, const std::string &text) {
  int pen = x0;
  for (char ch : text) {
    Art_Glyph_Bitmap g;
    std::string error;
    // A character that cannot be rendered is skipped without moving the pen, and its error text is
    // dropped.
    if (!Art_Render_Glyph(static_cast<unsigned char>(ch), 12, g, error)) continue;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        // The baseline lies 12 pixels below y0 and top counts rows above it, so a glyph with top 9
        // starts at y0 + 3.
        int px = pen + g.left + x, py = y0 + 12 - g.top + y;
        // At does no bounds check, so text running off the sheet is clipped here.
        if (px < 0 || py < 0 || px >= sheet.width || py >= sheet.height) continue;
        float a = g.coverage[static_cast<std::size_t>(y) * g.width + x] / 255.0f;
        Art_Colour &c = sheet.At(px, py);
        c = Art_Mix(c, {1, 1, 1, 1}, a);
      }
    pen += 8;
  }
}

bool Art_Write_Contact_Sheet(const std::string &path, const std::vector<Art_Image> &textures) {
  const int count = static_cast<int>(textures.size());
  // Rounds up: 15 textures need two rows.
  const int rows = (count + kColumns - 1) / kColumns;
  const int ramp_height = 180;
  const int width = kColumns * (kCell + kGap) + kGap;
  const int height = rows * (kCell + kLabel + kGap) + kGap + ramp_height + kLabel + kGap;
  Art_Image sheet(width, height);
  for (Art_Colour &c : sheet.pixels) c = {0.12f, 0.12f, 0.14f, 1};
  for (int n = 0; n < count; ++n) {
    const Art_Image &t = textures[static_cast<std::size_t>(n)];
    // Texture 15 falls in column 1 of row 1, at x0 = 6 + 134 = 140 and y0 = 6 + 150 = 156.
    const int x0 = kGap + (n % kColumns) * (kCell + kGap), y0 = kGap + (n / kColumns) * (kCell + kLabel + kGap);
    Art_Draw_Label(sheet, x0, y0, std::to_string(n) + " " + std::to_string(t.width) + "x" + std::to_string(t.height));
    if (t.width == 0 || t.height == 0) continue;
    // Fit the longer side to the cell; sample nearest.
    const float scale = static_cast<float>(std::max(t.width, t.height)) / kCell;
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        int sx = static_cast<int>(static_cast<float>(x) * scale), sy = static_cast<int>(static_cast<float>(y) * scale);
        Art_Colour checker =
            ((x / 8 + y / 8) % 2) ? Art_Colour{0.32f, 0.32f, 0.36f, 1} : Art_Colour{0.2f, 0.2f, 0.24f, 1};
        Art_Colour c = checker;
        // The shorter side runs out first: a 256x64 texture has scale 2, so from y = 32 on only
        // the checkerboard shows.
        if (sx < t.width && sy < t.height) {
          const Art_Colour &p = t.At(sx, sy);
          c = Art_Mix(checker, {p.r, p.g, p.b, 1}, Art_Clamp01(p.a));
        }
        sheet.At(x0 + x, y0 + kLabel + y) = c;
      }
  }
  const int ramp_y = kGap + rows * (kCell + kLabel + kGap);
  Art_Draw_Label(sheet, kGap, ramp_y, "colour ramps 0..52, entry 0 at the top");
  const int strip = (width - 2 * kGap) / kArt_Ramp_Count;
  for (int ramp = 0; ramp < kArt_Ramp_Count; ++ramp) {
    Art_Colour entries[kArt_Ramp_Length];
    if (!Art_Ramp_Colours(ramp, entries)) continue;
    // Leaving out the first and last column of each strip puts a dark line between ramps. The row
    // is multiplied before the division, so the whole ramp is spread over the 180 rows.
    for (int y = 0; y < ramp_height; ++y)
      for (int x = 1; x < strip - 1; ++x)
        sheet.At(kGap + ramp * strip + x, ramp_y + kLabel + y) = entries[y * kArt_Ramp_Length / ramp_height];
  }
  return Art_Write_PNG(path, sheet);
}
