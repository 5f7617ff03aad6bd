/*
 * Fills a list of stars from the settings and then, frame by frame, steers its length towards the
 * number the current zone asks for. Random_Star gives a star its look and place, both for a new
 * node and for one that has fallen behind the view and is used again. Frame_Move twinkles the
 * stars by stepping size and grey towards targets on two separate clocks, then hands them to Draw.
 * Growth is at most one star a frame, and a surplus leaves from the head of the list.
 */
#include "effects/stars.h"

#include "effects/effect_random.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/settings.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

Stars D3DStars;

namespace {

constexpr int kSpace_Images = 18;
constexpr float kSize_Unit = 22.0f;
// In the overhead view the field is laid flat and drawn this far up the scroll.
constexpr float kOverhead_Lift = 3713.0f;
// A star made anew below the view is placed this far ahead of the scroll, plus a random spread.
constexpr float kRegrow_Ahead = 6002.0f;
constexpr float kRegrow_Spread = 3001.0f;
constexpr float kFade_Speed = 2.0f;

// A range of 230 gives 1.5 to 3.79 times the unit, so 33 to about 83.4; the floor of 1 keeps a
// zero range from dividing by zero.
float Size_Draw(int range) {
  return (static_cast<float>(std::rand() % std::max(range, 1)) * 0.01f + 1.5f) * kSize_Unit;
}

// The point kinds after the first 18 values of a draw of 0..100, which pick the space images.
int Point_Kind(int r) {
  // Expects 18..100: 28 of those values give kind 0 and 50 give kind 5, while 97 gives kRare[2],
  // kind 3. Past 100 the index would run off the table.
  if (r <= 44 || r == 100) return 0;
  if (r <= 94) return 5;
  constexpr int kRare[] = {1, 2, 3, 4, 6}; // 95..99
  return kRare[r - 95];
}

} // namespace

int Stars::One_Time_Init() {
  TRACE_METHOD("Stars::One_Time_Init");
  return 1;
}

int Stars::Cleanup() {
  TRACE_METHOD("Stars::Cleanup");
  return Dequeue_All_Stars();
}

Star *Stars::Enqueue_Star(const Star &star) {
  Star *node = list.Append(star);
  if (!node && !malloc_said_) {
    malloc_said_ = true;
    D3DError_Log.Log_Printf("Stars::Enqueue_Star():R3AVuzi.Malloc FAILED - no more stars this run");
  }
  return node;
}

int Stars::Dequeue_Star(Star *star) {
  if (!star) return Fail("Stars::Dequeue_Star NULL star");
  list.Remove(star);
  return 1;
}

int Stars::Dequeue_All_Stars() {
  list.Clear();
  kind_1_count = 0;
  return 1;
}

int Stars::Enqueue_All_Stars() {
  TRACE_METHOD("Stars::Enqueue_All_Stars");
  kind_1_count = 0;
  // The count comes from the settings file: never more than the field can hold.
  const std::uint32_t n = std::min<std::uint32_t>(D3DSettings.record.extra_stars, STARS_MAX);
  for (std::uint32_t i = 0; i < n; ++i)
    if (!Generate_Random_Star()) return Fail("Stars::Enqueue_All_Stars - Generate Random Star FAILED");
  return 1;
}

int Stars::Generate_Random_Star() {
  // A full allocator leaves the field as it is: scenery never ends the game.
  Star *star = Enqueue_Star(Star{});
  if (!star) return 1;
  if (!Random_Star(star)) return Fail("Stars::Generate_Random_Star - Random_Star FAILED");
  return 1;
}

