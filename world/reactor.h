// Reactors: the accessory of a reactor brick, the body the brick draws and up to eight atoms orbiting it.
// The atoms stand for the level's power cubes and degrade one by one as cubes are destroyed; in the
// overhead view reactors spray bullets.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;
struct Brick_Record;

constexpr int REACTOR_SLOTS = 50;
constexpr int REACTOR_ATOMS = 8;

struct Reactor_Atom {
  Vec3 position;
  Vec3 orbit; // (1, 1, 0): a circle in x and y
  float scale;
  float live;  // drawn while above 0
  float angle; // radians
  Gpu_Matrix pose;
};

struct Reactor_Record {
  int owner; // the brick's unique id
  std::uint8_t in_use;
  Vec3 position;
  float value; // the brick's energy: the reactor goes at 0
  Vec3 scale;
  Vec3 mesh_min, mesh_max, world_min, world_max;
  Gpu_Material material;
  std::uint8_t shadow;
  int atom_count;
  Reactor_Atom atoms[REACTOR_ATOMS];
  Gpu_Matrix world;
  Reactor_Record *next, *prev;
};

class Reactor {
public:
  Reactor_Record *slots = nullptr;
  int cursor = 0;
  Reactor_Record *head = nullptr, *tail = nullptr;
  int count = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Spawn(int mesh, int owner, const Gpu_Material &material, const Vec3 &scale, const Vec3 &position, int *id,
            std::uint8_t shadow);
  int Enqueue_Reactor(const Reactor_Record &record);
  int Dequeue_Reactor(Reactor_Record *reactor);
  int Set_Position(int owner, const Vec3 &position, float value);
  int Remove_By_Owner(int owner);
  int Remove_All();
  Reactor_Record *Find(int owner);

  // The bricks' side of a reactor brick: the reactor is built once, then follows the brick; a reactor
  // that has gone leaves the brick's id at -1.
  int Brick_Reactor(Brick_Record &brick);

  int Atoms(Reactor_Record &r, float frame_time);
  // One atom bursts (the last still shown) and the count falls to the cubes left.
  int Degrade(int owner);
};

extern Reactor D3DReactor;
