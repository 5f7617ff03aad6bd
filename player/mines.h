// Slow spinning mines laid by aliens and flame-thrower bricks: they drift, arm, sense nearby ships, count
// down and blow up into a burst of homing bullets. Bullets, missiles and the shield bubble set them off.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"
#include "shell/heap_list.h"

#include <cstdint>
#include <vector>

class CD3DFile_Mesh;
struct Bullet_Record;

constexpr int MINE_LIMIT = 7;

struct Mine_Record {
  Vec3 position;
  Vec3 velocity;
  Vec3 spin_axis;
  Vec3 mesh_box_min, mesh_box_max;
  Vec3 world_box_min, world_box_max;
  float size; // also the squared hit radius against bullets
  Vec3 scale;
  float spin_angle; // degrees
  float spin_rate;
  float size_copy;
  float lifetime;
  std::uint8_t armed;
  std::int32_t type;
  std::int32_t owner;
  float arming_delay;
  float countdown;
  float blast_strength;
  float contact_radius; // squared
  float sensing_radius; // squared
  std::int32_t colour_ramp;
  std::uint8_t active;
  std::uint8_t triggered;
  std::uint8_t exploded;
  std::int32_t health;
  float points;
  Gpu_Matrix world_matrix;
  CD3DFile_Mesh *mesh;
  std::int32_t mesh_number;
  std::uint32_t serial; // lets the target cursor notice that its mine has gone
  Mine_Record *next, *prev;
};

class Mines : public Heap_List<Mine_Record> {
public:
  int One_Time_Init();
  int Cleanup();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Spawn(int type, int owner, float size, const Vec3 &position, const Vec3 &velocity);
  int Dequeue_Mine(Mine_Record *m);
  int Dequeue_All();
  // With from_start the first mine; otherwise the one after the mine last returned. False when none.
  bool Get_Target_Position(Vec3 &out, std::uint8_t from_start);
  int Explode(Mine_Record &m);

private:
  int Construct_Bounding_Box(Mine_Record &m);
  int Activation_Countdown(Mine_Record &m, float frame_time);
  int Bullet_Collision(Mine_Record &m);
  int Smoke(Mine_Record &m);
  int Collision(Mine_Record &m);
  std::uint32_t next_serial_ = 1;
  std::uint32_t cursor_serial_ = 0; // the mine last returned by Get_Target_Position, 0 none
  std::vector<Bullet_Record *> bullet_scratch_; // the shots a mine meets this frame
};

extern Mines D3DMines;
