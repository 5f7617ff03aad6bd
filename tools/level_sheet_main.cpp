// zorun_level_sheet LEVELS_DIR GAME_DIR OUTPUT.png [REPORT.txt]: flies the camera up every level and writes
// a review sheet of ten views per level (one every tenth of its length), drawn by the game's own renderer
// off screen from the play camera's height, with the zone's sun and sky. Beside the pictures it measures
// what a player would see: how much of the play area the structures cover, the longest stretch without
// any, how many different structure models a level uses, how bright the picture is, and how many aliens
// and guns come per minute of play.
#include "graphics/asset_names.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "platform/gpu.h"
#include "platform/maths.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "tools/art_common.h"
#include "tools/art_contact_sheet.h"
#include "tools/level_compiler.h"
#include "tools/level_types.h"
#include "tools/sheet_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kShots = 10, kLabel = 14, kGap = 4, kInfo_W = 250, kLevels = 51;
// The size of one view; a sheet of a single level may ask for larger views.
int kShot_W = 160, kShot_H = 120;
// The play camera rests this far in front of the ships' layer; the ships fly at depth 0.
constexpr float kEye_Depth = -27.5f;
constexpr float kField_Half_Width = 31.25f;
// Units a second the scroll moves at cruising speed: the time a level takes to fly.
constexpr float kScroll_Speed = 4.0f;
// Across the level, slices this long are checked for structures.
constexpr int kSlices = 100;

// Model numbers by their names in the mesh table.
int Model(const char *name) { return Level_Type_By_Name(name); }

bool Is_Alien(int type) { return type >= Model("ALIEN_MESH_0") && type <= Model("ALIEN_MESH_14"); }
bool Is_Rock(int type) { return type >= Model("ASTEROID_MESH_0") && type <= Model("ASTEROID_MESH_5"); }
bool Is_Cloud(int type) { return type >= Model("CLOUD_MESH_0") && type <= Model("CLOUD_MESH_2"); }
// The crates and the spare crate slots after them.
bool Is_Crate(int type) { return type >= Model("MISSILE_POWERUP") && type < Model("ALIEN_MESH_0"); }
// Structures that shoot back.
bool Is_Gun(int type) {
  static const std::set<int> guns = {
      Model("BRICK_MESH_DUAL_TURRET"), Model("FLAME_THROWER_NORTH"), Model("FLAME_THROWER_SOUTH"),
      Model("FLAME_THROWER_EAST"),     Model("FLAME_THROWER_WEST"),  Model("FLAME_THROWER_UP"),
      Model("BOMB_LAUNCHER_0"),        Model("FIREWHEEL_MESH_0"),    Model("LAUNCHER_BARREL"),
      Model("GEYSER_MESH_0"),          Model("GEYSER_MESH_1")};
  return guns.count(type) != 0;
}
bool Is_Structure(int type) {
  return !Is_Alien(type) && !Is_Rock(type) && !Is_Cloud(type) && !Is_Crate(type) && type != Model("MINE_MESH_0");
}

Gpu_Material Material_Of(const Level_Material &m) {
  Gpu_Material g{};
  g.diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
  g.ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
  g.specular = {m.specular[0], m.specular[1], m.specular[2], m.specular[3]};
  g.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3]};
  g.power = m.power;
  return g;
}

// One object as the play-field holds it when the level starts.
struct Placed {
  int type;
  Gpu_Matrix world;
  Vec3 lo, hi;
  Gpu_Material material;
  bool translucent;
};

struct Figures {
  double coverage = 0, brightness = 0, longest_empty = 0, aliens_per_minute = 0, guns_per_minute = 0;
  int models = 0, structures = 0;
};

const Level_Zone &Zone_At(const Level_Contents &level, float y) {
  const Level_Zone *zone = &level.zones.front();
  for (const Level_Zone &z : level.zones)
    if (z.distance <= y) zone = &z;
  return *zone;
}

// How strongly the sun shines, as the game sets it: in the overhead view the zone's own brightness; else
// the station's power cubes feed it, each an eighth of the way from a third of its light to all of it.
// The views are taken as the level starts, with every cube standing.
float Sun_Strength(const Level_Contents &level, const Level_Zone &zone) {
  if (level.zones.front().overhead_view) return zone.sun_brightness;
  int cubes = 0;
  for (const Level_Map_Object &o : level.objects)
    if (o.type == Model("POWER_CUBE_MESH")) ++cubes;
  return std::clamp(0.35f + 0.65f * std::min(static_cast<float>(cubes) * 0.125f, 1.0f), 0.35f, 1.0f);
}

