// The 53 colour ramps: 1 x 360 bitmaps, row i = entry i. Effects walk a ramp over time and explosions
// spread their particles over the whole ramp, so most ramps are cyclic (entry 359 runs back into entry 0);
// ramps whose rows are named by the game (text, menus, warnings) keep those rows bright and readable.
#include "tools/art_ramps.h"

#include "tools/art_common.h"
#include "tools/datagen.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Expands a table of sparse colour stops into full 360-entry ramps and writes each one out as a
// bitmap. The registered step, Make_Ramps, asks Art_Ramp_Colours for one ramp at a time, encodes
// the pixels and writes them, giving up at the first failure. Art_Ramp_Colours checks the rows of
// a design before it interpolates, so a slip in the table's row numbers ends the run with a
// message. The table is constant and nothing is cached, so the two public functions can be called
// in any order, whether or not the step has run.
struct Ramp_Stop {
  int row;
  std::uint32_t rgb; // 0xRRGGBB
};

// A design's position in kRamps is its ramp number and so its file name: "gold" is the fourth
// entry and becomes 3.bmp. Inserting or moving a design renumbers those after it, so order matters
// as much as content.
struct Ramp_Design {
  const char *name;
  // Stops left out of an initialiser are zeroed, and a row of 0 after the first stop is what ends
  // the list. A design that uses all eight, such as "signal", has no such end mark and relies on
  // the bound in the counting loop.
  Ramp_Stop stops[8]; // rows ascending; row 0 and row 359 are given in every design
};

