// Things that fly or float: player ships, aliens, missiles, mines, asteroids, planets, crates and the
// letters of 3-D text.
#include "tools/art_models.h"

#include "graphics/text.h"
#include "platform/maths.h"
#include "tools/art_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace {

// Capital height of the bold face, in ems.
constexpr float kCap_Height = 0.729f;

using Outline = std::vector<glm::vec2>;

// Reads the outline backwards, because mirroring reverses the direction it runs in; the copy
// therefore turns the same way as the original and can be joined to it.
Outline Mirror_X(const Outline &o) {
  Outline m;
  for (auto it = o.rbegin(); it != o.rend(); ++it) m.push_back({-it->x, it->y});
  return m;
}

// Both halves of a shape drawn on the right (x >= 0): the mirror image is added in front.
Outline Symmetric(const Outline &right) {
  // The mirrored half ends at the first point of the right half and starts at its last. Where
  // these lie on the axis they would appear twice, so a point with x = 0 is dropped if it equals
  // either end of the outline so far. The comparison is exact, so axis points must be given as x =
  // 0. Dart's five points give 5 mirrored + 3 new = 8 corners.
  Outline full = Mirror_X(right);
  for (glm::vec2 p : right)
    if (p.x != 0 || (full.front() != p && full.back() != p)) full.push_back(p);
  return full;
}

// Wings and fins: a flat outline given in the x-y plane, `thickness` thick, centred on z.
void Plate(Art_Mesh &m, const Outline &outline, float z, float thickness) {
  // The given z is the middle: 0.02 with a thickness of 0.07 spans -0.015 to 0.055.
  Art_Prism(m, outline, z - thickness * 0.5f, z + thickness * 0.5f);
}

// A fin standing up out of the x-y plane (towards -z): its outline given as (y, height).
void Fin(Art_Mesh &m, glm::vec3 root, const Outline &outline, float thickness, float cant_degrees = 0) {
  // The columns say where each outline axis goes. Together they mirror as well as turn
  // (determinant -1), which works because the mesh orders each triangle's corners by its normals
  // and not by the order they come in.
  glm::mat4 place(1.0f);
  place[0] = glm::vec4(0, 1, 0, 0);  // outline x runs along the model's y
  place[1] = glm::vec4(0, 0, -1, 0); // outline y stands up, towards -z
  place[2] = glm::vec4(1, 0, 0, 0);  // thickness across x
  // Read from the right: the outline is stood up, leaned about the y axis, then moved to its root.
  // A point (-0.3, 0.32) with no cant ends 0.3 towards -y and 0.32 towards the camera from the
  // root.
  m.Push(Art_Move(root) * Art_Turn(cant_degrees, {0, 1, 0}) * place);
  Art_Prism(m, outline, -thickness * 0.5f, thickness * 0.5f);
  m.Pop();
}

// Runs the part twice, the second time with x flipped, on top of whatever matrix is already
// pushed. The part is drawn for the right side only. The second run starts with the material the
// first one left current, so a part that changes material must either set its first one itself or
// put it back at the end.
void Mirror_Pair(Art_Mesh &m, const std::function<void()> &part) {
  part();
  m.Push(Art_Scale({-1, 1, 1}));
  part();
  m.Pop();
}

} // namespace

namespace {

// Douglas-Peucker over the open run from..to of a closed contour: keeps the corner farthest from the
// chord while it lies beyond the tolerance, so no dropped corner strays further than that from the outline.
void Keep_Corners(const Art_Contour &c, std::size_t from, std::size_t to, float tolerance, std::vector<bool> &keep) {
  // Indices run up to and including n, and the remainder turns n into corner 0, so the last run
  // can close the loop.
  const std::size_t n = c.size();
  const glm::vec2 a = c[from % n], b = c[to % n], ab = b - a;
  const float length = glm::length(ab);
  float worst = -1;
  std::size_t at = from;
  for (std::size_t i = from + 1; i < to; ++i) {
    const glm::vec2 ap = c[i % n] - a;
    // The cross product over the chord's length is the distance to the line through both ends: for
    // a chord (0,0) to (10,0) and a corner at (5,0.2) it is 2 / 10 = 0.2, which a tolerance of
    // 0.12 keeps. When the two ends coincide there is no line, and the distance to the point is
    // used.
    const float d = length > 1e-9f ? std::fabs(ab.x * ap.y - ab.y * ap.x) / length : glm::length(ap);
    if (d > worst) worst = d, at = i;
  }
  // A run without inner corners leaves worst at -1 and stops here too.
  if (worst <= tolerance) return;
  keep[at % n] = true;
  // The kept corner lies strictly between the ends, so both runs are shorter and the recursion
  // ends.
  Keep_Corners(c, from, at, tolerance, keep);
  Keep_Corners(c, at, to, tolerance, keep);
}

// Thins one closed contour. Those of four corners or fewer come back unchanged, and so does one
// that would be left with fewer than three, since that encloses no area. The surviving corners
// keep their order, so the contour's direction, which tells holes from outlines, is not disturbed.
Art_Contour Simplified(const Art_Contour &c, float tolerance) {
  const std::size_t n = c.size();
  if (n <= 4) return c;
  // Split the loop at its first corner and the corner farthest from it; both stay.
  std::size_t far = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (glm::length(c[i] - c[0]) > glm::length(c[far] - c[0])) far = i;
  std::vector<bool> keep(n, false);
  keep[0] = keep[far] = true;
  Keep_Corners(c, 0, far, tolerance, keep);
  // The end n stands for corner 0, so this covers the second half of the loop back to the start.
  Keep_Corners(c, far, n, tolerance, keep);
  Art_Contour out;
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(c[i]);
  return out.size() >= 3 ? out : c;
}

} // namespace

// ---------------------------------------------------------------- letters
bool Art_Glyph_Solid(Art_Mesh &mesh, std::uint32_t codepoint, float scale, float z0, float z1, std::string &error,
                     float *width_out, float tolerance) {
  std::vector<Art_Contour> contours;
  if (!Art_Glyph_Outline(codepoint, contours, error)) return false;
  // Bounds over all contours together, so that the parts of a glyph such as a dot and its stem
  // move as one.
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (const Art_Contour &c : contours)
    for (glm::vec2 p : c) lo = glm::min(lo, p), hi = glm::max(hi, p);
  // Outlines are in ems, so dividing by the capital height makes a capital exactly `scale` tall.
  const float s = scale / kCap_Height;
  // Across x the glyph is centred on its drawn extent. The baseline goes to -0.5 * scale: at scale
  // 1 a capital's top, 0.729 em, lands at 1 - 0.5 = 0.5.
  for (Art_Contour &c : contours)
    for (glm::vec2 &p : c) p = {(p.x - (lo.x + hi.x) * 0.5f) * s, p.y * s - 0.5f * scale};
  // Taken before any corners are dropped, so the width doesn't depend on the tolerance.
  // Art_Text_Solid relies on this: it measures without a tolerance and draws with one.
  if (width_out) *width_out = (hi.x - lo.x) * s;
  // Must follow the scaling, as the tolerance is in model units and not in ems.
  if (tolerance > 0)
    for (Art_Contour &c : contours)
      c = Simplified(c, tolerance);
  if (!Art_Extrude(mesh, contours, z0, z1)) {
    error = "the outline of U+" + std::to_string(codepoint) + " does not triangulate cleanly";
    return false;
  }
  return true;
}

bool Art_Text_Solid(Art_Mesh &mesh, const std::u32string &text, float height, float z0, float z1, std::string &error,
                    float tolerance) {
  // Measure first, then lay the glyphs out centred on x = 0.
  std::vector<float> widths;
  for (char32_t ch : text) {
    // The scratch mesh is thrown away; only the width matters. A glyph that fails here ends the
    // call before the caller's mesh has been touched.
    Art_Mesh scratch;
    float w = 0;
    if (!Art_Glyph_Solid(scratch, ch, height, z0, z1, error, &w)) return false;
    widths.push_back(w);
  }
  const float gap = height * 0.1f;
  // Starting at minus one gap cancels the one added after the last glyph: two glyphs at height 12
  // total their widths plus a single gap of 1.2.
  float total = -gap;
  for (float w : widths) total += w + gap;
  float pen = -total * 0.5f;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The pen marks a glyph's left edge, but Art_Glyph_Solid centres its shape on x = 0, so the
    // move goes half a width further.
    mesh.Push(Art_Move({pen + widths[i] * 0.5f, 0, 0}));
    bool ok = Art_Glyph_Solid(mesh, text[i], height, z0, z1, error, nullptr, tolerance);
    // Popped before the result is looked at, so a failure doesn't leave the caller's matrix stack
    // one deeper.
    mesh.Pop();
    if (!ok) return false;
    pen += widths[i] + gap;
  }
  return true;
}

