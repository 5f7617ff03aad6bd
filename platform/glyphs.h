// Screen-text glyphs from a TrueType face, rasterised with FreeType into 8-bit coverage, for
// building a font atlas. Only printable ASCII is served.
#pragma once
#include <cstdint>

struct Glyph_Face;

// Opens the bold sans face of this system (or a regular one, thickened) at `pixel_height` pixels
// per em; italic slants it. Null when no face can be opened.
Glyph_Face *Glyph_Open(int pixel_height, bool bold, bool italic);
void Glyph_Close(Glyph_Face *face);
// The row height of the face in pixels (ascent plus descent), as a text extent measures it.
int Glyph_Line_Height(const Glyph_Face *face);
// The width of one character's extent in pixels: its advance.
int Glyph_Advance(Glyph_Face *face, char c);
// Draws character c with its cell's top-left corner at (x, y) into an 8-bit coverage image,
// keeping the larger coverage where glyphs meet; pixels outside the image are dropped.
void Glyph_Draw(Glyph_Face *face, char c, std::uint8_t *image, int pitch, int width, int height, int x, int y);
// The path of the face file opened, for the log.
const char *Glyph_Face_Path(const Glyph_Face *face);