// clang-format off
constexpr Ramp_Design kRamps[kArt_Ramp_Count] = {
  {"alien neon",       {{0, 0x40ff60}, {90, 0x20e0ff}, {180, 0x4060ff}, {270, 0xff40e0}, {359, 0x40ff60}}},
  {"smoke",            {{0, 0x505058}, {120, 0xb0b0b8}, {240, 0x787880}, {359, 0x505058}}},
  {"blast",
   {{0, 0xffffe0}, {60, 0xfff060}, {150, 0xff8020}, {250, 0xd02010}, {320, 0xff9a30}, {359, 0xffffe0}}},
  {"gold",             {{0, 0xffd040}, {120, 0xffa020}, {240, 0xfff0a0}, {359, 0xffd040}}},
  {"ice",              {{0, 0xf0ffff}, {90, 0x80e8ff}, {180, 0x2070ff}, {270, 0x60c0ff}, {359, 0xf0ffff}}},
  {"electric lime",    {{0, 0xe0ff40}, {120, 0x60ff80}, {240, 0xfff880}, {359, 0xe0ff40}}},
  {"tangerine",        {{0, 0xffe080}, {63, 0xffb030}, {126, 0xff8010}, {240, 0xffc060}, {359, 0xffe080}}},
  {"jet",              {{0, 0xffffff}, {80, 0x90f0ff}, {180, 0x3080ff}, {280, 0x8040ff}, {359, 0xffffff}}},
  {"teal",             {{0, 0x30ffd0}, {120, 0x20c0c0}, {242, 0x40e0ff}, {305, 0x90fff0}, {359, 0x30ffd0}}},
  {"plasma",           {{0, 0xff30d0}, {90, 0xa020ff}, {180, 0x3050ff}, {270, 0xd040ff}, {359, 0xff30d0}}},
  {"lime",             {{0, 0xa0ff30}, {120, 0x50e020}, {242, 0xc0ff40}, {305, 0xe8ff90}, {359, 0xa0ff30}}},
  {"lava",             {{0, 0x801000}, {90, 0xe04000}, {180, 0xff9000}, {270, 0xffe040}, {359, 0x801000}}},
  {"nova",             {{0, 0x1020a0}, {120, 0x6030e0}, {240, 0xb090ff}, {319, 0xf0f0ff}, {359, 0x1020a0}}},
  {"shield blue",      {{0, 0x40c0ff}, {120, 0x80ffff}, {240, 0x2080ff}, {359, 0x40c0ff}}},
  {"text",
   {{0, 0xfff0c0}, {37, 0xe0e8ff}, {80, 0xffe8a0}, {150, 0xffffff}, {180, 0xf0faff}, {260, 0xc8dcff},
    {359, 0xfff0c0}}},
  {"toxic",            {{0, 0x30ff30}, {120, 0xc0ff20}, {240, 0x10a040}, {359, 0x30ff30}}},
  {"secret",
   {{0, 0xff60c0}, {120, 0x80a0ff}, {200, 0xffa0e0}, {249, 0xffe060}, {300, 0xffb030}, {359, 0xff60c0}}},
  {"shockwave",
   {{0, 0xffc040}, {70, 0xfff0a0}, {140, 0xffffff}, {200, 0x80e0ff}, {260, 0x6090ff}, {310, 0xffa060},
    {359, 0xffc040}}},
  {"hot bolt",         {{0, 0xff4020}, {120, 0xff9020}, {240, 0xfff040}, {359, 0xff4020}}},
  {"incendiary",       {{0, 0xff6010}, {120, 0xff2000}, {240, 0xffb000}, {359, 0xff6010}}},
  {"sparkle",          {{0, 0xffd0f0}, {90, 0xd0f0ff}, {180, 0xfff8c0}, {270, 0xd0ffd8}, {359, 0xffd0f0}}},
  {"seafoam",          {{0, 0x60e0c0}, {120, 0x40a0e0}, {211, 0x90fff0}, {280, 0x70d0ff}, {359, 0x60e0c0}}},
  {"sunset",           {{0, 0x5020a0}, {90, 0xe03080}, {180, 0xff7040}, {270, 0xffd060}, {359, 0x5020a0}}},
  {"forest",           {{0, 0x104818}, {120, 0x30a040}, {240, 0xa0f060}, {359, 0x104818}}},
  {"copper",           {{0, 0x703010}, {120, 0xd07030}, {240, 0xffc090}, {359, 0x703010}}},
  {"deep sea",         {{0, 0x081850}, {120, 0x107090}, {240, 0x40f0e0}, {359, 0x081850}}},
  {"signal",
   {{0, 0xffa040}, {3, 0xffa040}, {90, 0xffe070}, {156, 0x60e8ff}, {179, 0x90ff90}, {250, 0xc0a0ff}, {309, 0xff9040},
    {359, 0xffa040}}},
  {"prize",            {{0, 0xffffff}, {90, 0xffe060}, {180, 0x80ff60}, {270, 0x60ffe0}, {359, 0xffffff}}},
  {"fireball",
   {{0, 0xffffff}, {50, 0xfff080}, {120, 0xffa020}, {200, 0xe03010}, {280, 0x602010}, {330, 0xffc060},
    {359, 0xffffff}}},
  {"rose",             {{0, 0xff60a0}, {120, 0xff90d0}, {242, 0xff3080}, {305, 0xffa0c0}, {359, 0xff60a0}}},
  {"depth",            {{0, 0x20a0ff}, {120, 0x20ffc0}, {240, 0x80c0ff}, {359, 0x20a0ff}}},
  {"heading",          {{0, 0xffd830}, {90, 0xff9020}, {180, 0xff4020}, {270, 0xffb040}, {359, 0xffd830}}},
  {"violet",           {{0, 0xa040ff}, {120, 0xe0a0ff}, {240, 0x6020c0}, {359, 0xa040ff}}},
  {"lightning",        {{0, 0xffffff}, {90, 0x80c0ff}, {180, 0x4060ff}, {270, 0xa0e0ff}, {359, 0xffffff}}},
  {"greys",            {{0, 0x000000}, {359, 0xffffff}}},
  {"mint",             {{0, 0x90ffc0}, {120, 0x40e090}, {240, 0xd0fff0}, {359, 0x90ffc0}}},
  {"rust",             {{0, 0x602010}, {120, 0xb05020}, {240, 0xe09050}, {359, 0x602010}}},
  {"haze",             {{0, 0xb0b0ff}, {120, 0xe0c0ff}, {240, 0x90c0e0}, {359, 0xb0b0ff}}},
  {"chrome",           {{0, 0x404850}, {90, 0xe0e8f0}, {180, 0x788088}, {270, 0xffffff}, {359, 0x404850}}},
  {"amber",            {{0, 0xffb000}, {120, 0xffe060}, {240, 0xff7000}, {359, 0xffb000}}},
  {"streak",           {{0, 0xff3010}, {63, 0xff8020}, {150, 0xffe040}, {250, 0xff6080}, {359, 0xff3010}}},
  {"fuel warning",
   {{0, 0xffc020}, {35, 0xffb000}, {100, 0xff7010}, {179, 0xff1010}, {260, 0xff6030}, {359, 0xffc020}}},
  {"thermal",
   {{0, 0x000040}, {70, 0x2020ff}, {140, 0xc020c0}, {210, 0xff2020}, {280, 0xffe000}, {359, 0xffffff}}},
  {"aurora",           {{0, 0x20ff80}, {120, 0x20c0c0}, {240, 0x8040ff}, {359, 0x20ff80}}},
  {"candy",            {{0, 0xff80c0}, {120, 0xffffff}, {240, 0x80ffd0}, {359, 0xff80c0}}},
  {"twilight",         {{0, 0x302080}, {120, 0x8040a0}, {240, 0xff80a0}, {359, 0x302080}}},
  {"sulphur",          {{0, 0xf0e020}, {120, 0xa0a020}, {240, 0xfff080}, {359, 0xf0e020}}},
  {"danger",           {{0, 0xff2020}, {90, 0xff8020}, {180, 0xff20c0}, {270, 0xff4060}, {359, 0xff2020}}},
  {"acid",             {{0, 0x80ff00}, {120, 0xe0ffa0}, {240, 0x40c000}, {359, 0x80ff00}}},
  {"greys reversed",   {{0, 0xffffff}, {359, 0x000000}}},
  {"rainbow",
   {{0, 0xff0000}, {60, 0xffff00}, {120, 0x00ff00}, {180, 0x00ffff}, {240, 0x0000ff}, {300, 0xff00ff},
    {359, 0xff0000}}},
  {"healing",          {{0, 0x60ff90}, {120, 0xe0fff0}, {240, 0x30e0a0}, {359, 0x60ff90}}},
  {"menu",
   {{0, 0xfff4b0}, {32, 0x70c8ff}, {150, 0x7060ff}, {250, 0xe040c0}, {303, 0xff5020}, {359, 0xfff4b0}}},
};
// clang-format on

