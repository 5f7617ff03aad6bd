// Heat-seeking missiles: the player's heat seeker, alien and turret missiles, and launcher missiles. Each
// accelerates, steers toward its target, trails an exhaust jet and bursts into bullets when its life runs
// out or it hits something.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"
#include "shell/heap_list.h"

#include <cstdint>

class CD3DFile_Mesh;

constexpr int MISSILE_TRAIL_LENGTH = 100;

enum Missile_Type { MISSILE_PLAYER, MISSILE_ALIEN, MISSILE_LAUNCHER, MISSILE_TYPES };

struct Missile_Record {
  Vec3 position;
  Vec3 scale;
  Vec3 exhaust_point;
  Vec3 local_exhaust_point;
  Vec3 direction;
  Vec3 spin_axis;
  Vec3 target_position;
  Vec3 tilt_axis;
  float turn_rate;
  float tilt_angle; // degrees
  Vec3 mesh_box_min, mesh_box_max;
  Vec3 world_box_min, world_box_max;
  float scale_copies[4], unused_0;
  float unused_200;
  float scale_factor;
  std::int32_t type;
  std::int32_t owner;
  std::int32_t target; // an alien id for the player's side (-1 none), a player index for hostile missiles
  std::int32_t strength;
  std::int32_t colour_ramp;
  std::uint8_t seeking;
  std::uint8_t active;
  float unused_1_5;
  float age, lifespan;
  float max_direction_length;
  float speed, start_speed, acceleration;
  std::uint8_t spent; // set off by a mine: removed without a burst
  Gpu_Material material;
  Gpu_Matrix world_matrix;
  CD3DFile_Mesh *mesh;
  std::int32_t mesh_number;
  Vec3 exhaust_trail[MISSILE_TRAIL_LENGTH];
  std::int32_t trail_index;
  std::int32_t trail_count; // entries written so far; the jet never reads past them
  Missile_Record *next, *prev;
};

class Missiles : public Heap_List<Missile_Record> {
public:
  std::int32_t hostile = 0; // missiles of owners 4 and above, recounted every frame

  int One_Time_Init();
  int Cleanup();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Spawn(int type, int owner, float scale, const Vec3 &position, const Vec3 &direction);
  int Dequeue_All();

private:
  int Target(Missile_Record &m);
  int Heat_Seek(Missile_Record &m, float frame_time);
  int Construct_Bounding_Box(Missile_Record &m);
  int Collision(Missile_Record &m);
  int Lifespan(Missile_Record &m, float frame_time);
  int Render_Exhaust(Missile_Record &m);
  int Render_Exhaust_Jet(Missile_Record &m, const Vec3 &exhaust, float size, int limit, int ramp, int index);
  int Draw(Missile_Record &m);
};

extern Missiles D3DMissiles;
