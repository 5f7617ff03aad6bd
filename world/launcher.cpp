/*
 * Joins stand and barrel bricks into launchers and keeps one aiming state for each barrel id.
 * Find_Barrel serves the stands, while Target_Tilt_And_Fire and Render serve the barrels. Within a
 * frame the barrel matrix is built first from the angles already held, then the barrel aims, tilts
 * and perhaps fires, so muzzles and drawn meshes agree with each other and trail the newest angles
 * by one step. Nothing releases a state when its brick dies; State_Of reuses such entries when it
 * needs room.
 */
#include "world/launcher.h"

#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/missiles.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/portal.h"
#include "world/turret.h"

#include <cmath>

Launcher D3DLauncher;

namespace {

// About 3.87 units between the two bricks.
constexpr float kPair_Reach = 15.0f; // squared
constexpr int kMax_Hostile_Missiles = 3;
constexpr float kMuzzle_Side = 18.0f, kMuzzle_Reach = 23.371f;

Brick_Record *Brick_By_Id(int id) {
  // Zero stands for no brick in the state table, so it must not match anything.
  if (id <= 0) return nullptr;
  for (Brick_Record *b = D3DBricks.head; b; b = b->next)
    if (b->unique_id == id) return b;
  return nullptr;
}

// A pairing holds while both bricks live, are still a stand and a barrel, and stand within reach.
bool Pair_Holds(const Launcher_State &s) {
  const Brick_Record *barrel = Brick_By_Id(s.barrel_id), *stand = Brick_By_Id(s.stand_id);
  return barrel && stand && barrel->type == LAUNCHER_BARREL && stand->type == LAUNCHER_STAND &&
         Distance_Squared(barrel->position, stand->position) < kPair_Reach;
}

} // namespace

int Launcher::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Launcher::Frame_Move");
  return 1;
}

int Launcher::Forget_All() {
  for (Launcher_State &s : states)
    s = Launcher_State{};
  return 1;
}

Launcher_State *Launcher::State_Of(int barrel_id, bool make) {
  Launcher_State *free_entry = nullptr;
  // The whole table is searched for the barrel's own entry before a spare one is used, otherwise a
  // barrel behind a gap would get a second state. An entry is spare when its id is 0 or its brick
  // no longer exists.
  for (Launcher_State &s : states) {
    if (s.barrel_id == barrel_id) return &s;
    if (!free_entry && (s.barrel_id == 0 || !Brick_By_Id(s.barrel_id))) free_entry = &s;
  }
  if (!make || !free_entry) return nullptr;
  *free_entry = Launcher_State{};
  free_entry->barrel_id = barrel_id;
  // Until an aim picks a ship, -1 makes Fire hold back.
  free_entry->target_player = -1;
  free_entry->barrel_matrix = Mat_Identity();
  return free_entry;
}

int Launcher::Paired_Barrel(int stand_id) const {
  for (const Launcher_State &s : states)
    if (s.barrel_id && s.stand_id == stand_id && Pair_Holds(s)) return s.barrel_id;
  return 0;
}

int Launcher::Find_Barrel(Brick_Record &stand) {
  if (const int barrel_id = Paired_Barrel(stand.unique_id)) {
    // The stand's yoke turns with the barrel it holds.
    stand.rotation_angle = 180.0f - Brick_By_Id(barrel_id)->rotation_angle;
    return 1;
  }
  for (Brick_Record *b = D3DBricks.head; b; b = b->next) {
    if (b->type != LAUNCHER_BARREL || Distance_Squared(b->position, stand.position) >= kPair_Reach) continue;
    Launcher_State *s = State_Of(b->unique_id, true);
    if (!s) {
      D3DError_Log.Log_Printf("Launcher::Find_Barrel - more than %d launcher barrels", LAUNCHER_MAX_BARRELS);
      return 1;
    }
    // A barrel held by another stand is passed over, but a pairing that no longer holds is simply
    // overwritten.
    if (s->stand_id && Pair_Holds(*s)) continue;
    s->stand_id = stand.unique_id;
    return 1;
  }
  return 1;
}

int Launcher::Target(Brick_Record &b, Launcher_State &s, float dt) {
  // Cleared first, so a target out of range leaves the barrel holding its fire.
  s.on_target = 0;
  int chosen = -1;
  const Vec3 aim = Turret_Aim_Point(b.position, chosen);
  // When no ship is chosen, the previous target stays.
  if (chosen >= 0) s.target_player = chosen;
  const Vec3 d = Vec3_Subtract(aim, b.position);
  // The distance is squared, so trigger_value is in squared units: with radar at 1, a value of 400
  // reaches 20 units.
  if (Vec3_Dot(d, d) > D3DBricks.radar * b.trigger_value) return 1;
  s.target_yaw = Turret_Yaw_Of(d.x, d.y);
  float error = std::fabs(b.rotation_angle - s.target_yaw);
  // Takes the short way round: 350 against 10 degrees differs by 340, which becomes 20.
  if (error > 180.0f) error = 360.0f - error;
  // Judged on the angle before this frame's turn, with barrel_values[0] as the tolerance in
  // degrees.
  s.on_target = error < b.barrel_values[0];
  b.rotation_angle = Turret_Turn(b.rotation_angle, s.target_yaw, b.spin_frequency, dt);
  return 1;
}

