// What an alien looks like: its boxes, the tail ring and trail it leaves, its colour greying with its
// energy, its head and tail sprites and the mesh of each drawn segment.
#include "graphics/colour_map.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "world/aliens/aliens.h"
#include "world/aliens/aliens_internal.h"

#include <cmath>

namespace {

// Must stay the square of kTail_Gap (0.4 * 0.4), because Tighten_Tail compares squared lengths and
// normalises only when a point has to move.
constexpr float kTail_Gap_Squared = 0.16f;
constexpr float kTail_Gap = 0.4f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

constexpr float kMamba_Peel_Roll = 1.2217305f; // 70 degrees
constexpr float kMamba_Bank = 0.5235988f;      // 30 degrees
constexpr float kMamba_Near = 7.0f;            // across from its ship within which it weaves
constexpr float kMamba_Weave_Rate = 7.5f;
constexpr float kMamba_Level_Rate = 10.0f;

// Moves by at most step and lands exactly on the target instead of swinging past it: 0.5 towards 0
// in steps of 0.2 gives 0.3, 0.1 and then 0. The step must not be negative.
float Toward(float value, float target, float step) {
  if (value < target) return value + step > target ? target : value + step;
  return value - step < target ? target : value - step;
}

// The Black Mamba rolls away as it peels off, banks into its sideways drift while it closes across the
// field, and weaves from side to side once it is alongside its ship.
void Mamba_Attitude(Alien_Record &a, float dt) {
  // A Mamba placed in a level has no spin of its own; it banks at the raider's rate.
  const float rate = a.spin[0] != 0.0f ? std::fabs(a.spin[0]) : 1.0f;
  const bool retreating = a.behaviour == ALIEN_RETREAT;
  // At 2 radians a second the full roll takes about 0.6 seconds from level. Nothing in this
  // function takes the roll back again.
  if (retreating) a.roll = std::fmin(a.roll + 2.0f * dt, kMamba_Peel_Roll);
  // An unset or out-of-range target falls back to player 0, which keeps the index inside the
  // player array.
  const int target = a.target_player >= 0 && a.target_player < PLAYER_COUNT ? a.target_player : 0;
  const float across = std::fabs(D3DPlayer.players[target].position.x - a.position.x);
  if (retreating) {
    // The drawn angle is roll plus bank, so the bank is levelled quickly to leave the peel-off
    // roll alone.
    a.bank = Toward(a.bank, 0.0f, kMamba_Level_Rate * dt);
  } else if (across > kMamba_Near) {
    a.bank = Toward(a.bank, a.direction.x > 0.0f ? -kMamba_Bank : a.direction.x < 0.0f ? kMamba_Bank : 0.0f,
                    rate * dt);
  } else {
    // One full swing takes about 0.84 seconds. The bank follows the sine at a limited rate: at a
    // rate of 1 it can change by about 0.42 in half a swing, while the extremes lie 1.05 apart, so
    // the weave stays shallower than the limit. The phase stands still outside this branch and
    // resumes from there.
    a.weave_phase += dt * kMamba_Weave_Rate;
    a.bank = Toward(a.bank, kMamba_Bank * std::sin(a.weave_phase), rate * dt);
  }
  if (a.bank > kMamba_Bank) a.bank = kMamba_Bank;
  if (a.bank < -kMamba_Bank) a.bank = -kMamba_Bank;
}

} // namespace

// Scales and shifts the mesh box without turning it, so the box does not follow the spin. It has
// to be rebuilt after position or scale changes, because drawing hands world_min and world_max on
// as they are.
int Aliens::Construct_Bounding_Box(Alien_Record &a) {
  const float s = a.scale;
  a.world_min = Vec3{a.mesh_min.x * s + a.position.x, a.mesh_min.y * s + a.position.y, a.mesh_min.z * s + a.position.z};
  a.world_max = Vec3{a.mesh_max.x * s + a.position.x, a.mesh_max.y * s + a.position.y, a.mesh_max.z * s + a.position.z};
  return 1;
}

// Keeps the last two sampled positions in a ring. The timer restarts at zero, so one call adds at
// most one point: with an interval of 0.05, a frame of 0.12 gives one sample, and the surplus time
// is dropped.
int Aliens::Calculate_Tail_Position(Alien_Record &a, float frame_time) {
  a.tail_timer += frame_time;
  if (a.tail_timer >= a.tail_interval) {
    a.tail_cursor = (a.tail_cursor + 1) % 2;
    a.tail_ring[a.tail_cursor] = a.position;
    a.tail_timer = 0.0f;
  }
  return 1;
}