int Stars::Random_Star(Star *star) {
  if (!star) return Fail("Stars::Random_Star NULL star");
  Star &s = *star;
  if (D3DCamera.overhead) {
    // y can stay 0 because Draw puts in a height taken from the scroll in the overhead view.
    s.position = {Effect_Spread() * STARS_SPREAD_X, 0.0f, Effect_Spread() * STARS_SPREAD_X};
  } else {
    s.position = {Effect_Spread() * STARS_SPREAD_X, D3DWarp.distance + Effect_Spread() * STARS_SPREAD_Y, STARS_DEPTH};
  }
  s.unused_vector = {0.0f, 0.0f, 0.0f};
  const float grey = static_cast<float>(std::rand() % 71) * 0.01f + 0.05f;
  s.colour = {0.0f, 0.0f, 0.0f}; // fades in
  // Ten steps lead from black to the full grey. For a grey of 0.5 the step is 0.05, and later
  // targets, up to seven steps down, lie between 0.15 and 0.5.
  s.colour_step = {0.1f * grey, 0.1f * grey, 0.1f * grey};
  s.colour_target = s.base_colour = {grey, grey, grey};
  s.colour_clock = 0.0f;
  s.colour_period = static_cast<float>(std::rand() % 100) * 0.001f + 0.045f;
  s.unused_byte = 0;
  s.lifetime = std::rand() % 200 + 30;
  s.size = s.start_size = Size_Draw(s.lifetime);
  s.size_target = Size_Draw(s.lifetime);
  s.size_period = static_cast<float>(std::rand() % 100) * 0.0001f + 0.072f;
  s.size_clock = 0.0f;

  // The bright kind-1 stars are rationed to one for every 30 stars of a fill.
  const int ration = static_cast<int>(std::min<std::uint32_t>(D3DSettings.record.extra_stars, STARS_MAX) / 30);
  // Draws again once the kind-1 ration is used up: with 300 stars the ration is 10 and the
  // eleventh such draw is thrown back. Below 30 stars it is 0. Stars made anew count too, and the
  // count restarts at the next fill or clear.
  for (;;) {
    const int r = std::rand() % 101;
    if (r < kSpace_Images) {
      s.kind = r + 7;
      s.texture = r;
      s.lifetime = std::rand() % 300 + 200;
      // Drawn again because the range has just grown; size_target keeps its draw from the smaller
      // range until the size gets there.
      s.size = Size_Draw(s.lifetime);
      break;
    }
    s.kind = Point_Kind(r);
    s.texture = TEXTURE_STAR0 + s.kind;
    if (s.kind != 1) break;
    kind_1_count += 1;
    if (kind_1_count <= ration) {
      s.lifetime = std::rand() % 500 + 100;
      break;
    }
  }
  s.random_value = std::rand() % 64;
  s.flash = std::rand() % 10 == 0 ? 1 : 0;
  return 1;
}

void Stars::Draw(const Star &s) const {
  const bool overhead = D3DCamera.overhead != 0;
  const float y = overhead ? D3DWarp.distance + kOverhead_Lift : s.position.y;
  const float c = s.colour.x;
  for (int i = 0; i < (s.flash ? 2 : 1); ++i)
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = {s.position.x, y, s.position.z},
                              .scale = {s.size, s.size, s.size},
                              .colour = {c, c, c},
                              .texture = s.texture,
                              .blend_variant = 1,
                              .billboard = overhead});
}

int Stars::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Stars::Frame_Move");
  const float dt = D3DGlobals.paused ? 0.0f : frame_time;
  int zone_stars = 0; // stays 0 when the level has no zones
  if (!D3DZones.Num_Stars(zone_stars)) zone_stars = 0;
  wanted = std::clamp(zone_stars, 0, STARS_MAX);
  if (list.count < wanted && !Generate_Random_Star()) return Fail("Stars::Frame Move - Generate_Random_Star FAILED");

  for (Star *s = list.head; s;) {
    // Read first, since the star may be removed below.
    Star *next = s->next;
    s->size_clock += dt;
    if (s->size_clock > s->size_period) {
      s->size_clock = 0.0f;
      if (std::fabs(s->size - s->size_target) <= 0.01f)
        s->size_target = Size_Draw(s->lifetime);
      else
        s->size += s->size < s->size_target ? dt : -dt;
    }
    s->colour_clock += dt;
    if (s->colour_clock > s->colour_period) {
      s->colour_clock = 0.0f;
      // The targets lie whole steps below the base grey, so the steps land on them even when a
      // step, up to 0.075, is wider than this tolerance.
      if (std::fabs(s->colour.x - s->colour_target.x) < 0.03f)
        s->colour_target.x = s->base_colour.x - static_cast<float>(std::rand() % 8) * s->colour_step.x;
      else
        s->colour.x += s->colour.x < s->colour_target.x ? s->colour_step.x : -s->colour_step.x;
      s->colour.y = s->colour.z = s->colour.x;
    }
    if (!D3DCamera.overhead && D3DCamera.Behind_Plane(s->position.x, s->position.y, s->position.z)) {
      if (!Random_Star(s)) return Fail("Stars::Frame Move - Random Star FAILED");
      // Replaces the height Random_Star chose, which is spread about the scroll line, so that the
      // star comes back ahead. It is not drawn until a later frame.
      s->position.y = D3DWarp.distance + kRegrow_Ahead + Effect_Spread() * kRegrow_Spread;
      s = next;
      continue;
    }
    Draw(*s);
    // Only the head fades, so the surplus goes one star at a time; a grey of 0.5 takes about a
    // quarter of a second. The zero target keeps the twinkle from lifting it again.
    if (s == list.head && list.count > wanted) {
      s->colour_target = {0.0f, 0.0f, 0.0f};
      s->colour.x -= kFade_Speed * dt;
      s->colour.y = s->colour.z = s->colour.x;
      if (s->colour.x <= 0.0f && !Dequeue_Star(s)) return Fail("Stars::Frame Move - Dequeue_Star FAILED");
    }
    s = next;
  }
  return 1;
}