namespace {

// The letter's width in the text module's kerning table, or 0 for a character it has none for.
float Kern_Width(std::uint32_t codepoint) {
  // The order of these characters is that of the table's entries from 36 on, after ten digits and
  // 26 letters: '7' reads entry 7, 'C' entry 12 and '*' entry 37. Lower-case letters have no entry
  // and give 0.
  constexpr char kPunctuation[] = "?*/-!.,'_+";
  if (codepoint >= '0' && codepoint <= '9') return TEXT_KERN_TABLE[codepoint - '0'];
  if (codepoint >= 'A' && codepoint <= 'Z') return TEXT_KERN_TABLE[codepoint - 'A' + 10];
  for (int i = 0; kPunctuation[i]; ++i)
    if (static_cast<std::uint32_t>(kPunctuation[i]) == codepoint) return TEXT_KERN_TABLE[36 + i];
  return 0.0f;
}

bool Letter(Art_Mesh &m, std::uint32_t codepoint, std::string &error) {
  // Front faces glossy, for the two-colour specular the text module gives them.
  Art_Material face = Art_Paint(0xffffff, 0.9f, 40);
  m.Use(face);
  // As wide as the text module's kerning spaces it (the widest 1.5 units for a cap height of 1), within
  // a squeeze or stretch that keeps the glyph looking like itself.
  Art_Mesh scratch;
  // Measured at the same scale and depth as the final solid, so the ratio below applies to it
  // directly.
  float width = 0.0f;
  if (!Art_Glyph_Solid(scratch, codepoint, 1.0f, -0.14f, 0.14f, error, &width)) return false;
  const float kern = Kern_Width(codepoint);
  // The stretch that would give the glyph the table's width, held between 0.72 and 1.35. A glyph
  // 0.7 wide with an entry of 0.6 aims at 0.9 and gets 1.29; one 0.2 wide with an entry of 0.4
  // would need 3 and is held at 1.35. Without an entry the shape stays as it is.
  const float stretch = width > 0.0f && kern > 0.0f ? std::clamp(kern * 1.5f / width, 0.72f, 1.35f) : 1.0f;
  // Scales x alone, so the capital height and thickness stay the same from letter to letter.
  m.Push(Art_Scale({stretch, 1.0f, 1.0f}));
  const bool ok = Art_Glyph_Solid(m, codepoint, 1.0f, -0.14f, 0.14f, error);
  m.Pop();
  return ok;
}

// ---------------------------------------------------------------- crates
struct Crate_Design {
  // The full model name; Art_Build_Craft compares it exactly.
  const char *name;
  // One to three characters. Crate picks the text height from how many there are.
  const char32_t *emblem;
  std::uint32_t colour;
};

// One row per crate, found by name. For MEDIPAK_POWERUP and SLOW_BULLETS_POWERUP the emblem column
// isn't drawn, as Emblem_Solid builds theirs from solids. A new row whose glyph has crossing
// outlines needs a branch there as well.
constexpr Crate_Design kCrates[] = {
    {"MISSILE_POWERUP", U"\u2B06", 0xff5020},
    {"MEDIPAK_POWERUP", U"\u271A", 0xf0f0f0},
    {"FUEL_POWERUP", U"\u26A1", 0x40e060},
    {"SMART_BOMB_POWERUP", U"\u2622", 0xffd020},
    {"INVULNERABLE_POWERUP", U"\u221E", 0x40e0ff},
    {"POINTS_50_POWERUP", U"50", 0xc08040},
    {"POINTS_100_POWERUP", U"100", 0xc0c8d0},
    {"POINTS_200_POWERUP", U"200", 0xffc830},
    {"BOMBS_POWERUP", U"B", 0xff8020},
    {"LIFE_POWERUP", U"\u2665", 0xff4080},
    {"SPEED_POWERUP", U"\u00BB", 0xb0ff30},
    {"SCORE_POWERUP", U"\u00D72", 0xa050ff},
    {"WARP_POWERUP", U"\u25CE", 0x3070ff},
    {"REPLAY_POWERUP", U"\u21BA", 0x30d0b0},
    {"ECLIPSE_POWERUP", U"\u25D0", 0x604090},
    {"SLOW_BULLETS_POWERUP", U"\u2744", 0xa0e0ff},
    {"DUAL_LASER_POWERUP", U"\u2016", 0xff3030},
    {"EJECT_BOMBS_POWERUP", U"\u21E9", 0xe07010},
    {"SIPHON_POWERUP", U"\u2207", 0x80ff80},
    {"STATS_POWERUP", U"\u2605", 0xffe040},
    {"SHRINK_POWERUP", U"\u25BC", 0xff70ff},
};

// Emblems whose glyphs are drawn as overlapping strokes (a cross, a snowflake): their outlines cross one
// another, which no extrusion closes, so they are built from bars instead. The face is at z -23..-25.5.
bool Emblem_Solid(Art_Mesh &m, const std::string &name) {
  // True means the emblem has been added in the current material; false leaves it to Crate to draw
  // the glyph. The cross is one outline of twelve corners, 17 across with arms 5.6 wide, matching
  // the height of a one-character glyph.
  if (name == "MEDIPAK_POWERUP") {
    const float arm = 8.5f, half = 2.8f;
    Art_Prism(m,
              {{-half, -arm},
               {half, -arm},
               {half, -half},
               {arm, -half},
               {arm, half},
               {half, half},
               {half, arm},
               {-half, arm},
               {-half, half},
               {-arm, half},
               {-arm, -half},
               {-half, -half}},
              -25.5f, -23.0f);
    return true;
  }
  if (name == "SLOW_BULLETS_POWERUP") {
    // Three bars through the centre, 60 degrees apart, make six arms.
    for (int i = 0; i < 3; ++i) {
      m.Push(Art_Turn(60.0f * i, {0, 0, 1}));
      Art_Box(m, {0, 0, -24.25f}, {17.0f, 1.8f, 2.5f});
      for (int end = -1; end <= 1; end += 2)
        for (int side = -1; side <= 1; side += 2) {
          // The pivot sits 5.6 out along the bar, and multiplying the angle by `end` makes the
          // barbs on both ends lean outwards.
          m.Push(Art_Move({end * 5.6f, 0, 0}) * Art_Turn(side * end * 45.0f, {0, 0, 1}));
          // Each barb runs from 0.6 behind its pivot to 3.6 beyond it, so its root is buried in
          // the bar. Its front is at z -25.4 against the bar's -25.5, which keeps the two front
          // faces out of one plane.
          Art_Box(m, {end * 1.5f, 0, -24.2f}, {4.2f, 1.4f, 2.4f});
          m.Pop();
        }
      m.Pop();
    }
    return true;
  }
  return false;
}

bool Crate(Art_Mesh &m, const Crate_Design &d, std::string &error) {
  // A painted box with armoured corners and the kind's emblem glowing on four sides.
  m.Use(Art_Paint(d.colour, 0.5f, 30));
  Art_Bevel_Box(m, {0, 0, 0}, {44, 44, 44}, 4);
  m.Use(Art_Paint(0x30343c, 0.6f, 40));
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks the sign on one axis: 5 is binary 101, so x and z are positive and y
    // negative. The blocks reach 20.5 + 6 = 26.5, standing 4.5 proud of the box's faces at 22.
    glm::vec3 corner((i & 1) ? 20.5f : -20.5f, (i & 2) ? 20.5f : -20.5f, (i & 4) ? 20.5f : -20.5f);
    Art_Bevel_Box(m, corner, {12, 12, 12}, 2);
  }
  const int faces = 4;
  for (int f = 0; f < faces; ++f) {
    // Quarter turns about y, so the two ends facing along y get no panel.
    m.Push(Art_Turn(90.0f * f, {0, 1, 0}));
    m.Use(Art_Paint(0x181c24, 0.3f, 10));
    // The panel spans z -23 to -21: one unit is sunk in the box, and its front is where the emblem
    // starts.
    Art_Bevel_Box(m, {0, 0, -22}, {30, 30, 2}, 0.8f);
    // The near-white crate is given a red emblem, as its own colour would hardly stand out as a
    // sign.
    Art_Material glow = Art_Glow(d.colour == 0xf0f0f0 ? 0xff2020 : d.colour, 0.9f);
    // Moves the diffuse colour halfway to white (0.2 becomes 0.6) with full opacity; the emissive
    // part keeps the kind's colour.
    glow.diffuse = glm::vec4(glm::vec3(glow.diffuse) * 0.5f + 0.5f, 1.0f);
    m.Use(glow);
    if (Emblem_Solid(m, d.name)) {
      // This early way out of the loop needs its own pop, or the next panel would be turned on top
      // of this one.
      m.Pop();
      continue;
    }
    std::u32string emblem(d.emblem);
    // Longer texts are set smaller so that they fit the 30-unit panel: 17 for one character, 12
    // for two, 9 for three.
    const float height = emblem.size() > 2 ? 9.0f : (emblem.size() == 2 ? 12.0f : 17.0f);
    // A crate is some thirty pixels across in play, its emblem a dozen tall: a tenth of a unit off the
    // curve is a tenth of a pixel, and the emblems were most of the crate's triangles.
    bool ok = Art_Text_Solid(m, emblem, height, -25.5f, -23.0f, error, 0.12f);
    m.Pop();
    if (!ok) return false;
  }
  return true;
}