int Launcher::Tilt(Brick_Record &b, Launcher_State &s, float dt) {
  // After the meltdown the barrel droops to its rest.
  s.pitch = Turret_Tilt(b.position, b.rotation_angle, b.active != 0, s.barrel_direction, dt);
  return 1;
}

int Launcher::Fire(Brick_Record &b, Launcher_State &s, float dt) {
  // The count is last frame's and a volley adds two, so up to four can be in the air.
  if (D3DMissiles.hostile >= kMax_Hostile_Missiles) return 1;
  // The limit check above returns first, so reloading stands still while three or more hostile
  // missiles fly.
  b.fire_timer = std::fmax(b.fire_timer - dt, 0.0f);
  if (!s.on_target || b.fire_timer > 0.0f) return 1;
  // The reload restarts before the remaining checks, so a missing ship or a blocked line costs a
  // full interval, and the line test runs once per interval rather than every frame.
  b.fire_timer = b.barrel_values[1];
  if (s.target_player < 0 || s.target_player > 1) return 1;
  const Player_Record &target = D3DPlayer.players[s.target_player];
  if (!target.active) return 1;
  // The line is tested from the point midway between the two muzzles.
  const Vec3 centre = Vec3_Transform_Coord(Vec3{0.0f, kMuzzle_Reach, 0.0f}, s.barrel_matrix);
  if (Turret_Line_Blocked(target.position, centre, s.barrel_direction, b.unique_id, s.stand_id)) return 1;
  const Vec3 flight = Vec3_Scale(s.barrel_direction, 2.0f);
  for (float side : {-kMuzzle_Side, kMuzzle_Side}) {
    const Vec3 muzzle = Vec3_Transform_Coord(Vec3{side, kMuzzle_Reach, 0.0f}, s.barrel_matrix);
    if (!D3DFixture_Shots.Missile(2, b.unique_id, 0.01f, muzzle, flight))
      return Fail("Launcher::Fire D3DMissiles.Spawn FAILED");
  }
  if (!D3DPlayer.Attract_Play() && !D3DSfx.Play(SFX_HEAT_SEEKER, b.position.x, b.position.y, b.position.z))
    return Fail("Launcher::Fire D3DSfx.Play() FAILED");
  // For a second after a volley Target is not called: the barrel keeps its heading and on_target
  // keeps its last value.
  s.re_aim_clock = 1.0f;
  return 1;
}

int Launcher::Target_Tilt_And_Fire(Brick_Record &b, float dt) {
  Launcher_State *s = State_Of(b.unique_id, true);
  if (!s) return 1;
  // The pitch is applied before the turn, so it tilts the barrel about the axis of the unturned
  // model and the turn then carries the tilted barrel round.
  const Gpu_Matrix turn = Mat_Rotation_Axis(b.rotation_axis, (-180.0f - b.rotation_angle) * kDegrees);
  const Gpu_Matrix pitch = Mat_Rotation_Axis(b.direction, s->pitch * kDegrees);
  s->barrel_matrix = Mat_Multiply(Mat_Multiply(Mat_Multiply(Mat_Scaling(b.scale.x, b.scale.y, b.scale.z), pitch), turn),
                                  Mat_Translation(b.position.x, b.position.y, b.position.z));
  // A fresh state starts at 0 and drops below it on the first frame with time in it, so a new
  // barrel aims at once.
  s->re_aim_clock -= dt;
  if (s->re_aim_clock < 0.0f && !Target(b, *s, dt)) return Fail("Launcher::Target_Tilt_And_Fire - Target FAILED");
  if (!Tilt(b, *s, dt)) return Fail("Launcher::Target_Tilt_And_Fire - Tilt FAILED");
  // These conditions block only firing; aiming and tilting have already run.
  if (D3DBomber.fly_in || D3DGlobals.paused || D3DPortal.pending) return 1;
  if (!Fire(b, *s, dt)) return Fail("Launcher::Target_Tilt_And_Fire - Fire FAILED");
  return 1;
}

int Launcher::Render(Brick_Record &b) {
  Launcher_State *s = State_Of(b.unique_id, true);
  if (!s) return 1;
  // A shadow needs both the brick's flag and the player's setting.
  const std::uint8_t shadow = b.shadow && D3DSettings.record.shadows ? 1 : 0;
  const float n = D3DGlobals.near_plane, f = D3DGlobals.far_plane;
  // The three parts share one matrix and move as a single piece. The queue gets its address, so it
  // lives in the state table and not on the stack.
  for (int mesh : {MESH_LAUNCHER_BARREL_MUZZLE, MESH_LAUNCHER_BARREL_PIPES, MESH_LAUNCHER_BARREL})
    D3DRender.Enqueue_Mesh({.mesh_number = mesh,
                            .mesh = D3DMesh.GetMesh(mesh),
                            .world = &s->barrel_matrix,
                            .position = b.position,
                            .box_min = &b.world_min,
                            .box_max = &b.world_max,
                            .material = &b.material_1,
                            .shadow = shadow,
                            .fog = 1,
                            .fog_start = n,
                            .fog_end = f});
  return 1;
}