// Records the position on each call with no timer, so the spacing of the trail depends on how
// often this is called.
int Aliens::Update_Direction_Vectors(Alien_Record &a) {
  a.trail_cursor = (a.trail_cursor + 1) % ALIENS_TRAIL_LENGTH;
  a.trail[a.trail_cursor] = a.position;
  return 1;
}

// Keeps the older tail point within 0.4 of the newer one, along the line between them: a gap of
// 1.0 is cut to 0.4 and a gap of 0.3 is left alone. The length test also means a zero vector is
// never normalised.
int Aliens::Tighten_Tail(Alien_Record &a) {
  for (int i = 1; i < 2; ++i) {
    const Vec3 &ahead = a.tail_ring[Aliens_Ring_Slot(a.tail_cursor, i - 1)];
    Vec3 &point = a.tail_ring[Aliens_Ring_Slot(a.tail_cursor, i)];
    const Vec3 gap = Vec3_Subtract(point, ahead);
    if (Vec3_Dot(gap, gap) > kTail_Gap_Squared) point = Vec3_Add(ahead, Vec3_Scale(Vec3_Normalize(gap), kTail_Gap));
  }
  return 1;
}

// Queues the head sprite, then the tail sprites and segment meshes in one walk. It also moves time
// on, since the segment call advances spin and banking by frame_time, so calling it twice in a
// frame would run those at double speed.
int Aliens::Enqueue_To_Renderer(Alien_Record *alien, float frame_time) {
  if (!alien) {
    D3DError_Log.Error_Printf("Aliens::Enqueue_To_Renderer - NULL alien");
    return 0;
  }
  Alien_Record &a = *alien;
  // Guards the division below. The repair is written to the record, so it lasts beyond this call.
  if (a.max_energy <= 0.0f) a.max_energy = 1.0f;
  // A shrinking alien holds a token energy far above its maximum, and a dying one drops below zero.
  const float ratio = Clamp01(a.energy / a.max_energy);
  float r, g, b;
  if (!Colour_Map::Map_RGB(a.colour_ramp, a.colour_index, &r, &g, &b)) {
    D3DError_Log.Error_Printf("Aliens::Enqueue_To_Renderer - Map_RGB FAILED");
    return 0;
  }
  // The ratio runs from 1 at full energy to 0 at none: 30 left of 120 gives 0.25, and the colour
  // is well on its way to grey.
  Colour_Map::Adjust_Saturation(r, g, b, ratio, &a.colour[0], &a.colour[1], &a.colour[2]);
  if (a.tail_count > 0)
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = a.position,
                              .scale = {a.scale_now, a.scale_now, a.scale_now},
                              .colour = {a.colour[0], a.colour[1], a.colour[2]},
                              .texture = a.sprite_texture,
                              .blend_variant = 1,
                              .billboard = 1,
                              .zoom_depth = 1});
  // Tails and segments share the loop, so it runs to the larger count, and the tests inside end
  // each kind at its own.
  const int drawn = a.tail_count > a.segments ? a.tail_count : a.segments;
  // The shrink factors are divisors. Zero or a negative value is replaced by 1, which means no
  // shrinking.
  const float tail_shrink = a.tail_shrink > 0.0f ? a.tail_shrink : 1.0f;
  const float segment_shrink = a.segment_shrink > 0.0f ? a.segment_shrink : 1.0f;
  // Shares the ramp's 360 steps among the tails, with a guard against dividing by zero. Five tails
  // give a step of 72, and the angles used are 72, 144, 216, 288 and then 0, because 360 wraps.
  const int step = 360 / (a.tail_count > 1 ? a.tail_count : 1);
  int colour_angle = 0;
  float size = a.scale_now, segment_scale = a.scale;
  for (int i = 0; i < drawn && i < ALIENS_MAX_SEGMENTS; ++i) {
    // Shrinks before drawing, so the first tail sprite is already smaller than the head: a size of
    // 2 with a shrink of 1.25 gives 1.6, then 1.28. Sprites below 0.1 are not drawn.
    size /= tail_shrink;
    float cr = a.colour[0], cg = a.colour[1], cb = a.colour[2];
    if (a.cycling_tails) {
      colour_angle += step;
      if (colour_angle >= 360) colour_angle = 0;
      Colour_Map::Map_RGB(a.tail_ramp, colour_angle, &cr, &cg, &cb);
    }
    const Vec3 &at = a.tail_ring[Aliens_Ring_Slot(a.tail_cursor, i)];
    if (i < a.tail_count && size >= 0.1f)
      D3DRender.Enqueue_Sprite({.pass = 0,
                                .position = at,
                                .scale = {size, size, size},
                                .colour = {cr, cg, cb},
                                .texture = a.sprite_texture,
                                .blend_variant = 1,
                                .billboard = 1,
                                .zoom_depth = 1});
    segment_scale /= segment_shrink;
    if (i < a.segments && segment_scale >= 0.001f && !Enqueue_Droid_To_Renderer(a, at, segment_scale, i, frame_time)) {
      D3DError_Log.Error_Printf("Aliens::Enqueue_To_Renderer - Enqueue_Droid_To_Renderer FAILED");
      return 0;
    }
  }
  return 1;
}