void Set_Sun(Gpu_Device *d, const Level_Contents &level, const Level_Zone &zone) {
  const float k = Sun_Strength(level, zone);
  Vec3 from{zone.sun_position.x, zone.sun_position.y, zone.sun_position.z};
  if (Vec3_Length(from) < 1e-3f) from = {-0.25f, -0.2f, -1.0f};
  const Vec3 towards = Vec3_Normalize(Vec3{-from.x, -from.y, -from.z});
  Gpu_Light light{};
  light.type = GPU_LIGHT_DIRECTIONAL;
  light.diffuse = {zone.sun_colour_1[0] * k, zone.sun_colour_1[1] * k, zone.sun_colour_1[2] * k, 1};
  // The zone's second sun colour is the sun's specular colour, as the game sets it.
  light.specular = {zone.sun_colour_2[0] * k, zone.sun_colour_2[1] * k, zone.sun_colour_2[2] * k, 1};
  light.direction = {towards.x, towards.y, towards.z};
  d->Set_Light(0, light);
  d->Light_Enable(0, true);
  d->Light_Enable(1, false);
}

std::uint32_t Clear_Colour(const Level_Zone &zone) {
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return 0xFF000000u | byte(zone.space_colour[0]) << 16 | byte(zone.space_colour[1]) << 8 | byte(zone.space_colour[2]);
}

bool Draw_Shot(Sheet_Renderer &renderer, const Level_Contents &level, const std::vector<Placed> &placed, float y,
               std::vector<std::uint8_t> &pixels) {
  Gpu_Device *d = renderer.Device();
  const Level_Zone &zone = Zone_At(level, y);
  D3DCamera.Set_View_And_Apply(d, {0, y, kEye_Depth}, {0, y, kEye_Depth + 20.0f}, {0, 1, 0});
  d->Set_Transform(GPU_TS_PROJECTION, Mat_Perspective_Fov_LH(CAMERA_FOV, static_cast<float>(kShot_W) / kShot_H,
                                                             CAMERA_NEAR, 2000.0f));
  Set_Sun(d, level, zone);
  D3DRender.Clear_Queues();
  for (const Placed &p : placed) {
    // Anything the camera cannot see is left out, as the game's own culling would.
    const float reach = (std::max(p.hi.z, 0.0f) - kEye_Depth) * 1.1f;
    if (p.lo.y > y + reach || p.hi.y < y - reach) continue;
    D3DRender.Enqueue_Mesh({.mesh_number = p.type,
                            .mesh = D3DMesh.GetMesh(p.type),
                            .world = &p.world,
                            .position = {(p.lo.x + p.hi.x) / 2, (p.lo.y + p.hi.y) / 2, (p.lo.z + p.hi.z) / 2},
                            .box_min = &p.lo,
                            .box_max = &p.hi,
                            .transparent = p.translucent,
                            .material = &p.material,
                            .fog_start = 75,
                            .fog_end = 130});
  }
  // A stretch with nothing in view is a fair picture too.
  return renderer.Draw(Clear_Colour(zone), pixels);
}

std::vector<Placed> Place(const Level_Contents &level) {
  std::vector<Placed> placed;
  for (const Level_Map_Object &o : level.objects) {
    if (Is_Cloud(o.type) || o.type < 1 || o.type >= MESH_COUNT || !D3DMesh.GetMesh(o.type)) continue;
    Placed p;
    p.type = o.type;
    Vec3 lo, hi;
    D3DMesh.Get_Bounding_Box(o.type, &lo, &hi);
    const bool rotate = o.base_angle != 0.0f;
    Vec3 s{o.scale.x, o.scale.y, o.scale.z};
    // Aliens and rocks are sized by their own modules, about 4 and 2 units across.
    if (Is_Alien(o.type) || Is_Rock(o.type) || o.type == Model("MINE_MESH_0")) {
      const float side = std::max({hi.x - lo.x, hi.y - lo.y, 1e-3f});
      const float want = (Is_Alien(o.type) ? 4.0f : 2.0f) * std::max(o.scale.x, 0.5f);
      s = {want / side, want / side, want / side};
    }
    R3AVuzi.Build_World_Matrix(&p.world, s, rotate, {o.rotation_axis.x, o.rotation_axis.y, o.rotation_axis.z},
                               o.base_angle * 0.017453292f, {o.position.x, o.position.y, o.position.z});
    p.lo = {1e30f, 1e30f, 1e30f};
    p.hi = {-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 8; ++i) {
      const Vec3 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
      const Vec3 w = Vec3_Transform_Coord(c, p.world);
      p.lo = {std::fmin(p.lo.x, w.x), std::fmin(p.lo.y, w.y), std::fmin(p.lo.z, w.z)};
      p.hi = {std::fmax(p.hi.x, w.x), std::fmax(p.hi.y, w.y), std::fmax(p.hi.z, w.z)};
    }
    p.material = Material_Of(o.material_1);
    if (p.material.diffuse.r + p.material.diffuse.g + p.material.diffuse.b <= 0.0f)
      p.material.diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
    p.material.ambient = p.material.diffuse;
    p.translucent = p.material.diffuse.a < 1.0f;
    placed.push_back(p);
  }
  return placed;
}

