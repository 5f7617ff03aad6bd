// Gun mounts carried by bricks and by aliens. The owner spawns its turret and hands it its pose each
// frame; the turret turns toward the nearer player, pitches and recoils its barrel, fires on the beat of
// its recoil, shows its energy bar, draws itself and goes when its energy is gone. The aim rules here are
// shared with the missile launchers.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;
struct Brick_Record;

constexpr int TURRET_RESERVOIR = 200;
// More live turrets than this and a spawn is quietly refused.
constexpr int TURRET_MAX_LIVE = 198;
constexpr int TURRET_MAX_ID = 10000;
constexpr int TURRET_TYPES = 9;
// Owners from here up are bricks; below, aliens.
constexpr int TURRET_FIRST_BRICK_OWNER = 200000;
// Energy bars share one owner space with aliens (4 and up) and bricks; a turret's bar takes its id above both.
constexpr int TURRET_BAR_ID_BASE = 1000000;

struct Turret_Record {
  Vec3 position, previous_position;
  Vec3 vector; // the rest direction an idle alien-carried turret turns to
  Vec3 yaw_axis, pitch_axis;
  Vec3 scale;
  Vec3 barrel_direction;
  Vec3 mesh_min, mesh_max;
  Vec3 world_min, world_max;
  int id;
  std::uint8_t in_use;
  int type;
  int owner;
  float score_value;
  float yaw, target_yaw; // degrees 0..360
  float turn_rate;       // degrees per second at full error
  float pitch;           // degrees
  float energy, max_energy;
  std::uint8_t energy_bar;
  float reload_clock, fire_interval;
  int target_player; // 0..1; anything else until the first aim
  int bullet_kind;
  std::uint8_t on_target;
  float range; // squared
  float aim_tolerance;
  std::uint8_t idle;
  Gpu_Material material;
  float recoil_offset, recoil_phase, recoil_speed;
  std::uint8_t recoiling, shadow, can_target, visible;
  Gpu_Matrix base_matrix, barrel_matrix;
  Turret_Record *next, *prev;
};

// The bullet and missile modules' spawns, as the fixtures fire them.
int Fixture_Bullet(int kind, int owner, int colour_index, float size, float strength, const Vec3 &at,
                   const Vec3 &direction);
int Fixture_Homing(int kind, int owner, int target_id, int colour_index, float size, float strength, const Vec3 &at,
                   const Vec3 &direction);
int Fixture_Missile(int type, int owner, float scale, const Vec3 &at, const Vec3 &direction);

// Where the fixtures' shots go: the bullet and missile modules, unless a test listens in their place.
struct Fixture_Shots {
  int (*bullet)(int kind, int owner, int colour_index, float size, float strength, const Vec3 &at,
                const Vec3 &direction) = &Fixture_Bullet;
  int (*homing)(int kind, int owner, int target_id, int colour_index, float size, float strength, const Vec3 &at,
                const Vec3 &direction) = &Fixture_Homing;
  int (*missile)(int type, int owner, float scale, const Vec3 &at, const Vec3 &direction) = &Fixture_Missile;

  int Bullet(int kind, int owner, int colour_index, float size, float strength, const Vec3 &at,
             const Vec3 &direction) const;
  int Homing(int kind, int owner, int target_id, int colour_index, float size, float strength, const Vec3 &at,
             const Vec3 &direction) const;
  int Missile(int type, int owner, float scale, const Vec3 &at, const Vec3 &direction) const;
};

extern Fixture_Shots D3DFixture_Shots;

// The point a turret or launcher at `from` aims at: the nearer active ship, led along the scroll, or a
// point ahead of the camera when no ship flies. `target_player` becomes the ship chosen (-1 none).
Vec3 Turret_Aim_Point(const Vec3 &from, int &target_player);
// The yaw, in degrees 0..360, at which a barrel drawn turned by -180 - yaw points from `from` along `toward`.
float Turret_Yaw_Of(float toward_x, float toward_y);
// One frame of turning: toward the target by up to the turn rate, slower within the last 12 degrees,
// the short way round through 0/360.
float Turret_Turn(float yaw, float target_yaw, float turn_rate, float frame_time);
// Whether a brick stands between `origin` and `target` along `direction`. The structure the gun stands on
// (one or two brick ids) does not count: a muzzle inside its own mount would otherwise never fire.
bool Turret_Line_Blocked(const Vec3 &target, const Vec3 &origin, const Vec3 &direction, int own_id, int other_own_id);
// The barrel's height rule: toward the wanted z at 0.5 a second without passing it.
float Turret_Raise(float z, float wanted, float frame_time);
// One frame of a barrel at `position` turned to `yaw` (degrees): its direction faces the yaw and its height
// rises or sinks (Turret_Raise) toward the ship it aims at, or to its rest when it cannot aim. Returns the
// pitch in degrees.
float Turret_Tilt(const Vec3 &position, float yaw, bool can_aim, Vec3 &barrel_direction, float frame_time);

// A turret asked for by its owner (an alien's id or a brick's): it turns `turn_rate` degrees a second
// from `yaw` and fires at ships within `squared_range`.
struct Turret_Spawn {
  int type = 0, owner = 0;
  float energy = 1.0f, max_energy = 1.0f;
  Vec3 scale{1.0f, 1.0f, 1.0f};
  Vec3 position{}, vector{};
  float yaw = 0.0f, score_value = 0.0f, turn_rate = 0.0f, squared_range = 0.0f;
  std::uint8_t shadow = 0;
};

class Turret {
public:
  Turret_Record *reservoir = nullptr;
  int cursor = 0;
  Turret_Record *head = nullptr, *tail = nullptr;
  int count = 0;
  int id_counter = 1;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // `id` receives the new turret's id, left as it was when none was made.
  int Spawn(const Turret_Spawn &spawn, int *id);
  int Update_Turret(int id, std::uint8_t can_target, float energy, const Vec3 &position, const Vec3 &scale,
                    const Gpu_Material &material);
  int Dequeue_Turret_By_Id(int id);
  int Grab_Matrix(int id, Gpu_Matrix *out, std::uint8_t barrel);
  int Enqueue_Turret(const Turret_Record &record);
  int Dequeue_Turret(Turret_Record *turret);
  int Dequeue_All_Turrets();
  int Explode(Turret_Record &turret, int killer);
  // The smart bomb: every turret near the scroll line explodes.
  int Explode_All_Turrets(int killer = 0);
  Turret_Record *Find(int id);

  // The bricks' side of a turret brick, once a frame while it is on screen: the turret is asked for once,
  // then given the brick's pose, energy and colours. A turret that has gone (shot off, smart bomb)
  // leaves the brick's id at -1, so the brick carries on bare.
  int Brick_Turret(Brick_Record &brick);

  // The frame's steps for one turret.
  int Target(Turret_Record &t, float frame_time);
  int Tilt(Turret_Record &t, float frame_time);
  int Recoil(Turret_Record &t, float frame_time);
  int Fire(Turret_Record &t, float frame_time);
  int Energy_Bar(Turret_Record &t);
  static void Build_Matrices(Turret_Record &t);

private:
  int Next_Id();
  int Render(Turret_Record &t);
};

extern Turret D3DTurret;