// ---------------------------------------------------------------- player ships
void Player_Ship_0(Art_Mesh &m) {
  const Art_Material hull = Art_Paint(0xd0d8e4, 0.7f, 40), accent = Art_Paint(0xe03030, 0.6f, 30),
                     dark = Art_Paint(0x303848, 0.4f, 20), engine = Art_Glow(0x40c0ff, 1.0f);
  m.Use(hull);
  m.Push(Art_Scale({1, 1, 0.7f}));
  // The profile starts and ends at radius 0, which closes the hull without caps. It is widest at
  // 0.35 of the 1.95 length, about y -0.27; the scale above flattens that radius of 0.22 to 0.154
  // in z.
  Art_Lathe(m, {0, -0.95f, 0}, {0, 1.0f, 0},
            {{0.0f, 0}, {0.14f, 0.0f}, {0.2f, 0.06f}, {0.22f, 0.35f}, {0.19f, 0.65f}, {0.1f, 0.9f}, {0.0f, 1.0f}}, 16,
            true);
  m.Pop();
  // Wings swept back, with red tips.
  Outline wing = {{0.12f, 0.3f}, {0.12f, -0.55f}, {0.95f, -0.6f}, {1.1f, -0.5f}, {1.0f, -0.38f}};
  // Each piece sets its material first, so the mirrored run doesn't depend on what the first one
  // left behind.
  Mirror_Pair(m, [&] {
    m.Use(hull);
    Plate(m, wing, 0.02f, 0.07f);
    m.Use(accent);
    // 0.09 thick on the same middle as the 0.07 wing, so the red stands 0.01 proud on both sides
    // instead of sharing the wing's surface.
    Plate(m, {{0.95f, -0.6f}, {1.1f, -0.5f}, {1.0f, -0.38f}, {0.9f, -0.45f}}, 0.02f, 0.09f);
    m.Use(dark);
    Art_Cylinder(m, {0.55f, -0.2f, 0.02f}, {0.55f, 0.45f, 0.02f}, 0.035f, 8); // wing cannon
    m.Use(hull);
    Fin(m, {0.16f, -0.7f, -0.05f}, {{-0.3f, 0}, {0.15f, 0}, {-0.12f, 0.32f}, {-0.28f, 0.32f}}, 0.03f, -12);
    m.Use(dark);
    Art_Cylinder(m, {0.12f, -1.0f, 0.02f}, {0.12f, -0.75f, 0.02f}, 0.08f, 12);
    m.Use(engine);
    // Narrower than its nozzle, and from 0.02 inside the rear end to 0.02 behind it, so the glow
    // shows as a disc within a dark rim.
    Art_Cylinder(m, {0.12f, -1.02f, 0.02f}, {0.12f, -0.98f, 0.02f}, 0.06f, 12);
  });
  m.Use(accent);
  Art_Box(m, {0, 0.3f, -0.1f}, {0.06f, 0.5f, 0.08f}); // spine stripe
  m.Use(Art_Glass(0x60c0ff, 0.6f));
  Art_Sphere(m, {0, 0.35f, -0.1f}, {0.11f, 0.28f, 0.1f}, 14, 8);
}

void Player_Ship_1(Art_Mesh &m) {
  // A manta: one smooth blended wing body, shaded smoothly so the chrome finish reads.
  const Art_Material hull = Art_Paint(0xb8c0d0, 0.9f, 60), trim = Art_Paint(0x2860ff, 0.7f, 40),
                     engine = Art_Glow(0xff8030, 1.0f);
  // The first and last points lie on the axis, so Symmetric joins the halves there without
  // doubling them.
  Outline body = Symmetric({{0.0f, 1.0f},
                            {0.22f, 0.55f},
                            {0.6f, -0.1f},
                            {1.1f, -0.9f},
                            {1.05f, -1.1f},
                            {0.6f, -0.95f},
                            {0.3f, -1.38f},
                            {0.0f, -1.2f}});
  m.Use(hull);
  Art_Extrude(m, {body}, -0.06f, 0.06f, 60);
  m.Push(Art_Scale({1, 1, 0.55f}));
  Art_Lathe(m, {0, -1.25f, 0}, {0, 0.85f, 0},
            {{0.0f, 0}, {0.16f, 0.02f}, {0.26f, 0.3f}, {0.22f, 0.7f}, {0.1f, 0.93f}, {0.0f, 1.0f}}, 18, true);
  m.Pop();
  m.Use(trim);
  // The part's first plate uses the material already current, which is trim on the first run and
  // must be trim again on the second.
  Mirror_Pair(m, [&] {
    Plate(m, {{0.6f, -0.1f}, {1.1f, -0.9f}, {1.05f, -1.1f}, {0.95f, -0.95f}, {0.55f, -0.25f}}, 0, 0.14f);
    m.Use(engine);
    Art_Cylinder(m, {0.2f, -1.3f, 0.0f}, {0.2f, -1.2f, 0.0f}, 0.07f, 12);
    // Puts trim back for the mirrored run; without it that run's plate would glow like the engine.
    m.Use(trim);
  });
  // Raised armour on each wing, canted outwards: in chrome a flat wing mirrors one spot of the sky and
  // reads as a white cut-out; panels that lean away catch other parts of it, so the ship shows its shape.
  m.Use(hull);
  Mirror_Pair(m, [&] {
    // Pushed inside the mirrored matrix, so the same -14 degrees leans the other wing's panel the
    // opposite way.
    m.Push(Art_Move({0.3f, 0, -0.04f}) * Art_Turn(-14, {0, 1, 0}));
    Art_Welded_Prism(m, {{-0.02f, 0.3f}, {0.3f, -0.2f}, {0.68f, -0.82f}, {0.3f, -0.78f}, {-0.02f, -0.55f}}, -0.07f,
                     0.0f);
    m.Pop();
  });
  m.Use(Art_Glass(0xffc040, 0.55f));
  Art_Sphere(m, {0, 0.25f, -0.1f}, {0.12f, 0.3f, 0.1f}, 16, 8);
}

