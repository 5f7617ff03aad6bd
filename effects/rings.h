// The rings: flat or camera-facing sprites that grow, drift, spin and fade. Shock waves of explosions,
// smoke puffs, halos and jet wash all come from one reservoir of records and a table of kinds.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

constexpr int RINGS_RESERVOIR_SIZE = 5000;
constexpr int RING_KIND_COUNT = 41;
// New rings stop here, so that busy moments never exhaust the reservoir.
constexpr int RINGS_SPAWN_LIMIT = 1667;
// Below this measured frame rate no new ring is made.
constexpr double RINGS_MIN_FRAME_RATE = 35.0;

struct Ring_Record {
  std::int32_t kind;
  std::int32_t one;
  std::uint8_t in_use;
  Vec3 position;
  Vec3 drift;
  float colour[3];
  float base_colour[3];
  float brightness;
  float angle; // degrees
  float rate;  // degrees per second
  Vec3 axis;
  std::int32_t spin_on;
  float size;
  float speed;
  std::int32_t colour_map, colour_index;
  float growth; // size per second
  float fade;   // brightness per second
  std::int32_t blend_byte;
  std::int32_t render_pass;
  std::int32_t texture;
  std::int32_t billboard;
  Ring_Record *next, *prev;
};

// A ring of `kind` at `position`, drifting by `drift` a second, coloured by entry `colour_index` of
// colour map `colour_map`.
struct Ring_Spawn {
  int kind = 0;
  float size = 1.0f;
  int colour_map = 0, colour_index = 0;
  Vec3 position{}, drift{};
};

// A ring's turn: `rate` degrees a second about `axis`, from `start_angle`.
struct Ring_Turn {
  float rate = 0.0f, start_angle = 0.0f;
  Vec3 axis{0.0f, 0.0f, 1.0f};
};

class Rings {
public:
  Ring_Record *head = nullptr, *tail = nullptr;
  std::int32_t kind_count[RING_KIND_COUNT] = {};
  Ring_Record *reservoir = nullptr;
  std::int32_t cursor = 0;
  std::int32_t num_rings = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Spawn(const Ring_Spawn &ring);
  // A ring that spins as `spin` says from the start.
  int Spawn(const Ring_Spawn &ring, const Ring_Turn &spin);
  // The same in a colour of the caller's own in place of a map entry (the spawn's map and index unread).
  int Spawn(const Ring_Spawn &ring, const Ring_Turn &spin, const Rgb &colour);
  int Enqueue_Ring(const Ring_Record &ring, Ring_Record **added = nullptr);
  int Dequeue_Ring(Ring_Record *ring);
  int Dequeue_All_Rings();
  int Jet_Wash(Ring_Record &ring, float frame_time);

private:
  // Spawn's work; `added` is the ring it made, or null when the spawn was refused.
  int Spawn_Record(const Ring_Spawn &ring, Ring_Record **added);
};

extern Rings D3DRings;
