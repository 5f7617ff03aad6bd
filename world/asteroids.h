// The drifting rocks and power spheres of the overhead-view zones: the zone's quota of random asteroids is
// kept alive around the scroll line; they move, spin, ram ships and aliens, smoke where they touch, age,
// and on destruction score, drop pickups and shatter into smaller rocks. Bullets and missiles hit them
// through their own modules; the level file places some of them.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class CD3DFile_Mesh;
struct Level_Map_Object;
struct Player_Record;

constexpr int ASTEROID_MODELS = 6;
constexpr int ASTEROID_FIRST_MESH = 104;
constexpr int ASTEROID_SPAWN_LIMIT = 50;

enum Asteroid_Model {
  ASTEROID_ROCK_A,
  ASTEROID_ROCK_B,
  ASTEROID_SHRINKING_ROCK,
  ASTEROID_POWERUP_SPHERE,
  ASTEROID_MEDIPAK_SPHERE,
  ASTEROID_GOLD_SPHERE
};

struct Asteroid_Record {
  Vec3 position;
  Vec3 velocity;
  Vec3 spin_axis;
  Vec3 scale;
  Vec3 mesh_box_min, mesh_box_max;
  Vec3 world_box_min, world_box_max;
  float size;
  float value;
  std::uint8_t map_placed;
  float spin_angle;
  float spin_rate;
  float point_size;
  float energy;
  float ram_strength;
  std::int32_t model;
  float size_squared;
  float radius;
  float speed_factor;
  std::int32_t colour_ramp;
  float age, lifespan;
  std::uint8_t ramming;
  std::uint8_t targeted; // an alien has already fired at it to clear its way
  std::uint8_t touching;
  float shield_toughness;
  Gpu_Material core_material, glass_material, frame_material;
  Gpu_Light light;
  std::int32_t light_slot;
  float light_factor;
  Gpu_Matrix world_matrix;
  std::int32_t mesh_number;
  CD3DFile_Mesh *mesh;
  Asteroid_Record *next, *prev;
};

class Asteroids {
public:
  Asteroid_Record *head = nullptr, *tail = nullptr;
  int listed = 0; // records on the list now (count is the last frame's tally)
  int quota = 0;
  int count = 0, map_count = 0, visible_map_count = 0, power_spheres = 0;
  std::uint8_t storm = 0;

  // Points for a rock broken by a missile or the shield bubble: from its size, in tens, at least 10.
  static int Weapon_Points(float point_size);
  std::uint8_t storm_end_latch = 0;

  int One_Time_Init();
  int Cleanup();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Spawn(int model, float x, float y, float z, float vx, float vy, float vz, float size);
  int Spawn_From_Map(int model, const Vec3 &position, const Vec3 &scale, float value, float energy,
                     float speed_factor);
  int Spawn_From_Map_Object(const Level_Map_Object &object);
  int Dequeue_Map_Asteroids();
  int Construct_Bounding_Box(Asteroid_Record &a);
  int Lights(Asteroid_Record &a, int unused);
  int Render_Power_Sphere(Asteroid_Record &a, std::uint8_t fog);
  int Confirm_Player_Collision(Asteroid_Record &a, const Player_Record &player, float frame_time,
                               std::uint8_t &hit, Vec3 &contact);
  int Generate_Random_Asteroid();
  int Enqueue_Asteroid(const Asteroid_Record &record);
  int Dequeue_Asteroid(Asteroid_Record *a);
  int Dequeue_All_Asteroids();
  int Bump_Players();
  // The nearest asteroid to a point (ahead of it: with a greater y); null when none.
  Asteroid_Record *Nearest_Asteroid(const Vec3 &point);
  Asteroid_Record *Nearest_Asteroid_Ahead(const Vec3 &point);

private:
  int Destroyed(Asteroid_Record &a);
  int Drop(Asteroid_Record &a);
  int Shatter(Asteroid_Record &a);
  int Bounce(Asteroid_Record &a);
  int Smoke(Asteroid_Record &a);
  int Collision(Asteroid_Record &a, float frame_time);
  int Lifespan(Asteroid_Record &a, float frame_time);
  int Draw(Asteroid_Record &a);
  int Storm_End(float frame_time);
  int Side_Sprites();
  const char *Storm_Text() const;
  float storm_retry_ = 0.0f;
  void Sphere_Materials(Asteroid_Record &a, bool generated);
  int Fill_Mesh(Asteroid_Record &a, int mesh_number);
};

extern Asteroids D3DAsteroids;