// ---------------------------------------------------------------- aliens
void Saucer(Art_Mesh &m) {
  // The hull's axis runs towards the camera, so a profile step of 0.5 puts the widest ring at z 0.
  // The profile closes at 0.75, z -0.225, and the glass dome covers that top.
  m.Use(Art_Paint(0x8aa0a8, 0.8f, 40));
  // Axis from +z (underside) to -z (top, towards the camera).
  Art_Lathe(m, {0, 0, 0.45f}, {0, 0, -0.45f},
            {{0, 0}, {0.7f, 0.05f}, {1.6f, 0.35f}, {2.0f, 0.5f}, {1.6f, 0.62f}, {0.8f, 0.72f}, {0.0f, 0.75f}}, 28,
            true);
  m.Use(Art_Glass(0x60ff80, 0.55f));
  Art_Sphere(m, {0, 0, -0.35f}, {0.7f, 0.7f, 0.55f}, 16, 10);
  // The rim's lights are a few pixels across in play and were half the model's triangles at eight sides.
  m.Use(Art_Glow(0xffe040));
  for (int i = 0; i < 10; ++i) {
    // Ten lights, 36 degrees apart. At radius 1.75 the hull's top surface is near z -0.07, so
    // spheres around z -0.12 sit partly in it.
    float a = 2 * kPi * i / 10;
    Art_Sphere(m, {std::cos(a) * 1.75f, std::sin(a) * 1.75f, -0.12f}, glm::vec3(0.12f), 6, 4);
  }
}

void Spinner(Art_Mesh &m) {
  m.Use(Art_Paint(0xff9020, 0.6f, 30));
  Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 1.5f, 0.28f, 28, 10);
  m.Use(Art_Paint(0x404850, 0.6f, 30));
  for (int i = 0; i < 3; ++i) {
    float a = 2 * kPi * i / 3;
    // Each spoke ends on the centre line of the ring's tube, so its end cap is hidden inside the
    // ring.
    Art_Cylinder(m, {std::cos(a) * 0.3f, std::sin(a) * 0.3f, 0}, {std::cos(a) * 1.5f, std::sin(a) * 1.5f, 0}, 0.12f, 8);
    // 1.05 radians is about 60 degrees, which sets the spikes midway between spokes 120 degrees
    // apart. They start at 1.7, inside the ring's outer edge of 1.78.
    Art_Cone(m, {std::cos(a + 1.05f) * 1.7f, std::sin(a + 1.05f) * 1.7f, 0},
             {std::cos(a + 1.05f) * 2.2f, std::sin(a + 1.05f) * 2.2f, 0}, 0.2f, 0, 8);
  }
  m.Use(Art_Glow(0xff3010));
  Art_Sphere(m, {0, 0, 0}, glm::vec3(0.55f), 16, 10);
}

void Flamer(Art_Mesh &m) {
  Art_Material shell = Art_Paint(0x902020, 0.7f, 40);
  // The name has to match an entry of the texture table for the preview to find its image.
  shell.texture = "Textures\\alien_0.bmp";
  m.Use(shell);
  Art_Sphere(m, {0, 0.2f, 0}, {1.2f, 1.7f, 0.75f}, 18, 12);
  m.Use(Art_Paint(0x202020, 0.5f, 30));
  Art_Sphere(m, {0, -1.55f, -0.05f}, {0.6f, 0.5f, 0.45f}, 14, 8);
  m.Use(Art_Glow(0xffd040));
  Mirror_Pair(m, [&] { Art_Sphere(m, {0.28f, -1.85f, -0.25f}, glm::vec3(0.12f), 8, 5); });
  m.Use(Art_Paint(0x505860, 0.8f, 50));
  Mirror_Pair(m, [&] {
    Art_Cone(m, {0.8f, 1.2f, 0}, {1.0f, 2.1f, 0}, 0.25f, 0.4f, 12);
    Art_Bevel_Box(m, {0.75f, 0.0f, -0.55f}, {0.5f, 1.8f, 0.25f}, 0.08f);
  });
  m.Use(Art_Glow(0xff6010));
  // Starts flush with the nozzle's end but with radius 0.34 against 0.4, so the two rims have no
  // edge in common. Art_Shared_Edges would count such edges, and the mesh step refuses a model
  // that has them.
  Mirror_Pair(m, [&] { Art_Cylinder(m, {1.0f, 2.1f, 0}, {1.0f, 2.15f, 0}, 0.34f, 12); });
}

void Star_Drone(Art_Mesh &m) {
  Outline star;
  // Twelve corners 30 degrees apart, alternately at 2.0 and 0.9, give a six-pointed star with one
  // point along +y.
  for (int i = 0; i < 12; ++i) {
    float a = kPi * i / 6 + kPi / 2, r = (i % 2) ? 0.9f : 2.0f;
    star.push_back({std::cos(a) * r, std::sin(a) * r});
  }
  m.Use(Art_Paint(0xffd020, 0.8f, 40));
  Art_Prism(m, star, -0.25f, 0.25f);
  m.Use(Art_Paint(0x303030, 0.5f, 20));
  Outline inner;
  // The same star at 0.7 size but thicker, so it stands 0.1 out of each face as a dark inlay.
  for (glm::vec2 p : star) inner.push_back(p * 0.7f);
  Art_Prism(m, inner, -0.35f, 0.35f);
  m.Use(Art_Glow(0xff2040));
  Art_Sphere(m, {0, 0, -0.3f}, {0.45f, 0.45f, 0.3f}, 14, 8);
}

void Boss(Art_Mesh &m) {
  // A heavy gunship: armoured hull with a wedge prow, gun pods, a raised bridge and four engines.
  const Art_Material armour = Art_Paint(0x7a2a26, 0.6f, 30), steel = Art_Paint(0x5a606a, 0.7f, 40),
                     trim = Art_Paint(0xd8b040, 0.7f, 40), glow = Art_Glow(0xff4010);
  // Large masses come first and the details are then set slightly into them. Parts that overlap
  // keep their own closed surface, which the mesh step's check accepts, whereas edges that
  // coincide are refused.
  m.Use(armour);
  Art_Bevel_Box(m, {0, 0.2f, 0}, {2.2f, 3.6f, 1.0f}, 0.25f);
  Art_Prism(m, {{-1.1f, -1.6f}, {1.1f, -1.6f}, {0.5f, -2.9f}, {-0.5f, -2.9f}}, -0.4f, 0.45f); // prow
  m.Use(glow);
  // Spans z -0.45 to -0.39, across the prow's face at -0.4, so 0.05 of it shows.
  Art_Box(m, {0, -2.55f, -0.42f}, {0.7f, 0.12f, 0.06f}); // the prow's eye slit
  Mirror_Pair(m, [&] {
    m.Use(steel);
    Art_Bevel_Box(m, {1.6f, 0.4f, 0.15f}, {1.0f, 2.8f, 0.6f}, 0.15f);
    Art_Cylinder(m, {1.45f, -1.0f, -0.1f}, {1.45f, -2.9f, -0.1f}, 0.15f, 10);
    Art_Cylinder(m, {1.8f, -1.0f, -0.1f}, {1.8f, -2.6f, -0.1f}, 0.11f, 10);
    Art_Cylinder(m, {0.55f, 1.9f, 0.1f}, {0.55f, 2.45f, 0.1f}, 0.3f, 14);
    Art_Cylinder(m, {1.6f, 1.8f, 0.15f}, {1.6f, 2.2f, 0.15f}, 0.25f, 14);
    m.Use(trim);
    Art_Box(m, {1.6f, 0.4f, -0.17f}, {0.12f, 2.4f, 0.05f});
    for (int i = 0; i < 3; ++i)
      Art_Cone(m, {1.1f, -0.6f + i * 0.7f, -0.2f}, {1.1f, -0.6f + i * 0.7f, -0.6f}, 0.12f, 0, 8);
    m.Use(glow);
    Art_Cylinder(m, {0.55f, 2.45f, 0.1f}, {0.55f, 2.5f, 0.1f}, 0.25f, 14);
    Art_Cylinder(m, {1.6f, 2.2f, 0.15f}, {1.6f, 2.25f, 0.15f}, 0.2f, 14);
  });
  m.Use(armour);
  // Reaches down to z -0.45, a little below the hull's top at -0.5, so no gap shows under it.
  Art_Bevel_Box(m, {0, 0.6f, -0.75f}, {0.9f, 1.3f, 0.6f}, 0.15f); // bridge
  m.Use(Art_Glass(0xff8040, 0.6f));
  Art_Box(m, {0, 0.05f, -0.85f}, {0.6f, 0.1f, 0.2f});
  m.Use(trim);
  // Ribs at y -1.2, -0.75, -0.3 and 0.15, each straddling the hull's top face.
  for (int i = 0; i < 4; ++i) Art_Box(m, {0, -1.2f + i * 0.45f, -0.52f}, {1.5f, 0.08f, 0.05f});
}