int Aliens::Enqueue_Droid_To_Renderer(Alien_Record &a, const Vec3 &position, float scale, int segment,
                                      float frame_time) {
  // The segment number indexes both segment_matrix and spin_angle, so a bad one is refused before
  // anything is written.
  if (segment < 0 || segment >= ALIENS_MAX_SEGMENTS) {
    D3DError_Log.Error_Printf("Aliens::Enqueue_Droid_To_Renderer - INVALID segment %d range[0..%d]", segment,
                              ALIENS_MAX_SEGMENTS - 1);
    return 0;
  }
  // The segments behind the head shrink with it; the head itself is drawn at the scale vector.
  const float f = a.scale != 0.0f ? scale / a.scale : 1.0f;
  // The factor scales all three axes alike, so a stretched scale_vector keeps its proportions: 0.2
  // against a full scale of 0.4 halves it.
  const Vec3 s = Vec3_Scale(a.scale_vector, f);
  if (a.model == ALIENS_BLACK_MAMBA_MODEL) {
    // Roll and bank belong to the whole Mamba, so only segment 0 advances them. Doing it for each
    // segment would speed the motion up with the segment count. A parked one holds its attitude.
    if (a.behaviour != ALIEN_PARKED && segment == 0) Mamba_Attitude(a, frame_time);
    // The model's nose points down the field: one flying up is turned about.
    const Gpu_Matrix turn = Mat_Rotation_Z(a.direction.y > 0.0f ? kPi : 0.0f);
    const Gpu_Matrix roll = Mat_Rotation_Y(a.roll + a.bank);
    // Scaling and both rotations come before the translation, so the model turns about its own
    // origin and not about the world's.
    a.segment_matrix[segment] = Mat_Multiply(Mat_Multiply(Mat_Multiply(Mat_Scaling(s.x, s.y, s.z), roll), turn),
                                             Mat_Translation(position.x, position.y, position.z));
  } else {
    int rotate = 0;
    Vec3 axis{a.spin[1], a.spin[2], a.spin[3]};
    if (a.behaviour != ALIEN_PARKED) {
      // Each segment has its own angle. The turn is applied only with a non-zero rate and a
      // non-zero axis, as a zero axis gives nothing to turn about; a parked alien is drawn
      // unturned.
      a.spin_angle[segment] += frame_time * a.spin[0];
      rotate = a.spin[0] != 0.0f && (axis.x != 0.0f || axis.y != 0.0f || axis.z != 0.0f);
    }
    R3AVuzi.Build_World_Matrix(&a.segment_matrix[segment], s, rotate, axis, a.spin_angle[segment], position);
  }
  // The animation belongs to the alien and not to the segment, so it runs with the head only.
  if (segment == 0 && !Animate(a)) {
    D3DError_Log.Error_Printf("Aliens::Frame_Move - Animate FAILED");
    return 0;
  }
  if (!Red_Target(a, frame_time)) {
    D3DError_Log.Error_Printf("Aliens::Enqueue_Droid_To_Renderer - Red Target FAILED");
    return 0;
  }
  const int mesh = Aliens_Mesh_Number(a.model);
  const std::uint8_t shadow = D3DSettings.record.shadows ? 1 : 0;
  D3DRender.Enqueue_Mesh({.mesh_number = mesh,
                          .mesh = D3DMesh.GetMesh(mesh),
                          .world = &a.segment_matrix[segment],
                          .position = position,
                          .box_min = &a.world_min,
                          .box_max = &a.world_max,
                          .material = &a.material,
                          .shadow = shadow,
                          .fog = 1,
                          .fog_start = D3DGlobals.near_plane,
                          .fog_end = D3DGlobals.far_plane});
  return 1;
}