// What the level file says, apart from the pictures: models, the longest empty stretch, the rates.
void Measure_File(const Level_Contents &level, const std::vector<Placed> &placed, float length, Figures &f) {
  std::set<int> models;
  int aliens = 0, guns = 0;
  for (const Level_Map_Object &o : level.objects) {
    if (Is_Structure(o.type)) models.insert(o.type), ++f.structures;
    if (Is_Alien(o.type)) ++aliens;
    if (Is_Gun(o.type)) ++guns;
  }
  f.models = static_cast<int>(models.size());
  const double minutes = length / kScroll_Speed / 60.0;
  f.aliens_per_minute = aliens / minutes;
  f.guns_per_minute = guns / minutes;
  // A slice counts as empty when no structure in the play layers (the ships' layer down to the
  // decks; planets and far scenery do not fill the field) reaches into it.
  std::vector<bool> filled(kSlices, false);
  for (const Placed &p : placed) {
    if (!Is_Structure(p.type) || p.lo.z > 40.0f) continue;
    const float wide = std::fmin(p.hi.x, kField_Half_Width) - std::fmax(p.lo.x, -kField_Half_Width);
    if (wide < 2.0f) continue;
    const int a = std::max(0, static_cast<int>(p.lo.y / length * kSlices));
    const int b = std::min(kSlices - 1, static_cast<int>(p.hi.y / length * kSlices));
    for (int i = a; i <= b; ++i) filled[static_cast<std::size_t>(i)] = true;
  }
  int run = 0, longest = 0;
  for (bool full : filled) run = full ? 0 : run + 1, longest = std::max(longest, run);
  f.longest_empty = 100.0 * longest / kSlices;
}

// Adds one view's share to the level's coverage (of the play area, pixels that differ from the sky) and
// brightness.
void Measure_Shot(const std::vector<std::uint8_t> &pixels, std::uint32_t clear, Figures &f) {
  const std::uint8_t cr = (clear >> 16) & 255, cg = (clear >> 8) & 255, cb = clear & 255;
  // The play area: the columns over the field's width at the ships' layer.
  const int half = static_cast<int>(kField_Half_Width / (-kEye_Depth * kShot_W / kShot_H) * kShot_W / 2);
  long covered = 0, area = 0;
  double light = 0;
  for (int py = 0; py < kShot_H; ++py)
    for (int px = 0; px < kShot_W; ++px) {
      const std::uint8_t *p = &pixels[(static_cast<std::size_t>(py) * kShot_W + px) * 4];
      const Art_Colour c = Sheet_Pixel(p);
      light += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
      if (std::abs(px - kShot_W / 2) < half) {
        ++area;
        const int diff = std::abs(p[2] - cr) + std::abs(p[1] - cg) + std::abs(p[0] - cb);
        if (diff > 6) ++covered;
      }
    }
  f.coverage += 100.0 * covered / std::max(area, 1L) / kShots;
  f.brightness += 100.0 * light / (kShot_W * kShot_H) / kShots;
}

// The level's name and figures in the column left of its views.
void Label_Level(Art_Image &sheet, int n, const Level_Contents &level, const Figures &f, int y0) {
  char line[256];
  std::snprintf(line, sizeof line, "LEVEL %d  %s", n, level.zones.front().description);
  Art_Draw_Label(sheet, kGap, y0 + kLabel, std::string(line).substr(0, 40));
  std::snprintf(line, sizeof line, "COVER %.0f  EMPTY %.0f  MODELS %d", f.coverage, f.longest_empty, f.models);
  Art_Draw_Label(sheet, kGap, y0 + kLabel + 18, line);
  std::snprintf(line, sizeof line, "BRIGHT %.0f  ALIENS %.1f  GUNS %.1f", f.brightness, f.aliens_per_minute,
                f.guns_per_minute);
  Art_Draw_Label(sheet, kGap, y0 + kLabel + 36, line);
}