void Black_Mamba(Art_Mesh &m) {
  const Art_Material skin = Art_Paint(0x1c2420, 0.8f, 50), stripe = Art_Paint(0x50e040, 0.6f, 30),
                     steel = Art_Paint(0x606870, 0.7f, 40), glow = Art_Glow(0x60ff40);
  m.Use(skin);
  // Snake-head fuselage, nose towards -y.
  m.Push(Art_Scale({1, 1, 0.6f}));
  // The scale flattens the axis position too, so the body's centre ends at z 0.6 and not 1. The
  // widest ring, 3.4 at 0.78 of the length, is at y -8.4 and makes the head.
  Art_Lathe(m, {0, 15, 1}, {0, -15, 1},
            {{0, 0}, {1.6f, 0.02f}, {2.6f, 0.2f}, {3.0f, 0.55f}, {3.4f, 0.78f}, {2.4f, 0.93f}, {0, 1}}, 20, true);
  m.Pop();
  Outline wing = {{2.0f, 8.5f}, {2.0f, -3.0f}, {10.0f, -5.5f}, {15.0f, -4.5f}, {15.0f, -2.0f}, {9.0f, 4.0f}};
  Mirror_Pair(m, [&] {
    m.Use(skin);
    Plate(m, wing, 1.5f, 0.8f);
    m.Use(stripe);
    // 0.9 thick against the wing's 0.8, so the stripe shows 0.05 above and below it.
    Plate(m, {{4.0f, 1.2f}, {4.0f, -3.4f}, {12.0f, -4.9f}, {12.0f, -3.4f}}, 1.5f, 0.9f);
    // Engines under the wing tips, exhausts at y 12.2.
    m.Use(steel);
    Art_Lathe(m, {13.6f, -1.0f, 4.7f}, {13.6f, 12.0f, 4.7f},
              {{0, 0}, {1.0f, 0.05f}, {1.4f, 0.2f}, {1.4f, 0.85f}, {1.1f, 1.0f}, {0, 1.0f}}, 14, true);
    // A pylon from z 1.5 to 4.5: its upper end is in the wing and its lower end in the engine.
    Art_Box(m, {13.6f, 2.0f, 3.0f}, {0.8f, 4.0f, 3.0f});
    m.Use(glow);
    // The far end, (13.6, 12.2, 4.7), and the gun's muzzle below at (13.6, -4, 3) are the points
    // the header states for this model, so a change here has to be made there too.
    Art_Cylinder(m, {13.6f, 11.95f, 4.7f}, {13.6f, 12.2f, 4.7f}, 1.0f, 14);
    // Guns at the wing's leading edge.
    m.Use(steel);
    Art_Cylinder(m, {13.6f, -2.5f, 3.0f}, {13.6f, -4.0f, 3.0f}, 0.35f, 10);
    Fin(m, {3.0f, 10.0f, 0.5f}, {{-3.5f, 0}, {2.5f, 0}, {-1.5f, 4.5f}, {-3.0f, 4.5f}}, 0.4f, -15);
  });
  m.Use(stripe);
  for (int i = 0; i < 6; ++i) Art_Box(m, {0, -9.0f + i * 3.5f, -1.2f}, {1.2f, 1.4f, 0.3f});
  m.Use(glow);
  Mirror_Pair(m, [&] { Art_Sphere(m, {1.6f, -12.0f, -0.2f}, {0.5f, 0.9f, 0.35f}, 10, 6); }); // eyes
  m.Use(Art_Glass(0x40ff60, 0.5f));
  Art_Sphere(m, {0, -6.0f, -1.4f}, {1.0f, 2.6f, 0.7f}, 14, 8);
}

void Manta(Art_Mesh &m) {
  // The nose comes first, at -y. Both end points are on the axis, so eight points become 8 + 6 =
  // 14 corners.
  Outline shape = Symmetric({{0.0f, -1.2f},
                             {0.5f, -1.0f},
                             {1.4f, -0.3f},
                             {2.1f, 0.2f},
                             {1.6f, 0.5f},
                             {0.6f, 0.6f},
                             {0.15f, 1.0f},
                             {0.0f, 2.0f}});
  m.Use(Art_Paint(0x5030a0, 0.7f, 40));
  Art_Extrude(m, {shape}, -0.12f, 0.12f, 45);
  m.Use(Art_Paint(0x8060e0, 0.7f, 40));
  Art_Sphere(m, {0, -0.2f, -0.05f}, {0.5f, 0.9f, 0.35f}, 16, 10);
  m.Use(Art_Glow(0x40ffff));
  Mirror_Pair(m, [&] {
    Art_Sphere(m, {0.3f, -0.85f, -0.2f}, glm::vec3(0.1f), 8, 5);
    // From z -0.14 to -0.12, so the stripe stands on the body's top face.
    Plate(m, {{1.3f, -0.3f}, {2.0f, 0.15f}, {1.9f, 0.25f}, {1.25f, -0.18f}}, -0.13f, 0.02f);
  });
}

void Beetle(Art_Mesh &m) {
  m.Use(Art_Paint(0x208040, 0.9f, 60));
  Art_Sphere(m, {0, 0.7f, 0}, {1.0f, 1.2f, 0.6f}, 16, 10);
  Art_Sphere(m, {0, -0.6f, 0}, {0.75f, 0.55f, 0.5f}, 14, 8);
  m.Use(Art_Paint(0x182018, 0.5f, 20));
  Art_Sphere(m, {0, -1.3f, 0}, {0.5f, 0.4f, 0.4f}, 12, 8);
  Art_Box(m, {0, 0.7f, -0.58f}, {0.05f, 2.2f, 0.05f});
  Mirror_Pair(m, [&] {
    for (int i = 0; i < 3; ++i) {
      // The two cylinders of a leg use the same expression for the knee and so meet there. The
      // factors on i spread the feet: the first leg goes from y -0.6 to -0.9 and the last from 0.6
      // to 1.0.
      float y = -0.6f + i * 0.6f;
      Art_Cylinder(m, {0.5f, y, 0.1f}, {1.4f, y - 0.2f + i * 0.2f, 0.3f}, 0.07f, 6);
      Art_Cylinder(m, {1.4f, y - 0.2f + i * 0.2f, 0.3f}, {1.8f, y - 0.3f + i * 0.35f, 0.6f}, 0.05f, 6);
    }
    Art_Cone(m, {0.25f, -1.5f, 0}, {0.45f, -2.1f, 0}, 0.1f, 0.0f, 6);
  });
  m.Use(Art_Glow(0xff3030));
  Mirror_Pair(m, [&] { Art_Sphere(m, {0.25f, -1.5f, -0.25f}, glm::vec3(0.1f), 8, 5); });
}

void Jellyfish(Art_Mesh &m) {
  m.Use(Art_Glass(0xff60c0, 0.55f));
  // Two profile points at 0 along the axis draw the flat underside, from the centre out to 1.8,
  // before the bell curves up.
  Art_Lathe(m, {0, 0, 0.4f}, {0, 0, -1.2f}, {{0, 0}, {1.8f, 0}, {1.7f, 0.2f}, {1.4f, 0.5f}, {0.9f, 0.8f}, {0.0f, 1.0f}},
            24, true);
  m.Use(Art_Glow(0xffa0e0));
  Art_Sphere(m, {0, 0, -0.4f}, glm::vec3(0.6f), 14, 8);
  m.Use(Art_Paint(0xd040a0, 0.5f, 20));
  for (int i = 0; i < 8; ++i) {
    float a = 2 * kPi * i / 8;
    glm::vec3 root(std::cos(a) * 1.3f, std::sin(a) * 1.3f, 0.3f);
    glm::vec3 mid = root + glm::vec3(std::cos(a) * 0.3f, 0.9f, 0.4f);
    Art_Cone(m, root, mid, 0.14f, 0.09f, 6);
    // Begins 0.03 back along the upper piece. Both have radius 0.09 at the joint, so the overlap
    // keeps their caps from meeting face to face and leaves no gap at the bend.
    Art_Cone(m, mid - glm::normalize(mid - root) * 0.03f, mid + glm::vec3(-std::cos(a) * 0.2f, 1.0f, 0.2f), 0.09f, 0.0f,
             6);
  }
}

