// The spinning pickups that crates, aliens and asteroids drop and that a dead ship ejects: they settle
// into the ships' depth, drift, can be pulled by the siphon, shot apart or scooped by aliens, expire, and
// give one of 21 effects to the ship that touches them. Other modules may award a kind's effect directly.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class CD3DFile_Mesh;

enum Powerup_Kind {
  POWERUP_HEAT_SEEKER,
  POWERUP_MEDIPAK,
  POWERUP_FUEL,
  POWERUP_SMART_BOMB,
  POWERUP_INVULNERABILITY,
  POWERUP_EXTRA_TIME,
  POWERUP_POINTS_100,
  POWERUP_POINTS_200,
  POWERUP_BOMB,
  POWERUP_EXTRA_LIFE,
  POWERUP_SPEED,
  POWERUP_SCORE_MULTIPLIER,
  POWERUP_WARP,
  POWERUP_REPLAY,
  POWERUP_ECLIPSE,
  POWERUP_SLOW_BULLETS,
  POWERUP_DUAL_LASER,
  POWERUP_EJECT_BOMBS,
  POWERUP_SIPHON,
  POWERUP_STATS,
  POWERUP_SHRINK,
  POWERUP_KINDS
};

extern const char *const POWERUP_NAMES[POWERUP_KINDS];

struct Powerup_Record {
  Vec3 position;
  Vec3 drift; // direction of travel, half the spawn velocity
  Vec3 spin_axis;
  Vec3 box_min, box_max;
  Vec3 old_box_min, old_box_max;
  float speed;
  float size;
  float angle; // degrees
  float spin_rate;
  float scale;
  float hit_points;
  float life; // seconds
  std::uint8_t alive;
  std::uint8_t collected; // removed at the end of this frame
  std::int32_t kind;
  float age;
  float phase;
  Gpu_Matrix world_matrix;
  Gpu_Material material;
  std::int32_t mesh_id;
  CD3DFile_Mesh *mesh;
  float depth_speed; // how fast it settles into the ships' depth
  Powerup_Record *next, *prev;
};

class Powerups {
public:
  Powerup_Record *head = nullptr, *tail = nullptr;
  int count = 0;
  int fuel_count = 0; // live fuel pickups, recounted each frame

  int One_Time_Init();
  int Cleanup();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Dequeue_All();
  int Enqueue_Powerup(const Powerup_Record &record);
  int Dequeue_Powerup(Powerup_Record *record);
  int Spawn(float x, float y, float z, float vx, float vy, float vz);
  int Randomise(Powerup_Record &record);
  static int Random_Supply_Type();
  int Spawn_Type(int kind, float x, float y, float z, float vx, float vy, float vz);
  int Award_Powerup(int kind, int player);
  int Collect_Powerup(int player, Powerup_Record &record);
  int Powerup_Message(int player, const char *text, int colour_map, int colour_index);
  int Count() const { return count; }

  // The message a collection shows over ship 0, prepared by the kind's effect.
  const char *last_message = nullptr;

private:
  int Set_Kind(Powerup_Record &record, int kind, const char *caller);
  int Collision(Powerup_Record &record, float step);
  int Bullet_Hits(Powerup_Record &record, float step);
  int Lifespan(Powerup_Record &record, float step);
  int Siphon(Powerup_Record &record);
  int Apply(int player, Powerup_Record &record, bool &collection_sound);
  // Apply's longer kinds.
  int Apply_Medipak(int player, bool mode_two);
  int Apply_Smart_Bomb(int player, const Powerup_Record &record);
  int Apply_Invulnerability(int player, bool &collection_sound);
  int Apply_Bomb(int player);
  int Apply_Extra_Life();
  int Apply_Speed(int player);
  int Apply_Warp(int player, bool &collection_sound);
  int Apply_Replay(int player);
  int Apply_Slow_Bullets(int player);
  int Fuel_Bonus(int player);
  int Score(int player, float points);
  int Sound(int player, int sound);
  int Secret_Award(int kind, int player, int message);
  char message_[128] = {};
  // Seconds until each ship's next message may leave its anchor.
  float message_wait_[2] = {};
};

extern Powerups D3DPowerups;