// Flies one level: its row of views on the sheet, its figures measured. False, with the reason on stderr,
// when it cannot be read or drawn.
bool Sheet_Level(Sheet_Renderer &renderer, const fs::path &levels_dir, int n, int row, Art_Image &sheet, Figures &f) {
  Level_Contents level;
  std::string why;
  if (!Level_Compile_File(levels_dir.string(), n, level, why)) {
    std::fprintf(stderr, "zorun_level_sheet: %s\n", why.c_str());
    return false;
  }
  float length = 1.0f;
  for (const Level_Map_Object &o : level.objects)
    if (o.type == Model("STATS_POWERUP")) length = std::max(length, o.position.y);
  const std::vector<Placed> placed = Place(level);
  Measure_File(level, placed, length, f);
  const int y0 = kGap + row * (kShot_H + kLabel + kGap);
  std::vector<std::uint8_t> pixels;
  for (int s = 0; s < kShots; ++s) {
    const float y = length * (s + 0.5f) / kShots;
    if (!Draw_Shot(renderer, level, placed, y, pixels)) {
      std::fprintf(stderr, "zorun_level_sheet: level %d could not be drawn: %s\n", n, D3DError_Log.first_error);
      return false;
    }
    const int x0 = kGap + kInfo_W + s * (kShot_W + kGap);
    Sheet_Paste(sheet, pixels, kShot_W, kShot_H, x0, y0 + kLabel);
    Measure_Shot(pixels, Clear_Colour(Zone_At(level, y)), f);
    if (row == 0) Art_Draw_Label(sheet, x0, y0 + 2, std::to_string(s * 10 + 5) + " %");
  }
  Label_Level(sheet, n, level, f, y0);
  return true;
}

int Run(const fs::path &levels_dir, const fs::path &game_dir, const fs::path &output, const fs::path &report,
        int only) {
  Sheet_Renderer renderer("zorun_level_sheet");
  if (!renderer.Open(game_dir, kShot_W, kShot_H)) return 1;
  const int first = only >= 0 ? only : 0, last = only >= 0 ? only : kLevels - 1;
  const int count = last - first + 1;
  Art_Image sheet(kGap + kInfo_W + kShots * (kShot_W + kGap), kGap + count * (kShot_H + kLabel + kGap));
  for (Art_Colour &c : sheet.pixels)
    c = {0.08f, 0.08f, 0.1f, 1};
  char line[256];
  std::string table = "level  cover%  empty%  models  bright  aliens/min  guns/min  structures\n";
  Figures sum;
  for (int n = first; n <= last; ++n) {
    Figures f;
    if (!Sheet_Level(renderer, levels_dir, n, n - first, sheet, f)) return 1;
    std::snprintf(line, sizeof line, "%5d  %6.1f  %6.1f  %6d  %6.1f  %10.1f  %8.1f  %10d\n", n, f.coverage,
                  f.longest_empty, f.models, f.brightness, f.aliens_per_minute, f.guns_per_minute, f.structures);
    table += line;
    sum.coverage += f.coverage / count;
    sum.longest_empty = std::max(sum.longest_empty, f.longest_empty);
    sum.models += f.models;
    sum.brightness += f.brightness / count;
    sum.aliens_per_minute += f.aliens_per_minute / count;
    sum.guns_per_minute += f.guns_per_minute / count;
  }
  std::snprintf(line, sizeof line, "  all  %6.1f  %6.1f  %6.1f  %6.1f  %10.1f  %8.1f   (mean; empty%%: worst)\n",
                sum.coverage, sum.longest_empty, sum.models / static_cast<double>(count), sum.brightness,
                sum.aliens_per_minute, sum.guns_per_minute);
  table += line;
  if (!Art_Write_PNG(output.string(), sheet)) {
    std::fprintf(stderr, "zorun_level_sheet: cannot write %s\n", output.c_str());
    return 1;
  }
  renderer.Close();
  std::fputs(table.c_str(), stdout);
  if (!report.empty()) {
    if (FILE *file = std::fopen(report.c_str(), "w")) {
      std::fputs(table.c_str(), file);
      std::fclose(file);
    }
  }
  std::printf("zorun_level_sheet: the levels are drawn into %s\n", output.c_str());
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: zorun_level_sheet LEVELS_DIR GAME_DIR OUTPUT.png [REPORT.txt [LEVEL]]\n"
                         "       with LEVEL, only that level, in views of 640 x 480\n");
    return 2;
  }
  int only = -1;
  if (argc == 6) {
    only = std::atoi(argv[5]);
    if (only < 0 || only >= kLevels) {
      std::fprintf(stderr, "zorun_level_sheet: no level %s\n", argv[5]);
      return 2;
    }
    kShot_W = 640;
    kShot_H = 480;
  }
  return Run(fs::absolute(argv[1]), fs::absolute(argv[2]), fs::absolute(argv[3]),
             argc >= 5 ? fs::absolute(argv[4]) : fs::path(), only);
}