void Interceptor(Art_Mesh &m) {
  m.Use(Art_Paint(0xe8f0f0, 0.8f, 50));
  Art_Lathe(m, {0, 1.6f, 0}, {0, -1.8f, 0}, {{0, 0}, {0.35f, 0.05f}, {0.45f, 0.4f}, {0.3f, 0.8f}, {0, 1}}, 14, true);
  for (int i = 0; i < 4; ++i) {
    // Starting at 45 degrees sets the four wings in an X when seen along the body.
    m.Push(Art_Turn(45.0f + 90.0f * i, {0, 1, 0}));
    m.Use(Art_Paint(0x20a0a0, 0.6f, 30));
    Plate(m, {{0.3f, 1.2f}, {0.3f, -0.2f}, {1.9f, 0.9f}, {1.9f, 1.4f}}, 0, 0.06f);
    m.Use(Art_Paint(0x404850, 0.6f, 30));
    Art_Cylinder(m, {1.9f, 0.6f, 0}, {1.9f, -0.4f, 0}, 0.07f, 8);
    m.Pop();
  }
  m.Use(Art_Glass(0x20ffe0, 0.6f));
  Art_Sphere(m, {0, -0.9f, -0.25f}, {0.25f, 0.5f, 0.22f}, 12, 8);
  m.Use(Art_Glow(0x40ffd0));
  Art_Cylinder(m, {0, 1.6f, 0}, {0, 1.65f, 0}, 0.33f, 14);
}

void Squid(Art_Mesh &m) {
  m.Use(Art_Paint(0xe06030, 0.7f, 40));
  // The doubled start gives a flat rear end of radius 0.7; the flattened sphere added next rounds
  // it off.
  Art_Lathe(m, {0, 0.4f, 0}, {0, -2.0f, 0}, {{0, 0}, {0.7f, 0}, {0.75f, 0.3f}, {0.55f, 0.7f}, {0.2f, 0.95f}, {0, 1}},
            16, true);
  Art_Sphere(m, {0, 0.4f, 0}, {0.7f, 0.35f, 0.7f}, 14, 8);
  m.Use(Art_Paint(0xb04020, 0.6f, 30));
  for (int i = 0; i < 6; ++i) {
    float a = 2 * kPi * i / 6;
    glm::vec3 root(std::cos(a) * 0.45f, 0.6f, std::sin(a) * 0.45f);
    glm::vec3 mid = root + glm::vec3(std::cos(a) * 0.35f, 0.9f, std::sin(a) * 0.35f);
    Art_Cone(m, root, mid, 0.16f, 0.1f, 6);
    // Overlaps the upper piece by 0.03, as the joint has one radius on both sides. The tip heads
    // 0.6 radians round from the root's angle, which gives the arms a common twist.
    Art_Cone(m, mid - glm::normalize(mid - root) * 0.03f,
             mid + glm::vec3(std::cos(a + 0.6f) * 0.3f, 0.9f, std::sin(a + 0.6f) * 0.3f), 0.1f, 0, 6);
  }
  m.Use(Art_Glow(0x40ff40));
  Mirror_Pair(m, [&] { Art_Sphere(m, {0.45f, 0.0f, -0.4f}, glm::vec3(0.16f), 8, 6); });
}

void Eye(Art_Mesh &m) {
  m.Use(Art_Paint(0xf0f0e8, 0.9f, 60));
  Art_Sphere(m, {0, 0, 0}, glm::vec3(1.2f), 20, 14);
  m.Use(Art_Glow(0x2080ff, 0.9f));
  // Starts inside the ball of radius 1.2 and ends at z -1.22, just in front of it, so the iris
  // follows the curve as a thin raised disc. The pupil reaches further still, to -1.26.
  Art_Lathe(m, {0, 0, -0.9f}, {0, 0, -1.22f}, {{0, 0}, {0.65f, 0}, {0.55f, 0.6f}, {0.0f, 1}}, 20, true);
  m.Use(Art_Paint(0x000000, 1.0f, 80));
  Art_Sphere(m, {0, 0, -1.18f}, {0.25f, 0.25f, 0.08f}, 12, 6);
  m.Use(Art_Paint(0x808890, 0.8f, 40));
  // The ring's inner edge is at 1.6 - 0.12 = 1.48, clear of the ball, so it floats round it.
  Art_Torus(m, {0, 0, 0}, {0, 1, 0}, 1.6f, 0.12f, 28, 8);
  for (int i = 0; i < 4; ++i) {
    float a = kPi / 2 * i + kPi / 4;
    Art_Cone(m, {std::cos(a) * 1.6f, 0, std::sin(a) * 1.6f}, {std::cos(a) * 2.1f, 0, std::sin(a) * 2.1f}, 0.15f, 0, 8);
  }
}

void Crab(Art_Mesh &m) {
  m.Use(Art_Paint(0xd02818, 0.8f, 50));
  Art_Sphere(m, {0, 0.2f, 0}, {1.5f, 1.0f, 0.45f}, 18, 10);
  Mirror_Pair(m, [&] {
    // Set again inside the part, because the legs leave a darker red current and the mirrored claw
    // would take it.
    m.Use(Art_Paint(0xd02818, 0.8f, 50));
    Art_Cylinder(m, {0.9f, -0.5f, 0}, {1.4f, -1.3f, -0.1f}, 0.15f, 8);
    Art_Sphere(m, {1.45f, -1.65f, -0.1f}, {0.45f, 0.55f, 0.25f}, 12, 8);
    Art_Cone(m, {1.3f, -2.0f, -0.1f}, {1.1f, -2.5f, -0.1f}, 0.15f, 0, 6);
    Art_Cone(m, {1.6f, -2.0f, -0.1f}, {1.5f, -2.45f, -0.1f}, 0.12f, 0, 6);
    m.Use(Art_Paint(0x701810, 0.6f, 30));
    for (int i = 0; i < 3; ++i) {
      float y = -0.1f + i * 0.45f;
      // The leg's two pieces share the knee at (2.0, y + 0.3, 0.35); the second bends away from
      // the camera.
      Art_Cylinder(m, {1.2f, y, 0.1f}, {2.0f, y + 0.3f, 0.35f}, 0.07f, 6);
      Art_Cylinder(m, {2.0f, y + 0.3f, 0.35f}, {2.3f, y + 0.6f, 0.8f}, 0.05f, 6);
    }
  });
  m.Use(Art_Glow(0xffff40));
  Mirror_Pair(m, [&] { Art_Cylinder(m, {0.3f, -0.7f, -0.2f}, {0.35f, -0.9f, -0.55f}, 0.08f, 6); });
}