float Channel(std::uint32_t rgb, int shift) { return static_cast<float>((rgb >> shift) & 0xff) / 255.0f; }

} // namespace

// Checks everything before the first write, so `out` is untouched when this returns false. On
// success all 360 entries are set, and the caller must provide room for them.
bool Art_Ramp_Colours(int ramp, Art_Colour out[kArt_Ramp_Length]) {
  if (ramp < 0 || ramp >= kArt_Ramp_Count) return false;
  const Ramp_Design &design = kRamps[ramp];
  // The first stop is counted without looking at its row, since its row is 0 just like the unused
  // ones. "gold" has rows 0, 120, 240, 359 and then zeros, which gives a count of 4.
  int count = 0;
  while (count < 8 && (count == 0 || design.stops[count].row > 0)) ++count;
  // This also guarantees at least two stops, because a single stop cannot be on both row 0 and row
  // 359; the interpolation below needs a pair. A stray 0 in the middle of a list is caught here
  // too, as the count ends early on a row other than 359.
  if (design.stops[0].row != 0 || design.stops[count - 1].row != kArt_Ramp_Length - 1) return false;
  // Rows must rise strictly: two stops on the same row would make the divisor of `t` zero.
  for (int i = 1; i < count; ++i)
    if (design.stops[i].row <= design.stops[i - 1].row) return false;
  // Kept across rows rather than searched for afresh, which works because rows only increase. The
  // `segment + 2 < count` bound keeps `segment + 1` a real stop. A row that falls exactly on a
  // stop still belongs to the segment ending there: in "gold", row 120 is the end of segment 0 and
  // row 121 starts segment 1.
  int segment = 0;
  for (int row = 0; row < kArt_Ramp_Length; ++row) {
    while (segment + 2 < count && row > design.stops[segment + 1].row) ++segment;
    const Ramp_Stop &a = design.stops[segment], &b = design.stops[segment + 1];
    // Runs from 0 at stop `a` to 1 at stop `b`. In "gold", row 30 lies between rows 0 and 120, so
    // t is 0.25, which the easing below lowers to 0.15625; halfway, at row 60, it stays 0.5.
    float t = static_cast<float>(row - a.row) / static_cast<float>(b.row - a.row);
    t = t * t * (3 - 2 * t); // eases into every stop, so the named rows hold their colour
    // Blending in linear light keeps the midpoints of saturated pairs from going muddy.
    auto blend = [&](int shift) {
      // The power 2.2 approximates the display curve, and its inverse is applied after mixing.
      // Halfway from red to yellow in "rainbow" (row 30), green goes from 0 to 1 and comes out at
      // about 0.73, where a plain average would give 0.5.
      float x = std::pow(Channel(a.rgb, shift), 2.2f), y = std::pow(Channel(b.rgb, shift), 2.2f);
      return std::pow(x + (y - x) * t, 1.0f / 2.2f);
    };
    // The shifts pick red, green and blue out of 0xRRGGBB; ramps carry no transparency, so alpha
    // is fixed at 1.
    out[row] = {blend(16), blend(8), blend(0), 1.0f};
  }
  return true;
}

