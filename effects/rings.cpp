/*
 * Runs short-lived ring sprites out of one fixed block of records. Every Spawn form goes through
 * Spawn_Record, which builds a record from the kind table and hands it to Enqueue_Ring to be
 * copied into a free slot and linked into the live list. Frame_Move then walks that list, ages
 * each ring, and either queues it for drawing or gives its slot back through Dequeue_Ring. A spawn
 * refused for load, pause or lack of room still returns 1; 0 is kept for real errors.
 * One_Time_Init must come first, since without the reservoir nothing is added.
 */
#include "effects/rings.h"

#include "effects/effect_random.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/reservoir.h"
#include "shell/sage.h"
#include "world/warp.h"

#include <cmath>
#include <cstring>

Rings D3DRings;

namespace {

using Ring_Pool = Reservoir<Ring_Record, RINGS_RESERVOIR_SIZE>;

// The allocation, the clearing and the release all use this one size, so they stay in step if the
// record or the reservoir changes.
constexpr std::size_t kRing_Bytes = sizeof(Ring_Record) * RINGS_RESERVOIR_SIZE;

// Both spinning forms turn at 1 degree a second about the z axis; RING_SPIN_RANDOM_Z also draws
// the axis's z component from Effect_Spread(). A Ring_Turn given to Spawn replaces all of this.
enum Ring_Spin : std::uint8_t { RING_SPIN_NONE, RING_SPIN_Z, RING_SPIN_RANDOM_Z };
// A kind's billboard: never, always, or whatever the camera's overhead view is when the ring is made.
enum Ring_Billboard : std::int8_t { FOLLOW_VIEW = -1, FLAT = 0, FACING = 1 };
constexpr int kRandom_Texture = -1;
constexpr int kRandom_Textures[] = {101, 110, 81, 85, 89};

struct Ring_Kind {
  float speed, growth, fade, brightness;
  int texture;
  Ring_Spin spin;
  Ring_Billboard billboard;
  std::uint8_t blend_byte;
  std::uint8_t jet_wash;
  // Spreads added to growth and fade, in units of Effect_Spread().
  float growth_spread, fade_spread;
};

// The row number is the kind, so rows must not be reordered, and a missing row would be filled
// with zeros without a compile error. Fade sets the lifetime: kind 0 falls from brightness 1.0 at
// 2.0 a second and reaches the 0.01 cutoff after about 0.495 seconds, having grown by nearly 5.
// Negative growth shrinks a ring and negative fade brightens it.
constexpr Ring_Kind kRing_Kinds[RING_KIND_COUNT] = {
    {1.0f, 10.0f, 2.0f, 1.0f, 78, RING_SPIN_NONE, FOLLOW_VIEW, 1, 0, 0, 0},            // 0 shock wave
    {0.25f, 2.5f, 2.0f, 1.0f, 79, RING_SPIN_NONE, FLAT, 1, 0, 0, 0},                   // 1
    {0.25f, 3.5f, 4.0f, 1.0f, 83, RING_SPIN_NONE, FLAT, 1, 0, 0, 0},                   // 2
    {0.25f, 0.0f, 2.0f, 0.85f, 80, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 3
    {1.0f, 100.0f, 2.0f, 1.0f, 78, RING_SPIN_NONE, FLAT, 1, 0, 0, 0},                  // 4
    {0.25f, 0.0f, 2.0f, 0.85f, 81, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 5
    {0.25f, 0.0f, 2.0f, 0.85f, 82, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 6
    {0.25f, 0.0f, 0.5f, 0.85f, 82, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 7
    {0.25f, 1.0f, 0.5f, 0.85f, 83, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 8
    {0.25f, 0.0f, 0.65f, 1.0f, 84, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 9
    {0.25f, 0.0f, 0.75f, 1.0f, 85, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 10
    {0.25f, 0.0f, 0.85f, 1.0f, 86, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 11
    {0.25f, 1.0f, 0.65f, 1.0f, 87, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 12
    {0.25f, 1.0f, 0.65f, 1.0f, 88, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 13
    {0.25f, 1.0f, 0.75f, 1.0f, kRandom_Texture, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0}, // 14
    {0.25f, -8.0f, 2.0f, 1.0f, 90, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 15
    {0.25f, 0.0f, 8.0f, 1.0f, 104, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 16
    {0.25f, 20.0f, 2.5f, 1.0f, 83, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 17
    {0.25f, 1.0f, 0.75f, 1.0f, 88, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 18
    {0.25f, -20.0f, 4.5f, 1.0f, 86, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},             // 19
    {0.25f, -40.0f, 5.5f, 1.0f, 89, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},             // 20
    {0.25f, 1.25f, 1.0f, 1.0f, 103, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},             // 21
    {0.25f, 1.25f, 0.6f, 1.0f, 103, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},             // 22
    {0.25f, 1.0f, 0.25f, 0.6f, 89, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 23
    {0.25f, 0.5f, 2.0f, 1.0f, 87, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},               // 24
    {0.25f, 1.5f, 0.75f, 0.6f, 89, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 25
    {0.25f, -0.2f, 0.7f, 1.0f, 90, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 26
    {0.25f, 0.0f, 0.85f, 1.0f, 88, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 27
    {1.0f, 100.0f, 2.0f, 1.0f, 90, RING_SPIN_NONE, FLAT, 1, 0, 0, 0},                  // 28
    {1.0f, 16.7f, 2.0f, 1.0f, 90, RING_SPIN_NONE, FLAT, 1, 0, 0, 0},                   // 29
    {0.25f, 1.05f, 0.5f, 1.0f, 89, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0, 0},              // 30
    {1.0f, 10.0f, 1.0f, 1.0f, 90, RING_SPIN_NONE, FACING, 1, 0, 0, 0},                 // 31
    {0.25f, 1.2f, 0.5f, 1.0f, 107, RING_SPIN_RANDOM_Z, FACING, 0, 0, 0, 0},            // 32 smoke
    {0.25f, 1.005f, 3.0f, 1.0f, 107, RING_SPIN_RANDOM_Z, FACING, 1, 0, 0, 0},          // 33
    {0.25f, 1.2f, 0.5f, 1.0f, 107, RING_SPIN_RANDOM_Z, FACING, 1, 1, 0, 0},            // 34 jet wash
    {0.25f, -0.17f, 0.5f, 1.0f, 107, RING_SPIN_RANDOM_Z, FACING, 1, 1, 0, 0},          // 35 jet wash
    {0.25f, 1.2f, 0.5f, 1.0f, 107, RING_SPIN_RANDOM_Z, FACING, 0, 0, 0, 0},            // 36
    {1.0f, 25.0f, 2.0f, 1.0f, 78, RING_SPIN_NONE, FLAT, 1, 0, 0, 0},                   // 37
    // Kind 38 starts almost black and brightens, dying as it shrinks away.
    {0.25f, -1.1f, -0.25f, 0.011f, 107, RING_SPIN_RANDOM_Z, FACING, 1, 0, 0, 0},              // 38
    {0.25f, 0.7f, 0.65f, 1.0f, kRandom_Texture, RING_SPIN_Z, FOLLOW_VIEW, 1, 0, 0.1f, 0.25f}, // 39
    {0.25f, 3.5f, 2.0f, 1.0f, 83, RING_SPIN_NONE, FLAT, 1, 0, 0, 0},                          // 40
};

// Callers treat a refusal as success, so a slow machine simply shows fewer rings and no error is
// logged.
bool Load_Refused() { return R3AVuzi.frames_per_second < RINGS_MIN_FRAME_RATE; }

} // namespace

int Rings::One_Time_Init() {
  TRACE_METHOD("Rings::One_Time_Init");
  if (!reservoir) {
    reservoir = static_cast<Ring_Record *>(R3AVuzi.Malloc(static_cast<int>(kRing_Bytes)));
    if (!reservoir) {
      D3DError_Log.Error_Printf("Rings::One_Time_Init - R3AVuzi.Malloc FAILED");
      return 0;
    }
  }
  // A repeated call keeps the block and wipes it, dropping all live rings at once. The list ends
  // and counters have to be reset with it, or head would still lead into zeroed records.
  std::memset(static_cast<void *>(reservoir), 0, kRing_Bytes);
  head = tail = nullptr;
  num_rings = cursor = 0;
  for (std::int32_t &c : kind_count)
    c = 0;
  return 1;
}

int Rings::Cleanup() {
  TRACE_METHOD("Rings::Cleanup");
  // The list's links lie inside the reservoir, so the list is emptied before the block is freed.
  // Clearing the pointer afterwards makes Enqueue_Ring refuse rings and lets One_Time_Init
  // allocate again.
  Dequeue_All_Rings();
  if (reservoir) R3AVuzi.Free(reservoir, static_cast<std::uint32_t>(kRing_Bytes));
  reservoir = nullptr;
  return 1;
}

int Rings::Spawn(const Ring_Spawn &ring) { return Spawn_Record(ring, nullptr); }

// There are three outcomes: 1 with `added` set when a ring was made, 1 with `added` null when it
// was refused, and 0 on an error. Callers that go on to edit the ring must therefore test the
// pointer as well as the result.
int Rings::Spawn_Record(const Ring_Spawn &ring, Ring_Record **added) {
  if (added) *added = nullptr;
  const int kind = ring.kind;
  // Refusal is tested before the kind, so an invalid kind is logged only when a ring could have
  // been made.
  if (num_rings >= RINGS_SPAWN_LIMIT || Load_Refused() || D3DGlobals.paused) return 1;
  if (kind < 0 || kind >= RING_KIND_COUNT) {
    D3DError_Log.Error_Printf("Rings::Spawn - INVALID type %d", kind);
    return 0;
  }
  const Ring_Kind &k = kRing_Kinds[kind];
  Ring_Record r;
  std::memset(static_cast<void *>(&r), 0, sizeof r);
  r.kind = kind;
  r.one = 1;
  r.size = ring.size;
  r.colour_map = ring.colour_map;
  r.colour_index = ring.colour_index;
  r.position = ring.position;
  r.drift = ring.drift;
  r.blend_byte = k.blend_byte;
  r.render_pass = 0;
  r.speed = k.speed;
  // Only kind 39 has spreads other than zero: its growth is 0.7 plus 0.1 times one random draw,
  // its fade 0.65 plus 0.25 times another, so rings made together do not age in step.
  r.growth = k.growth + k.growth_spread * Effect_Spread();
  r.fade = k.fade + k.fade_spread * Effect_Spread();
  r.brightness = k.brightness;
  // Kinds 14 and 39 pick their texture here. The 5 is the length of kRandom_Textures and has to
  // change with it.
  r.texture = k.texture == kRandom_Texture ? kRandom_Textures[Effect_Rand() % 5] : k.texture;
  r.billboard = k.billboard == FOLLOW_VIEW ? D3DCamera.overhead : static_cast<std::int32_t>(k.billboard);
  r.axis = {0.0f, 0.0f, 1.0f};
  if (k.spin != RING_SPIN_NONE) {
    r.spin_on = 1;
    r.rate = 1.0f;
    if (k.spin == RING_SPIN_RANDOM_Z) r.axis.z = Effect_Spread();
  }
  if (!Colour_Map::Map_RGB(ring.colour_map, ring.colour_index, &r.base_colour[0], &r.base_colour[1],
                           &r.base_colour[2])) {
    D3DError_Log.Error_Printf("Rings::Spawn -Map_RGB FAILED");
    return 0;
  }
  for (int c = 0; c < 3; ++c)
    r.colour[c] = r.base_colour[c] * r.brightness;
  Ring_Record *slot = nullptr;
  if (!Enqueue_Ring(r, &slot)) {
    D3DError_Log.Error_Printf("Rings::Spawn - Enqueue Ring FAILED");
    return 0;
  }
  // The kind is counted only once a slot was really taken, because Dequeue_Ring takes one off
  // again for each ring it removes.
  if (slot) kind_count[kind] += 1;
  if (added) *added = slot;
  return 1;
}

namespace {
void Start_Spin(Ring_Record &r, const Ring_Turn &spin) {
  r.spin_on = 1;
  r.rate = spin.rate;
  r.angle = spin.start_angle;
  r.axis = spin.axis;
}
} // namespace

// A refused spawn adds nothing, so only the ring this call made takes the spin: editing "the newest
// ring" instead would re-spin some older ring, or nothing at all on an empty list.
int Rings::Spawn(const Ring_Spawn &ring, const Ring_Turn &spin) {
  if (num_rings > RINGS_SPAWN_LIMIT - 1 || Load_Refused()) return 1;
  Ring_Record *r = nullptr;
  if (!Spawn_Record(ring, &r)) {
    D3DError_Log.Error_Printf("Rings::Spawn_Ex - Spawn FAILED");
    return 0;
  }
  if (!r) return 1;
  Start_Spin(*r, spin);
  return 1;
}

int Rings::Spawn(const Ring_Spawn &ring, const Ring_Turn &spin, const Rgb &colour) {
  if (Load_Refused()) return 1;
  // The copy points at entry 0 of map 0, so the lookup in Spawn_Record never sees the caller's map
  // and index. The colour it finds is overwritten below.
  Ring_Spawn first_entry = ring;
  first_entry.colour_map = first_entry.colour_index = 0;
  Ring_Record *r = nullptr;
  if (!Spawn_Record(first_entry, &r)) {
    D3DError_Log.Error_Printf("Rings::Spawn_Ex - Spawn FAILED");
    return 0;
  }
  if (!r) return 1;
  Start_Spin(*r, spin);
  const float channels[3] = {colour.red, colour.green, colour.blue};
  for (int c = 0; c < 3; ++c) {
    // Frame_Move rebuilds colour from base_colour every frame, so setting colour alone would bring
    // the map's colour back on the next move.
    r->base_colour[c] = channels[c];
    r->colour[c] = channels[c] * r->brightness;
  }
  return 1;
}

int Rings::Enqueue_Ring(const Ring_Record &ring, Ring_Record **added) {
  if (added) *added = nullptr;
  // The bound here is the whole reservoir of 5000, not the spawn limit of 1667, which only the
  // Spawn path applies. Having no room is not an error: the result is 1 and `added` stays null.
  if (!reservoir || num_rings > RINGS_RESERVOIR_SIZE - 1) return 1;
  if (cursor < 0 || cursor >= RINGS_RESERVOIR_SIZE) cursor = 0;
  int probes = 0;
  Ring_Record *slot = Ring_Pool::Find_Free_After(reservoir, cursor, probes, RINGS_RESERVOIR_SIZE - 1);
  if (!slot) return 1;
  Ring_Record &r = Ring_Pool::Take(*slot, ring, head, tail);
  num_rings += 1;
  if (added) *added = &r;
  return 1;
}

// The ring must be one from the live list. A caller walking the list has to read `next` before
// calling this, as Frame_Move does.
int Rings::Dequeue_Ring(Ring_Record *ring) {
  if (!ring) {
    D3DError_Log.Error_Printf("Rings::Dequeue_Ring NULL ring");
    return 0;
  }
  if (ring->kind >= 0 && ring->kind < RING_KIND_COUNT && kind_count[ring->kind] > 0) kind_count[ring->kind] -= 1;
  Ring_Pool::Give_Back(ring, head, tail);
  if (num_rings > 0) num_rings -= 1;
  return 1;
}

int Rings::Dequeue_All_Rings() {
  while (head)
    Dequeue_Ring(head);
  return 1;
}

// Smoke near a ship is drawn along behind it, harder the faster the play-field scrolls.
int Rings::Jet_Wash(Ring_Record &ring, float frame_time) {
  // The pull grows with scroll speed in either direction: at speed 3 and a frame of 0.02 seconds
  // it is 2 * 3 * 0.02 = 0.12. While the game is paused the frame time passed in is 0, so nothing
  // is added.
  const float pull = 2.0f * std::fabs(D3DWarp.speed) * frame_time;
  for (const Player_Record &p : D3DPlayer.players) {
    if (!p.active) continue;
    float x = p.position.x - ring.position.x, y = p.position.y - ring.position.y, z = p.position.z - ring.position.z;
    // The limit is a squared distance, so a ship acts within about 5.5 units. Each active ship in
    // range adds its own pull, and the drift keeps building up from frame to frame.
    if (x * x + y * y + z * z >= 30.0f) continue;
    R3AVuzi.Normalise_Max_Component(x, y, z);
    ring.drift.x += x * pull;
    ring.drift.y += y * pull;
    ring.drift.z += z * pull;
  }
  return 1;
}

int Rings::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Rings::Frame_Move");
  // A pause passes no time, yet the loop still runs, so rings stand still on screen and are still
  // queued for drawing.
  const float dt = D3DGlobals.paused ? 0.0f : frame_time;
  for (Ring_Record *r = head, *next; r; r = next) {
    next = r->next;
    r->size += dt * r->growth;
    // A shrinking ring stops at exactly 0, which the removal test below catches before it is
    // drawn.
    if (r->size < 0.0f) r->size = 0.0f;
    // The colour is taken before brightness is lowered, so a new ring is first drawn at its full
    // starting brightness.
    for (int c = 0; c < 3; ++c)
      r->colour[c] = r->base_colour[c] * r->brightness;
    r->position.x += dt * r->speed * r->drift.x;
    r->position.y += dt * r->speed * r->drift.y;
    r->position.z += dt * r->speed * r->drift.z;
    r->brightness -= dt * r->fade;
    // The cap matters for a negative fade. Kind 38 at size 1.0 shrinks away in about 0.91 seconds,
    // by when it has climbed only from 0.011 to about 0.24; a larger one could live long enough to
    // reach 1.0.
    if (r->brightness > 1.0f) r->brightness = 1.0f;
    // Wrapping keeps the angle small, so float precision does not wear away on a long-lived ring.
    if (r->spin_on) r->angle = std::fmod(r->angle + dt * r->rate, 360.0f);
    const bool jet_wash = r->kind >= 0 && r->kind < RING_KIND_COUNT && kRing_Kinds[r->kind].jet_wash;
    if (jet_wash && !Jet_Wash(*r, dt)) {
      D3DError_Log.Error_Printf("Rings::Frame Move - Jet Wash FAILED");
      return 0;
    }
    // Leaving the view ends a ring for good; it does not come back if the camera returns. Kind 38
    // starts at 0.011, just above this brightness cutoff, so raising the cutoff would remove it on
    // its first frame.
    if (r->brightness <= 0.01f || r->size <= 0.0f || !D3DCamera.Point_Visible_V(r->position)) {
      Dequeue_Ring(r);
      continue;
    }
    D3DRender.Enqueue_Sprite({.pass = r->render_pass,
                              .position = r->position,
                              .scale = {r->size, r->size, r->size},
                              .colour = {r->colour[0], r->colour[1], r->colour[2]},
                              .texture = r->texture,
                              .blend_variant = static_cast<std::uint8_t>(r->blend_byte),
                              .axis = r->axis,
                              .angle = r->angle,
                              .rotate_about_axis = static_cast<std::uint8_t>(r->spin_on),
                              .billboard = static_cast<std::uint8_t>(r->billboard)});
  }
  return 1;
}