void Hornet(Art_Mesh &m) {
  const Art_Material yellow = Art_Paint(0xffc010, 0.8f, 40), black = Art_Paint(0x181818, 0.6f, 30);
  m.Use(black);
  Art_Sphere(m, {0, -0.6f, 0}, {0.55f, 0.7f, 0.5f}, 14, 8);
  Art_Sphere(m, {0, -1.45f, 0}, {0.4f, 0.35f, 0.35f}, 12, 8);
  for (int i = 0; i < 5; ++i) {
    m.Use(i % 2 ? black : yellow);
    // Radii run 0.52, 0.64, 0.64, 0.52, 0.40, fattest between the second and third bands.
    float y0 = 0.1f + i * 0.35f, r = 0.7f - std::fabs(i - 1.5f) * 0.12f;
    // Each band reaches a little into the next: flush bands would share the edges of their caps.
    Art_Cylinder(m, {0, y0, 0}, {0, y0 + (i < 4 ? 0.37f : 0.35f), 0}, r, 14);
  }
  m.Use(black);
  Art_Cone(m, {0, 1.85f, 0}, {0, 2.4f, 0}, 0.3f, 0, 10);
  m.Use(Art_Glass(0xc0e0ff, 0.4f));
  Mirror_Pair(m, [&] {
    Plate(m, {{0.3f, -0.6f}, {1.9f, -0.2f}, {2.1f, 0.3f}, {0.4f, 0.0f}}, -0.45f, 0.03f);
    // This plate lies at z -0.415 to -0.385 and the one before it at -0.465 to -0.435, so the
    // wings overlap in view without touching.
    Plate(m, {{0.3f, -0.3f}, {1.4f, 0.4f}, {1.3f, 0.7f}, {0.35f, 0.2f}}, -0.4f, 0.03f);
  });
  m.Use(Art_Glow(0xff2020));
  Mirror_Pair(m, [&] { Art_Sphere(m, {0.25f, -1.65f, -0.2f}, glm::vec3(0.13f), 8, 6); });
}

void Dart(Art_Mesh &m) {
  Outline arrow = Symmetric({{0.0f, -2.0f}, {1.6f, 1.2f}, {0.9f, 1.0f}, {0.45f, 1.8f}, {0.0f, 1.2f}});
  m.Use(Art_Paint(0x80ff20, 0.7f, 40));
  Art_Extrude(m, {arrow}, -0.2f, 0.2f, 0);
  m.Use(Art_Paint(0x203010, 0.5f, 20));
  Outline inner;
  // Shrunk and moved 0.1 towards the nose: the tip at y -2.0 becomes -1.3. Being 0.1 thicker on
  // each side, it shows on both faces of the arrow.
  for (glm::vec2 p : arrow) inner.push_back(p * 0.6f + glm::vec2(0, -0.1f));
  Art_Extrude(m, {inner}, -0.3f, 0.3f, 0);
  m.Use(Art_Glow(0xc0ff40));
  Art_Sphere(m, {0, -0.3f, -0.3f}, {0.2f, 0.45f, 0.15f}, 10, 6);
}

// Picks the builder for the number in the model's name. Numbers without a case, 14 among them,
// fall through to Dart.
void Alien(Art_Mesh &m, int model) {
  switch (model) {
  case 0:
    Saucer(m);
    break;
  case 1:
    Spinner(m);
    break;
  case 2:
    Flamer(m);
    break;
  case 3:
    Star_Drone(m);
    break;
  case 4:
    Boss(m);
    break;
  case 5:
    Black_Mamba(m);
    break;
  case 6:
    Manta(m);
    break;
  case 7:
    Beetle(m);
    break;
  case 8:
    Jellyfish(m);
    break;
  case 9:
    Interceptor(m);
    break;
  case 10:
    Squid(m);
    break;
  case 11:
    Eye(m);
    break;
  case 12:
    Crab(m);
    break;
  case 13:
    Hornet(m);
    break;
  default:
    Dart(m);
    break;
  }
}

// ---------------------------------------------------------------- weapons and rocks
void Missile(Art_Mesh &m) {
  m.Use(Art_Paint(0xe8e8e8, 0.8f, 40));
  // The nose is at +y. The tail is flat, since the first two profile points both lie at 0 along
  // the axis.
  Art_Lathe(m, {0, -2.0f, 0}, {0, 2.0f, 0},
            {{0, 0}, {0.18f, 0}, {0.25f, 0.04f}, {0.25f, 0.75f}, {0.2f, 0.88f}, {0.08f, 0.97f}, {0, 1}}, 14, true);
  m.Use(Art_Paint(0xe02020, 0.6f, 30));
  // At y 1.2 the body has already narrowed to about 0.23, so the band stands clear of it.
  Art_Cylinder(m, {0, 1.2f, 0}, {0, 1.45f, 0}, 0.255f, 14);
  for (int i = 0; i < 4; ++i) {
    m.Push(Art_Turn(45.0f + 90.0f * i, {0, 1, 0}));
    // The inner edge at x 0.2 lies within the body, so the fins have no gap at the root.
    Plate(m, {{0.2f, -1.9f}, {0.2f, -1.2f}, {0.7f, -1.75f}, {0.7f, -2.0f}}, 0, 0.04f);
    m.Pop();
  }
  m.Use(Art_Glow(0xffa030));
  Art_Cylinder(m, {0, -2.05f, 0}, {0, -1.98f, 0}, 0.15f, 12);
}

void Bomb(Art_Mesh &m) {
  m.Use(Art_Paint(0x303838, 0.8f, 50));
  Art_Sphere(m, {0, 0.1f, 0}, {0.35f, 0.5f, 0.35f}, 14, 10);
  m.Use(Art_Paint(0xffa020, 0.5f, 30));
  // Just wider than the sphere's 0.35, so the stripe isn't swallowed by it.
  Art_Cylinder(m, {0, 0.15f, 0}, {0, 0.25f, 0}, 0.355f, 14);
  for (int i = 0; i < 4; ++i) {
    m.Push(Art_Turn(90.0f * i, {0, 1, 0}));
    Plate(m, {{0.05f, -0.55f}, {0.05f, -0.2f}, {0.3f, -0.5f}, {0.3f, -0.6f}}, 0, 0.03f);
    m.Pop();
  }
  m.Use(Art_Glow(0xff3020));
  Art_Sphere(m, {0, 0.6f, 0}, glm::vec3(0.07f), 8, 5);
}

void Mine(Art_Mesh &m) {
  m.Use(Art_Paint(0x485058, 0.8f, 50));
  Art_Sphere(m, {0, 0, 0}, glm::vec3(0.8f), 16, 10);
  m.Use(Art_Paint(0x909aa0, 0.9f, 60));
  const glm::vec3 dirs[14] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},   {0, -1, 0}, {0, 0, 1},   {0, 0, -1},  {1, 1, 1},
                              {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
  for (glm::vec3 d : dirs) {
    // The corner directions are 1.73 long; without this their spikes would start and end that much
    // further out than the six along the axes. Each spike starts at 0.7, inside the ball of 0.8.
    d = glm::normalize(d);
    Art_Cone(m, d * 0.7f, d * 1.25f, 0.16f, 0.02f, 8);
  }
  m.Use(Art_Glow(0xff2010));
  Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 0.8f, 0.06f, 24, 6);
}

// The number indexes both arrays and must be 0 to 5, which the caller ensures with a remainder. It
// also sets the seed, 239 for model 3, so each rock gets its own.
void Asteroid(Art_Mesh &m, int model) {
  static const std::uint32_t colours[6] = {0x8a8078, 0x7a6048, 0x4a4848, 0x90a8b8, 0xa08860, 0x6a7060};
  const float roughness[6] = {0.25f, 0.35f, 0.2f, 0.3f, 0.4f, 0.28f};
  m.Use(Art_Paint(colours[model], 0.15f, 8));
  Art_Rock(m, {0, 0, 0}, 1.0f, roughness[model], 3, 200 + model * 13);
}

// The planets lie far below the play layer, some two hundred pixels across at most: round that size, a
// facet is under a pixel off the true curve and the lit side keeps its gradient.
constexpr int kPlanet_Segments = 32;

