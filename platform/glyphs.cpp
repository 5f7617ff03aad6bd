/*
 * Opens an installed sans-serif font through FreeType and draws single characters into an 8-bit
 * coverage image. Glyph_Open picks the file, sets the size and works out the line metrics;
 * Glyph_Advance and Glyph_Draw then load a character each time they are called, with no cache.
 * Both go through Load, so slant and thickening are applied in one place. Loading overwrites the
 * face's single glyph slot, so one Glyph_Face must not be used from two threads at once.
 */
#include "platform/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>

struct Glyph_Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const char *path = "";
  bool embolden = false;
  bool italic = false;
  int ascent = 0, line_height = 0;
};

namespace {

// A bold face metrically close to the one the text was designed for comes first; the regular face is
// thickened when no bold one is installed.
struct Face_File {
  const char *path;
  bool bold;
};
// Tried in order, and the first that opens wins, so the regular files must stay after the bold
// ones.
constexpr Face_File kFace_Files[] = {
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", true},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", true},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", true},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", false},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
};

// The cast keeps characters above 127 from turning into negative codes. The glyph is left in the
// face's slot as an outline, ready for measuring or rendering.
bool Load(Glyph_Face *f, char c) {
  if (FT_Load_Char(f->face, static_cast<unsigned char>(c), FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = f->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  // At 32 pixels per em the strength is 128 units, which is 2 pixels.
  if (f->embolden) FT_Outline_Embolden(&slot->outline, f->face->size->metrics.y_ppem * 4); // 1/16 em in 26.6
  if (f->italic) {
    // In 16.16 fixed point 0x3800 is about 0.22, so a point 10 pixels above the baseline moves
    // about 2.2 pixels right, and the baseline itself stays put.
    FT_Matrix shear = {0x10000, 0x3800, 0, 0x10000}; // about 12 degrees
    FT_Outline_Transform(&slot->outline, &shear);
  }
  return true;
}

} // namespace

Glyph_Face *Glyph_Open(int pixel_height, bool bold, bool italic) {
  if (pixel_height <= 0) return nullptr;
  Glyph_Face *f = new Glyph_Face;
  if (FT_Init_FreeType(&f->library) != 0) {
    delete f;
    return nullptr;
  }
  for (const Face_File &file : kFace_Files) {
    if (bold != file.bold && file.bold) continue; // a regular request never takes a bold file
    if (FT_New_Face(f->library, file.path, 0, &f->face) == 0) {
      f->path = file.path;
      f->embolden = bold && !file.bold;
      break;
    }
    // Keeps the pointer null after a failed open, which the check below the loop and Glyph_Close
    // both depend on.
    f->face = nullptr;
  }
  if (!f->face || FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(pixel_height)) != 0) {
    Glyph_Close(f);
    return nullptr;
  }
  f->italic = italic;
  const FT_Size_Metrics &m = f->face->size->metrics;
  // Both parts are rounded up from 1/64 pixels so the line is not cut short; the descender is
  // negative, hence the sign change. An ascender of 1000 gives 16, a descender of -200 gives 4,
  // and the line height is 20.
  f->ascent = static_cast<int>((m.ascender + 63) >> 6);
  f->line_height = f->ascent + static_cast<int>((-m.descender + 63) >> 6);
  return f;
}

// Accepts a half-opened face, as Glyph_Open uses it on failure. The face goes before the library
// it belongs to.
void Glyph_Close(Glyph_Face *face) {
  if (!face) return;
  if (face->face) FT_Done_Face(face->face);
  if (face->library) FT_Done_FreeType(face->library);
  delete face;
}

int Glyph_Line_Height(const Glyph_Face *face) { return face ? face->line_height : 0; }

const char *Glyph_Face_Path(const Glyph_Face *face) { return face ? face->path : ""; }

// Rounded to the nearest pixel: 620 units, about 9.7 pixels, gives 10. A character that cannot be
// loaded takes no width.
int Glyph_Advance(Glyph_Face *face, char c) {
  if (!face || !Load(face, c)) return 0;
  return static_cast<int>((face->face->glyph->advance.x + 32) >> 6);
}

void Glyph_Draw(Glyph_Face *face, char c, std::uint8_t *image, int pitch, int width, int height, int x, int y) {
  if (!face || !image || !Load(face, c)) return;
  FT_GlyphSlot slot = face->face->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap &b = slot->bitmap;
  // `y` is the top of the line, so the baseline lies at y + ascent, and bitmap_top counts upwards
  // from there.
  int left = x + slot->bitmap_left, top = y + face->ascent - slot->bitmap_top;
  for (unsigned row = 0; row < b.rows; ++row) {
    int py = top + static_cast<int>(row);
    if (py < 0 || py >= height) continue;
    const unsigned char *src = b.buffer + static_cast<long>(row) * b.pitch;
    for (unsigned col = 0; col < b.width; ++col) {
      int px = left + static_cast<int>(col);
      if (px < 0 || px >= width) continue;
      std::uint8_t &d = image[static_cast<long>(py) * pitch + px];
      // Keeps the larger coverage, so a glyph that overlaps its neighbour, as slanted ones may,
      // does not erase it.
      if (src[col] > d) d = src[col];
    }
  }
}