// An unknown number gives an empty string rather than null, so the result can be printed directly.
// The text is a literal in the table, and the caller must not free it.
const char *Art_Ramp_Name(int ramp) { return ramp >= 0 && ramp < kArt_Ramp_Count ? kRamps[ramp].name : ""; }

namespace {

// Ramps are written as they are made, so a failure part way leaves the lower-numbered files on
// disk.
bool Make_Ramps(const Datagen_Context &context) {
  for (int ramp = 0; ramp < kArt_Ramp_Count; ++ramp) {
    // One pixel wide, so the pixel array is simply the 360 entries in order and can be filled
    // directly as the ramp.
    Art_Image image(1, kArt_Ramp_Length);
    if (!Art_Ramp_Colours(ramp, image.pixels.data())) {
      std::fprintf(stderr, "zorun_datagen: colour ramp %d (%s) has badly ordered stops\n", ramp, kRamps[ramp].name);
      return false;
    }
    std::vector<std::uint8_t> bmp = Art_Encode_BMP24(image);
    // 54-byte header + 360 rows of 4 bytes (3 + 1 padding).
    if (bmp.size() != 54 + 4 * kArt_Ramp_Length) {
      // The expected size is 54 + 4 * 360 = 1494 bytes; any other length means the encoder's
      // header or row layout has changed.
      std::fprintf(stderr, "zorun_datagen: colour ramp %d encoded to %zu bytes\n", ramp, bmp.size());
      return false;
    }
    if (!Art_Write_File(context.output_dir, "Colour Maps\\" + std::to_string(ramp) + ".bmp", bmp)) return false;
  }
  return true;
}

// Make_Ramps is private to this file, so constructing this object at start-up is what makes the
// step known under its name.
Datagen_Register register_ramps("art_ramps", Make_Ramps);

} // namespace