// A sphere whose latitude bands take turns of two materials: ice caps, cloud belts.
void Banded_Sphere(Art_Mesh &m, float radius, const std::vector<std::pair<float, int>> &bands) {
  // bands: (upper edge in 0..1 from the south pole, material index), in order.
  const int segments = kPlanet_Segments, rings_per_unit = kPlanet_Segments / 2;
  // Each band is an open tube, and only together do they make a closed ball. The list must
  // therefore rise without gaps from above 0 to exactly 1.
  float start = 0;
  for (const auto &[end, material] : bands) {
    // This is the overload that takes an index, so bands can return to a material without adding
    // it again.
    m.Use(material);
    // Rings in proportion to the band's height but at least two: 0.16 to 0.4 gives 3, while 0.4 to
    // 0.5 would give 1 and is raised to 2.
    const int rings = std::max(2, static_cast<int>((end - start) * rings_per_unit));
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= rings; ++i) {
      // Band edges and poles computed once and exactly, so neighbouring bands share their corners.
      const float t = i == 0 ? start : i == rings ? end : start + (end - start) * static_cast<float>(i) / rings;
      // t measures the angle from the south pole, and the profile wants height along the axis,
      // hence the cosine: t 0.25 is radius 0.707 and height 0.146. At the poles the radius is set
      // to 0 outright, as the sine of a rounded pi isn't exactly 0 and would leave a tiny hole.
      const float a = kPi * t;
      const bool pole = t <= 0.0f || t >= 1.0f;
      profile.push_back({pole ? 0.0f : std::sin(a) * radius, pole ? t : 0.5f - 0.5f * std::cos(a)});
    }
    Art_Lathe(m, {0, -radius, 0}, {0, radius, 0}, profile, segments, true);
    // Carries over the very same float, so the next band's first ring matches this one's last.
    start = end;
  }
}

void Planet(Art_Mesh &m, int model) {
  switch (model) {
  case 0:
  case 1: { // gas giants in the haze bands, the second one ringed
    Art_Material surface = Art_Paint(model == 0 ? 0xffb070 : 0xf0e0b0, 0.25f, 12);
    surface.texture = "Textures\\haze_0.bmp";
    m.Use(surface);
    Art_Sphere(m, {0, 0, 0}, glm::vec3(25.0f), kPlanet_Segments, kPlanet_Segments / 2);
    if (model == 1) { // rings, tilted towards the camera
      m.Use(Art_Glass(0xe0d0b0, 0.55f));
      // The squash acts first, in the ring's own plane, and the tilt after it. The other way round
      // the ring would be skewed rather than tilted.
      m.Push(Art_Turn(-25, {1, 0, 0}) * Art_Scale({1, 1, 0.04f}));
      // Covers radii 31 to 49, clear of the 25-unit planet, and after the squash is only 0.36
      // thick to each side.
      Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 40.0f, 9.0f, kPlanet_Segments, 8);
      m.Pop();
    }
    break;
  }
  case 2: { // ice world with polar caps
    // The materials are added first and their indices kept, so the six bands share three of them.
    const int cap = m.Use(Art_Paint(0xffffff, 0.6f, 40));
    const int sea = m.Use(Art_Paint(0x80c8f0, 0.5f, 30));
    const int ice = m.Use(Art_Paint(0xc8e8ff, 0.6f, 40));
    Banded_Sphere(m, 25, {{0.16f, cap}, {0.4f, sea}, {0.5f, ice}, {0.62f, sea}, {0.84f, ice}, {1.0f, cap}});
    m.Use(Art_Glass(0xffffff, 0.2f));
    // A clear shell 1.2 units above the surface, drawn in the translucent pass.
    Art_Sphere(m, {0, 0, 0}, glm::vec3(26.2f), kPlanet_Segments, kPlanet_Segments / 2);
    break;
  }
  case 3: { // molten world: dark crust cracked by glowing seams
    Art_Material crust = Art_Paint(0x602010, 0.2f, 10);
    crust.texture = "Textures\\alien_0.bmp";
    // Replaces the paint's emissive so the crust glows by itself. The texture multiplies this
    // light too, so its pattern makes the seams.
    crust.emissive = {0.6f, 0.18f, 0.02f};
    m.Use(crust);
    Art_Sphere(m, {0, 0, 0}, glm::vec3(25.0f), kPlanet_Segments, kPlanet_Segments / 2);
    break;
  }
  case 4: { // ocean world under a blue atmosphere
    const int ocean = m.Use(Art_Paint(0x2050d0, 0.7f, 50));
    const int land = m.Use(Art_Paint(0x40a050, 0.3f, 12));
    const int cloud = m.Use(Art_Paint(0xf0f4ff, 0.3f, 12));
    Banded_Sphere(m, 25,
                  {{0.08f, cloud},
                   {0.25f, ocean},
                   {0.33f, land},
                   {0.47f, ocean},
                   {0.53f, cloud},
                   {0.66f, ocean},
                   {0.74f, land},
                   {0.92f, ocean},
                   {1.0f, cloud}});
    m.Use(Art_Glass(0x80c0ff, 0.25f));
    Art_Sphere(m, {0, 0, 0}, glm::vec3(26.2f), kPlanet_Segments, kPlanet_Segments / 2);
    break;
  }
  default: // a cratered moon
    m.Use(Art_Paint(0x989898, 0.1f, 6));
    // The asteroids' builder with a roughness of 0.05 instead of 0.2 to 0.4, so the ball stays
    // nearly round.
    Art_Rock(m, {0, 0, 0}, 25.0f, 0.05f, 3, 777);
    break;
  }
}

} // namespace

// There are three results. False means the name belongs here but building failed, with `error`
// set; true with `known` set means the model is in the mesh; true with `known` cleared means the
// name isn't one of these and nothing was added. Callers must look at `known` before taking true
// as success.
bool Art_Build_Craft(const std::string &name, Art_Mesh &m, std::string &error, bool &known) {
  known = true;
  for (const Crate_Design &d : kCrates)
    if (name == d.name) return Crate(m, d, error);
  // rfind from position 0 finds the text only at the very start, so this is a prefix test; the
  // substr below skips its 12 characters.
  if (name.rfind("LETTER_MESH_", 0) == 0) {
    static const std::map<std::string, std::uint32_t> symbols = {
        {"QUESTION_MARK", '?'}, {"PERCENT", '*'}, // the text module draws '*' with this model
        {"SLASH", '/'},         {"HYPHEN", '-'},      {"EXCLAMATION", '!'}, {"FULLSTOP", '.'},
        {"COMMA", ','},         {"APOSTROPHE", '\''}, {"UNDER_SCORE", '_'}};
    std::string key = name.substr(12);
    std::uint32_t codepoint = 0;
    // A single character stands for itself, as in LETTER_MESH_A; longer names are looked up in the
    // table. Anything else, an empty remainder included, leaves the code at 0 and is reported.
    if (key.size() == 1)
      codepoint = static_cast<unsigned char>(key[0]);
    else if (auto it = symbols.find(key); it != symbols.end())
      codepoint = it->second;
    if (codepoint == 0) {
      error = "no character for " + name;
      return false;
    }
    return Letter(m, codepoint, error);
  }
  if (name.rfind("ALIEN_MESH_", 0) == 0) {
    // The rest of the name must start with a number, since stoi throws otherwise.
    Alien(m, std::stoi(name.substr(11)));
    return true;
  }
  if (name.rfind("ASTEROID_MESH_", 0) == 0) {
    // Wraps round the six designs, so number 7 builds model 1; planets do the same.
    Asteroid(m, std::stoi(name.substr(14)) % 6);
    return true;
  }
  if (name.rfind("PLANET_MESH_", 0) == 0) {
    Planet(m, std::stoi(name.substr(12)) % 6);
    return true;
  }
  if (name == "PLAYER_MESH_0")
    Player_Ship_0(m);
  else if (name == "PLAYER_MESH_1")
    Player_Ship_1(m);
  else if (name == "MISSILE_MESH_0")
    Missile(m);
  else if (name == "BOMB_MESH_0")
    Bomb(m);
  else if (name == "MINE_MESH_0")
    Mine(m);
  else if (name == "MANTA_SHADOW_MESH") {
    m.Use(Art_Paint(0x000000));
    // A plain five-cornered outline of the ship with shared corners, for its silhouette; the
    // detailed model's many overlapping parts aren't needed for that.
    Art_Welded_Prism(m, {{0.0f, 1.0f}, {-1.1f, -0.95f}, {-0.3f, -1.38f}, {0.3f, -1.38f}, {1.1f, -0.95f}}, -0.12f,
                     0.12f);
  } else if (name == "MISSILE_MESH_SHADOW") {
    m.Use(Art_Paint(0x000000));
    Art_Welded_Prism(m, {{0, 2}, {-0.25f, 1.4f}, {-0.7f, -2}, {0.7f, -2}, {0.25f, 1.4f}}, -0.25f, 0.25f);
  } else
    known = false;
  return true;
}
