/*
 * Gun mounts live in a fixed pool threaded as a list, and once a frame the list is walked to aim,
 * recoil, fire, draw and retire them. An owner calls Spawn, keeps the id and passes its pose and
 * energy through Update_Turret; Frame_Move acts on what was last written, and a 0 from
 * Update_Turret tells the owner its turret has gone. One_Time_Init has to come before the first
 * spawn. Shots leave through the function pointers in D3DFixture_Shots. The aim functions take
 * plain positions and angles instead of a turret record, so other guns can share them.
 */
#include "world/turret.h"

#include "effects/bonus.h"
#include "effects/effect_random.h"
#include "effects/energy_bars.h"
#include "effects/explosions.h"
#include "frontend/stats.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/zoom.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/missiles.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/reservoir.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/portal.h"
#include "world/warp.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

Turret D3DTurret;
Fixture_Shots D3DFixture_Shots;

namespace {

using Turret_Pool = Reservoir<Turret_Record, TURRET_RESERVOIR>;

// As a recoil speed this works because Recoil caps the step at 360 degrees; as a fire interval it
// sits on types whose shot is SHOT_NONE, where Fire returns before the clock matters.
constexpr float kNever = FLT_MAX;
// Seconds. Recoil raises the reload clock to at least this when the barrel comes to rest.
constexpr float kReload_After_Recoil = 0.25f;
// In model units along the barrel's +y, before the scaling done in Fire.
constexpr float kTurret_Muzzle_Reach = 402.86f;
// Compared with a squared distance, so it stands for about 26.6 units.
constexpr float kLead_Reach = 710.0f;
constexpr int kMax_Hostile_Homing = 85;
// A turret brick with no range or turn rate of its own in the level gets these.
constexpr float kBrick_Default_Range = 500.0f;
constexpr float kBrick_Default_Turn_Rate = 180.0f;

enum Turret_Shot { SHOT_NONE, SHOT_BULLET, SHOT_MISSILE };

// Spawn copies the bullet kind, fire interval and recoil speed into the record; Fire reads the
// shot, sound, flash and size straight from the row. A change to a live record therefore alters
// the first three alone.
struct Turret_Type {
  int bullet_kind;
  float fire_interval;
  // Degrees of recoil phase per second. A recoil is half a circle, so 400 takes 180 / 400 = 0.45
  // seconds at full speed.
  float recoil_speed;
  Turret_Shot shot;
  int sound; // -1 silent
  bool muzzle_flash;
  float shot_size; // times the turret's x scale
};

// The row number is the turret type that bricks carry in type_parameter, so rows can't be
// reordered. Spawn also tests for type 0, Fire for type 3 and Render for type 4. At full speed the
// dual row recoils for 180 / 6400 = 0.028 seconds and then waits 0.25, which gives a shot about
// every 0.28 seconds.
constexpr Turret_Type kTurret_Types[TURRET_TYPES] = {
    {21, kNever, 400.0f, SHOT_NONE, -1, false, 0.0f},               // a dummy mount
    {68, 0.0f, 6400.0f, SHOT_BULLET, SFX_DUAL_TURRET, false, 6.0f}, // dual
    {28, 0.0f, kNever, SHOT_BULLET, SFX_DUAL_TURRET, true, 6.0f},   // rapid: fires as each recoil ends
    {5, 1.0f, 800.0f, SHOT_BULLET, SFX_LAUNCHER, true, 10.0f},      // homing
    {21, kNever, 400.0f, SHOT_NONE, -1, false, 0.0f},               // a base without a barrel
    {68, 0.0f, 6400.0f, SHOT_BULLET, SFX_SINGLE_SHOT, false, 7.0f}, // single
    {1, 2.0f, 400.0f, SHOT_BULLET, SFX_DOUBLE_SHOT, false, 8.0f},   // double
    {11, 5.0f, 100.0f, SHOT_MISSILE, SFX_HEAT_SEEKER, true, 0.0f},  // heat seeker
    {23, 2.5f, 350.0f, SHOT_BULLET, SFX_FIRE_BALL, true, 8.0f},     // fire ball
};

float Random_Signed() { return Effect_Spread(); }

// fmod keeps the sign of its input, hence the second step: -400 becomes -40 and then 320.
float Wrap_Degrees(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0.0f ? a + 360.0f : a;
}

// A box that holds the mesh box through the matrix.
void Transform_Box(const Vec3 &mesh_min, const Vec3 &mesh_max, const Gpu_Matrix &m, Vec3 &lo, Vec3 &hi) {
  // The box starts inside out so that the first corner sets both limits.
  lo = Vec3{FLT_MAX, FLT_MAX, FLT_MAX};
  hi = Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  // The three low bits of i pick the corner: 5 is binary 101, so it takes the greatest x, the
  // least y and the greatest z. A turned box can have its extreme at any corner, so all eight are
  // tried.
  for (int i = 0; i < 8; ++i) {
    const Vec3 c{(i & 1) ? mesh_max.x : mesh_min.x, (i & 2) ? mesh_max.y : mesh_min.y,
                 (i & 4) ? mesh_max.z : mesh_min.z};
    const Vec3 w = Vec3_Transform_Coord(c, m);
    lo = Vec3{std::fmin(lo.x, w.x), std::fmin(lo.y, w.y), std::fmin(lo.z, w.z)};
    hi = Vec3{std::fmax(hi.x, w.x), std::fmax(hi.y, w.y), std::fmax(hi.z, w.z)};
  }
}

bool Attract_Play_Proper() { return D3DPlayer.Attract_Play(); }

} // namespace

// ---------------------------------------------------------------- shots

int Fixture_Bullet(int kind, int owner, int colour_index, float size, float strength, const Vec3 &at, const Vec3 &d) {
  // The spawns are methods of their modules, while Fixture_Shots holds plain function pointers;
  // this function and the two below bridge the two.
  return D3DBullets.Spawn(kind, owner, colour_index, size, strength, at, d);
}

int Fixture_Homing(int kind, int owner, int target_id, int colour_index, float size, float strength, const Vec3 &at,
                   const Vec3 &d) {
  return D3DBullets.Spawn_Homing(kind, owner, target_id, colour_index, size, strength, at, d);
}

int Fixture_Missile(int type, int owner, float scale, const Vec3 &at, const Vec3 &d) {
  return D3DMissiles.Spawn(type, owner, scale, at, d);
}

int Fixture_Shots::Bullet(int kind, int owner, int colour_index, float size, float strength, const Vec3 &at,
                          const Vec3 &d) const {
  // The call goes through the pointer with no null test, so whoever replaces a pointer must leave
  // a real function in it.
  return bullet(kind, owner, colour_index, size, strength, at, d);
}

int Fixture_Shots::Homing(int kind, int owner, int target_id, int colour_index, float size, float strength,
                          const Vec3 &at, const Vec3 &d) const {
  return homing(kind, owner, target_id, colour_index, size, strength, at, d);
}

int Fixture_Shots::Missile(int type, int owner, float scale, const Vec3 &at, const Vec3 &d) const {
  return missile(type, owner, scale, at, d);
}

// ---------------------------------------------------------------- aim rules shared with the launchers

Vec3 Turret_Aim_Point(const Vec3 &from, int &target_player) {
  const Player_Record *p = D3DPlayer.players;
  int chosen = -1;
  // With both ships flying, equal distances go to player 0.
  if (p[0].active && p[1].active)
    chosen = Distance_Squared(p[0].position, from) <= Distance_Squared(p[1].position, from) ? 0 : 1;
  else if (p[0].active)
    chosen = 0;
  else if (p[1].active)
    chosen = 1;
  // Written before the early return, so callers can tell a ship from the fallback point by its
  // sign.
  target_player = chosen;
  if (chosen < 0) return Vec3{0.0f, D3DWarp.distance, D3DZoom.eye_depth + 20.0f};
  const Vec3 &at = p[chosen].position;
  const float d2 = Distance_Squared(at, from);
  const bool overhead = D3DCamera.overhead != 0;
  const float speed = D3DPlayer.scroll_speed * (overhead ? 1.0f : 0.75f);
  // The lead grows with the squared distance up to the full speed value. With a scroll speed of 4
  // and a squared distance of 355, it is 4 * 0.5 = 2 in the overhead view and 3 * 0.5 = 1.5
  // otherwise.
  float lead = speed * std::fmin(d2, kLead_Reach) / kLead_Reach;
  // Outside the overhead view the lead drops to nothing from 710 on; overhead it stays at its full
  // value.
  if (!overhead && d2 >= kLead_Reach) lead = 0.0f;
  return Vec3{at.x, at.y + lead, at.z};
}

// A zero vector has no direction and gets yaw 0.
float Turret_Yaw_Of(float toward_x, float toward_y) {
  // The barrel model points along +y; turned by -180 - yaw it points along (-sin yaw, -cos yaw).
  if (toward_x == 0.0f && toward_y == 0.0f) return 0.0f;
  // Both parts are negated to match that direction: (0, -1) gives yaw 0, and (1, 0) gives
  // atan2(-1, 0) = -90, wrapped to 270.
  return Wrap_Degrees(std::atan2(-toward_x, -toward_y) / kDegrees);
}

float Turret_Turn(float yaw, float target_yaw, float turn_rate, float dt) {
  float from = yaw, to = target_yaw;
  // The angle just past 0 is lifted by a full turn so the difference runs through 0. From 350 to
  // 10 the target becomes 370 and the error 20, not 340. This applies when the two lie within 90
  // degrees either side of 0.
  if (from < 90.0f && to > 270.0f) from += 360.0f;
  if (to < 90.0f && from > 270.0f) to += 360.0f;
  const float error = std::fabs(to - from);
  // This is error / 12 held to 0..1. An error of 6 degrees at 180 a second turns 0.5 * 180 / 60 =
  // 1.5 degrees in a sixtieth of a second.
  float k = error / 360.0f * 30.0f;
  k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
  float step = k * turn_rate * dt;
  // Without this cap a long frame would overshoot: near the target, a rate times frame time above
  // 12 degrees makes the step larger than the error.
  if (step > error) step = error;
  // The wrap takes back the full turn that may have been added above.
  return Wrap_Degrees(to >= from ? from + step : from - step);
}

// From 0.30 toward 0.32 with a frame of 0.1 seconds the step is 0.05, and the result stops at
// 0.32.
float Turret_Raise(float z, float wanted, float dt) {
  const float step = 0.5f * dt;
  if (z < wanted) return std::fmin(z + step, wanted);
  return std::fmax(z - step, wanted);
}

float Turret_Tilt(const Vec3 &position, float yaw, bool can_aim, Vec3 &barrel_direction, float dt) {
  // x and y are written afresh from the yaw, but z carries over from the last call, so the caller
  // must keep the vector between frames.
  barrel_direction.x = -std::sin(yaw * kDegrees);
  barrel_direction.y = -std::cos(yaw * kDegrees);
  int chosen = -1;
  const Vec3 aim = Turret_Aim_Point(position, chosen);
  // The height is judged from the ship's own position, without the lead that the yaw aims with.
  const Vec3 at = chosen >= 0 ? D3DPlayer.players[chosen].position : aim;
  float x = at.x - position.x, y = at.y - position.y, z = at.z - position.z;
  R3AVuzi.Normalise_Max_Component(x, y, z);
  // 0.32 is both the rest height and the ceiling, so the wanted pitch tops out at 0.32 * 57.2958 =
  // 18.3 degrees. No lower limit is set here.
  float wanted = can_aim ? z : 0.32f;
  if (wanted > 0.32f) wanted = 0.32f;
  barrel_direction.z = Turret_Raise(barrel_direction.z, wanted, dt);
  // The height is read as an angle in radians and turned into degrees.
  return barrel_direction.z * 57.2958f;
}

bool Turret_Line_Blocked(const Vec3 &target, const Vec3 &origin, const Vec3 &direction, int own_id, int other_own_id) {
  // Squared, to match the squared distance to the hit below; the length on the next line is not.
  const float reach = Distance_Squared(origin, target);
  const float length = Vec3_Length(direction);
  // A direction of no length counts as a clear line, which also keeps the division below from
  // dividing by zero.
  if (length <= 0.0f) return false;
  // A nudge 0.001 long, so that the next ray starts just beyond the surface the last one met.
  const Vec3 step = Vec3_Scale(direction, 0.001f / length);
  Vec3 from = origin, along = direction;
  // Past the gun's own structure the line is tested again from where it leaves it.
  for (int pass = 0; pass < 4; ++pass) {
    Brick_Ray_Hit found;
    if (!D3DCollision.Brick_Ray_Collision(&from, &along, &found)) {
      D3DError_Log.Error_Printf("Collision::Brick_Obstructs_Ray_To_Target - Brick_Ray_Collision FAILED");
      // A failed collision test is logged and the line counts as clear, so the gun may still fire.
      return false;
    }
    // A brick behind the target does not block the shot.
    if (!found.hit || Distance_Squared(origin, found.point) > reach) return false;
    if (static_cast<int>(found.id) != own_id && static_cast<int>(found.id) != other_own_id) return true;
    from = Vec3_Add(found.point, step);
  }
  // Four hits in a row on the gun's own bricks also count as a clear line.
  return false;
}

// ---------------------------------------------------------------- reservoir

int Turret::One_Time_Init() {
  TRACE_METHOD("Turret::One_Time_Init");
  reservoir = static_cast<Turret_Record *>(R3AVuzi.Malloc(TURRET_RESERVOIR * static_cast<int>(sizeof(Turret_Record))));
  if (!reservoir) return Fail("Turret::One_Time_Init - R3AVuzi.Malloc FAILED");
  // Zeroed slots start with in_use at 0 and null links.
  std::memset(static_cast<void *>(reservoir), 0, TURRET_RESERVOIR * sizeof(Turret_Record));
  cursor = 0;
  head = tail = nullptr;
  count = 0;
  return 1;
}

int Turret::Cleanup() {
  TRACE_METHOD("Turret::Cleanup");
  // The list lives inside the memory freed below, and dequeuing also takes down the energy bars,
  // so this comes first.
  Dequeue_All_Turrets();
  if (reservoir) R3AVuzi.Free(reservoir, TURRET_RESERVOIR * sizeof(Turret_Record));
  // The null pointer makes Enqueue_Turret fail and a second Cleanup skip the free.
  reservoir = nullptr;
  return 1;
}

int Turret::Enqueue_Turret(const Turret_Record &record) {
  if (!reservoir) return Fail("Turrets::Enqueue_Turret NULL reservoir");
  int probes = 0;
  Turret_Record *slot = Turret_Pool::Find_Free_After(reservoir, cursor, probes);
  // A full pool is reported as success with nothing added. Spawn finds out by looking the id up
  // again.
  if (!slot) return 1;
  // The busy slots passed over, not counting the free one.
  if (probes - 1 > 10) D3DError_Log.Log_Printf("circuit breaker %d", probes - 1);
  Turret_Pool::Take(*slot, record, head, tail);
  count += 1;
  return 1;
}

int Turret::Dequeue_Turret(Turret_Record *t) {
  if (!t) return Fail("Turrets::Dequeue_Turret NULL Turret");
  // The bar's id is built from the turret's, so the bar goes before the slot is handed back.
  if (t->energy_bar) D3DEnergy_Bars.Remove_Energy_Bar(TURRET_BAR_ID_BASE + t->id);
  t->energy_bar = 0;
  Turret_Pool::Give_Back(t, head, tail);
  if (count > 0) count -= 1;
  return 1;
}

int Turret::Dequeue_All_Turrets() {
  // The head is read afresh on each turn because removing a turret changes it. A failed removal
  // ends the walk and leaves the rest in place.
  while (head)
    if (!Dequeue_Turret(head)) return 0;
  return 1;
}

// The pointer leads into the pool and stops meaning this turret once it is dequeued, so owners
// should hold on to the id instead.
Turret_Record *Turret::Find(int id) {
  for (Turret_Record *t = head; t; t = t->next)
    if (t->id == id) return t;
  return nullptr;
}

// An unknown id and a failed removal both return 0.
int Turret::Dequeue_Turret_By_Id(int id) {
  Turret_Record *t = Find(id);
  return t ? Dequeue_Turret(t) : 0;
}

int Turret::Next_Id() {
  // Id 0 means "no turret yet" to an owner, so the counter never hands it out, nor an id still live.
  for (int tries = 0; tries < TURRET_MAX_ID; ++tries) {
    const int id = id_counter;
    // The counter wraps from 10000 to 1. The pool has 200 slots, so a free id turns up well before
    // the tries run out.
    id_counter = id_counter >= TURRET_MAX_ID ? 1 : id_counter + 1;
    if (!Find(id)) return id;
  }
  return -1;
}

// Success is returned for a quiet refusal too; the caller learns whether a turret was made by
// whether the id was written.
int Turret::Spawn(const Turret_Spawn &spawn, int *id) {
  const int type = spawn.type, owner = spawn.owner;
  // The test is "more than", so with 198 alive one more is still made.
  if (count > TURRET_MAX_LIVE) return 1;
  // The type indexes kTurret_Types below, so a bad one has to stop here.
  if (type < 0 || type >= TURRET_TYPES) {
    D3DError_Log.Error_Printf("%s - INVALID type %d expected 0 .. %d", Here().text, type, TURRET_TYPES - 1);
    return 0;
  }
  if (!D3DMesh.GetMesh(MESH_BRICK_MESH_DUAL_TURRET)) return Fail("Turret::Spawn - NULL Mesh");
  Turret_Record t;
  // Whatever is not set below starts at 0, including the reload clock, the barrel's height and the
  // visible flag that Frame_Move wants before a turret may fire.
  std::memset(static_cast<void *>(&t), 0, sizeof t);
  if (!D3DMesh.Get_Bounding_Box(MESH_BRICK_MESH_DUAL_TURRET, &t.mesh_min, &t.mesh_max))
    return Fail("Turrets::Spawn - D3DMesh.Get_Bounding_Box FAILED");
  const Turret_Type &k = kTurret_Types[type];
  t.position = t.previous_position = spawn.position;
  t.vector = spawn.vector;
  t.yaw_axis = Vec3{0.0f, 0.0f, 1.0f};
  t.pitch_axis = Vec3{1.0f, 0.0f, 0.0f};
  t.scale = spawn.scale;
  t.type = type;
  t.owner = owner;
  t.score_value = spawn.score_value;
  t.yaw = t.target_yaw = Wrap_Degrees(spawn.yaw);
  t.turn_rate = spawn.turn_rate;
  t.energy = spawn.energy;
  t.max_energy = spawn.max_energy;
  t.fire_interval = k.fire_interval;
  t.bullet_kind = k.bullet_kind;
  t.recoil_speed = k.recoil_speed;
  // The tiny range keeps a dummy mount from following ships: practically no distance falls within
  // it.
  t.range = type == 0 ? 0.001f : spawn.squared_range;
  t.aim_tolerance = 20.0f;
  t.shadow = spawn.shadow;
  t.can_target = 1;
  // Aliens aim at the ship they picked; bricks at whichever is nearer once they first aim.
  t.target_player = owner >= TURRET_FIRST_BRICK_OWNER ? 4 : D3DPlayer.Pick_Target_Player();
  t.material.diffuse = t.material.ambient = Gpu_Colour{0.6f, 0.6f, 0.6f, 1.0f};
  t.material.specular = Gpu_Colour{1.0f, 1.0f, 1.0f, 1.0f};
  t.material.power = 20.0f;
  t.id = Next_Id();
  if (t.id < 0) return 1;
  // Gives Grab_Matrix a usable pose before the first Frame_Move.
  Build_Matrices(t);
  if (!Enqueue_Turret(t)) return Fail("Turrets::Spawn - Enqueue_Turret FAILED");
  D3DStats.Count_Total(STATS_PAIR_TURRETS);
  // The lookup proves the pool really took the turret, since Enqueue_Turret also returns 1 when it
  // is full.
  if (id && Find(t.id)) *id = t.id;
  return 1;
}

int Turret::Update_Turret(int id, std::uint8_t can_target, float energy, const Vec3 &position, const Vec3 &scale,
                          const Gpu_Material &material) {
  Turret_Record *t = Find(id);
  if (!t) return 0;
  // Yaw is not among the values passed in: the turret keeps its own aim while the owner moves it.
  t->previous_position = t->position;
  t->can_target = can_target;
  t->energy = energy;
  t->position = position;
  t->scale = scale;
  t->material = material;
  return 1;
}

int Turret::Grab_Matrix(int id, Gpu_Matrix *out, std::uint8_t barrel) {
  Turret_Record *t = Find(id);
  if (!t || !out) return 0;
  *out = barrel ? t->barrel_matrix : t->base_matrix;
  return 1;
}

int Turret::Brick_Turret(Brick_Record &b) {
  // The brick's id has three states: below 0 the turret has gone for good, 0 means it has still to
  // be made, and above 0 it is live.
  if (b.turret_id < 0) return 1;
  if (b.turret_id == 0) {
    int type = b.type_parameter;
    if (type < 0 || type >= TURRET_TYPES) {
      D3DError_Log.Log_Printf("Turret::Brick_Turret - brick %d asks for turret type %d; it gets a plain mount",
                              b.unique_id, type);
      type = 0;
      // Writing the type back keeps the message from being logged again if the spawn is refused
      // and the brick asks once more.
      b.type_parameter = 0;
    }
    // The value is used as a squared range: the default of 500 reaches about 22.4 units.
    const float range = b.trigger_value > 0.0f ? b.trigger_value : kBrick_Default_Range;
    const float turn = b.spin_frequency > 0.0f ? b.spin_frequency : kBrick_Default_Turn_Rate;
    // Without a full energy of its own the brick's present energy counts as full, so the bar
    // appears at the first loss.
    const float full = b.full_energy > 0.0f ? b.full_energy : b.energy;
    int id = 0;
    const Turret_Spawn spawn{.type = type,
                             .owner = b.unique_id,
                             .energy = b.energy,
                             .max_energy = full,
                             .scale = b.scale,
                             .position = b.position,
                             .vector = b.direction,
                             .yaw = b.rotation_angle,
                             .score_value = b.points,
                             .turn_rate = turn,
                             .squared_range = range,
                             .shadow = b.shadow};
    if (!Spawn(spawn, &id)) return Fail("Bricks::Frame_Move - Turret.Spawn FAILED");
    // A full reservoir leaves the brick asking again next frame.
    b.turret_id = id;
    return 1;
  }
  if (!Update_Turret(b.turret_id, b.active, b.energy, b.position, b.scale, b.material_1)) b.turret_id = -1;
  return 1;
}

// ---------------------------------------------------------------- frame

void Turret::Build_Matrices(Turret_Record &t) {
  // Scale, then turn, then move: the turn has to happen about the mount's own origin, or the
  // turret would swing round the world's.
  const Gpu_Matrix scale = Mat_Scaling(t.scale.x, t.scale.y, t.scale.z);
  const Gpu_Matrix turn = Mat_Rotation_Axis(t.yaw_axis, (-180.0f - t.yaw) * kDegrees);
  const Gpu_Matrix pitch = Mat_Rotation_Axis(t.pitch_axis, t.pitch * kDegrees);
  const Gpu_Matrix turned = Mat_Multiply(scale, turn);
  t.base_matrix = Mat_Multiply(turned, Mat_Translation(t.position.x, t.position.y, t.position.z));
  // The barrel slides back along its own line as it recoils.
  const float back = t.recoil_offset * 0.26f;
  // (sin yaw, cos yaw) is the reverse of the way the barrel points. At yaw 0 it points along -y
  // and slides up to 0.26 toward +y, with the pitch and the scale left out of it.
  const float s = std::sin(t.yaw * kDegrees), c = std::cos(t.yaw * kDegrees);
  // Pitch comes before the turn, so the barrel tips about the model's own x axis whatever way the
  // mount faces.
  t.barrel_matrix = Mat_Multiply(Mat_Multiply(Mat_Multiply(scale, pitch), turn),
                                 Mat_Translation(t.position.x + s * back, t.position.y + c * back, t.position.z));
}

int Turret::Target(Turret_Record &t, float dt) {
  // Cleared first, so that the early returns below leave the gun unable to fire.
  t.on_target = 0;
  int chosen = -1;
  const Vec3 aim = Turret_Aim_Point(t.position, chosen);
  // With no ship flying the last choice stays; Fire then stops at its test for an active ship.
  if (chosen >= 0) t.target_player = chosen;
  Vec3 d = Vec3_Subtract(aim, t.position);
  const bool brick = t.owner >= TURRET_FIRST_BRICK_OWNER;
  const Player_Record &p0 = D3DPlayer.players[0];
  if (brick || Distance_Squared(p0.position, t.position) <= t.range) {
    // A brick's turret is never idle, whatever the distance.
    t.idle = 0;
  } else {
    // The vector is taken as a point to face, since the turret's own position is subtracted from
    // it. If the two coincide in x and y, the yaw stays as it is.
    d = Vec3{t.vector.x - t.position.x, t.vector.y - t.position.y, 0.0f};
    t.idle = 1;
    if (d.x == 0.0f && d.y == 0.0f) return 1;
  }
  // The radar value scales the squared range: 0.5 with a range of 500 leaves 250, about 15.8
  // units. Beyond it the turret stops turning and stays off target.
  if (!t.idle && d.x * d.x + d.y * d.y + d.z * d.z > D3DBricks.radar * t.range) return 1;
  t.target_yaw = Turret_Yaw_Of(d.x, d.y);
  float error = std::fabs(t.yaw - t.target_yaw);
  // The shorter way round: yaw 355 against a target of 10 differs by 345, which becomes 15 and is
  // within the tolerance of 20.
  if (error > 180.0f) error = 360.0f - error;
  // Judged on the yaw before this frame's turn.
  t.on_target = error < t.aim_tolerance;
  t.yaw = Turret_Turn(t.yaw, t.target_yaw, t.turn_rate, dt);
  return 1;
}

int Turret::Tilt(Turret_Record &t, float dt) {
  t.pitch = Turret_Tilt(t.position, t.yaw, t.can_target != 0, t.barrel_direction, dt);
  return 1;
}

int Turret::Recoil(Turret_Record &t, float dt) {
  if (t.recoiling) {
    // Turrets recoil, and so fire, more slowly as the power cubes go.
    float f = t.idle ? 1.0f : std::fmax(D3DBricks.speed_factor, 0.15f);
    // The cap lets a kNever speed finish in one frame when f is 1. At the floor of 0.15 it moves
    // 54 degrees a frame and takes four frames to pass 180.
    t.recoil_phase += f * std::fmin(t.recoil_speed * dt, 360.0f);
    if (t.recoil_phase > 180.0f) {
      t.recoil_phase = 0.0f;
      t.recoiling = 0;
      // The pause after a recoil comes on top of the type's own interval, not in place of it.
      t.reload_clock = std::fmax(t.reload_clock, kReload_After_Recoil);
    }
  }
  // The sine of 0 to 180 takes the barrel back and home again, furthest at 90.
  t.recoil_offset = std::sin(t.recoil_phase * kDegrees);
  return 1;
}

int Turret::Fire(Turret_Record &t, float dt) {
  const Turret_Type &k = kTurret_Types[t.type];
  if (k.shot == SHOT_NONE) return 1;
  // At the cap it returns before the clock is touched, so the reload stands still until the count
  // drops.
  if (t.type == 3 && D3DBullets.hostile_homing_count >= kMax_Hostile_Homing) return 1;
  // The clock runs during the recoil too, so the interval counts from the shot. Type 3 recoils for
  // 0.225 of its 1 second and then has about 0.775 left, which the 0.25 floor in Recoil does not
  // change.
  t.reload_clock = std::fmax(t.reload_clock - dt, 0.0f);
  if (t.recoiling || !t.on_target || t.reload_clock > 0.0f) return 1;
  // Set before the tests below, so a shot held back by a missing ship or a brick in the way still
  // costs the full interval. Types with an interval of 0 try again next frame.
  t.reload_clock = t.fire_interval;
  // Guards the index below: a fresh brick turret holds 4 here until Target picks a ship.
  if (t.target_player < 0 || t.target_player > 1) return 1;
  const Player_Record &target = D3DPlayer.players[t.target_player];
  if (!target.active) return 1;
  // The y scale counts twice, here and inside the barrel matrix, so the muzzle's distance goes
  // with its square.
  const Vec3 muzzle = Vec3_Transform_Coord(Vec3{0.0f, t.scale.y * kTurret_Muzzle_Reach, 0.0f}, t.barrel_matrix);
  const Vec3 direction = t.barrel_direction;
  // A turret stands on a single owner, so its id fills both places.
  if (Turret_Line_Blocked(target.position, muzzle, direction, t.owner, t.owner)) return 1;
  const Vec3 flight = Vec3_Scale(direction, 2.0f);
  if (k.shot == SHOT_MISSILE) {
    if (!D3DFixture_Shots.Missile(1, t.owner, 0.01f, muzzle, flight))
      return Fail("Turret::Fire D3DMissiles.Spawn FAILED");
  } else if (!D3DFixture_Shots.Bullet(t.bullet_kind, t.owner, 100, t.scale.x * k.shot_size, 1.0f, muzzle, flight)) {
    return Fail("Turret::Fire Spawn FAILED");
  }
  if (k.muzzle_flash) {
    const Vec3 drift = Vec3_Scale(direction, 0.01f);
    if (!D3DExplosions.Spawn(EXPLOSION_SWIRL, t.scale.x * 2.5f, 6, std::rand() % 360, muzzle, drift))
      return Fail("Turret::Fire D3DExplosions.Spawn FAILED");
  }
  if (!Attract_Play_Proper() && !D3DSfx.Play(k.sound, t.position.x, t.position.y, t.position.z))
    return Fail("Turret::Fire D3DSfx.Play() FAILED");
  // The recoil starts after the shot has been made, and while it lasts the next shot is held back.
  t.recoiling = 1;
  t.recoil_phase = 0.0f;
  return 1;
}

int Turret::Energy_Bar(Turret_Record &t) {
  const int bar = TURRET_BAR_ID_BASE + t.id;
  // A turret that can't be targeted loses its bar, and the test on can_target below keeps it from
  // coming back in the same frame.
  if (!t.can_target && t.energy_bar) {
    D3DEnergy_Bars.Remove_Energy_Bar(bar);
    t.energy_bar = 0;
  }
  // Once shown, the bar stays even if the energy returns to full.
  if (t.energy_bar) {
    if (!D3DEnergy_Bars.Update_Energy_Bar(0, bar, t.energy, t.position.x, t.position.y, t.position.z))
      return Fail("Turrets::Energy_Bar - Update_Energy_Bar FAILED");
  } else if (t.can_target && t.owner >= TURRET_FIRST_BRICK_OWNER && t.energy < t.max_energy) {
    if (!D3DEnergy_Bars.Spawn(0, bar, t.position.x, t.position.y, t.position.z, t.energy, t.max_energy, 1.8f))
      return Fail("Turrets::Energy_Bar - Spawn FAILED");
    t.energy_bar = 1;
  }
  return 1;
}

int Turret::Render(Turret_Record &t) {
  const std::uint8_t shadow = t.shadow && D3DSettings.record.shadows ? 1 : 0;
  const float n = D3DGlobals.near_plane, f = D3DGlobals.far_plane;
  const Vec3 &p = t.position;
  D3DRender.Enqueue_Mesh({.mesh_number = MESH_BRICK_MESH_DUAL_TURRET,
                          .mesh = D3DMesh.GetMesh(MESH_BRICK_MESH_DUAL_TURRET),
                          .world = &t.base_matrix,
                          .position = p,
                          .box_min = &t.world_min,
                          .box_max = &t.world_max,
                          .material = &t.material,
                          .fog = 1,
                          .fog_start = n,
                          .fog_end = f});
  // Type 4 is drawn without a barrel. The barrel passes use the base's box, since no other is
  // computed.
  if (t.type != 4)
    D3DRender.Enqueue_Mesh({.mesh_number = MESH_TURRET_BARRELS,
                            .mesh = D3DMesh.GetMesh(MESH_TURRET_BARRELS),
                            .world = &t.barrel_matrix,
                            .position = p,
                            .box_min = &t.world_min,
                            .box_max = &t.world_max,
                            .material = &t.material,
                            .fog = 1,
                            .fog_start = n,
                            .fog_end = f});
  // The shadow meshes reuse the base and barrel matrices but go in with visible at 0 and shadow at
  // 1.
  if (shadow) {
    D3DRender.Enqueue_Mesh({.mesh_number = MESH_TURRET_BASE_SHADOW,
                            .mesh = D3DMesh.GetMesh(MESH_TURRET_BASE_SHADOW),
                            .world = &t.base_matrix,
                            .position = p,
                            .box_min = &t.world_min,
                            .box_max = &t.world_max,
                            .material = &t.material,
                            .shadow = 1,
                            .fog = 1,
                            .visible = 0,
                            .fog_start = n,
                            .fog_end = f});
    if (t.type != 4)
      D3DRender.Enqueue_Mesh({.mesh_number = MESH_TURRET_BARREL_SHADOW,
                              .mesh = D3DMesh.GetMesh(MESH_TURRET_BARREL_SHADOW),
                              .world = &t.barrel_matrix,
                              .position = p,
                              .box_min = &t.world_min,
                              .box_max = &t.world_max,
                              .material = &t.material,
                              .shadow = 1,
                              .fog = 1,
                              .visible = 0,
                              .fog_start = n,
                              .fog_end = f});
  }
  return 1;
}

int Turret::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Turret::Frame_Move");
  // A pause still draws the turrets; with no time passing, the turning, pitching, recoil and
  // reload stand still.
  const float dt = D3DGlobals.paused ? 0.0f : frame_time;
  // A freeze or a pending portal stops aiming, recoil and firing, while the barrel still pitches.
  const bool held = D3DFreeze.frozen || D3DPortal.pending;
  Turret_Record *next = nullptr;
  for (Turret_Record *t = head; t; t = next) {
    // Taken now because the turret may be dequeued further down.
    next = t->next;
    // The box test needs the pose the owner has just written.
    Build_Matrices(*t);
    Transform_Box(t->mesh_min, t->mesh_max, t->base_matrix, t->world_min, t->world_max);
    const bool alien = t->owner < TURRET_FIRST_BRICK_OWNER;
    // An alien's turret within 80 of the scroll line is worked on even when its box is out of
    // view.
    if (!D3DCamera.Box_Visible(t->world_min, t->world_max) &&
        !(alien && std::fabs(t->position.y - D3DWarp.distance) < 80.0f)) {
      t->visible = 0;
      // The energy test is skipped as well, so a spent turret out of view stays in the list until
      // it is reached again.
      continue;
    }
    if (!held && t->can_target && !Target(*t, dt)) return Fail("Turret::Frame Move - Target FAILED");
    if (!Tilt(*t, dt)) return Fail("Turret::Frame Move - Tilt FAILED");
    const bool fly_in_low = D3DBomber.fly_in && t->position.z >= -12.5f;
    // The visible flag is last frame's, so a turret does not fire in the first frame it comes into
    // view.
    if (!held && t->can_target && !t->idle && t->visible && !fly_in_low) {
      if (!Recoil(*t, dt)) return Fail("Turret::Frame Move - Recoil FAILED");
      if (!Fire(*t, dt)) return Fail("Turret::Frame Move - Fire FAILED");
    }
    if (!Energy_Bar(*t)) return Fail("Turret::Frame Move - Energy_Bar FAILED");
    if (!t->in_use || t->energy <= 0.0f) {
      if (t->energy <= 0.0f) D3DStats.Count_Hit(STATS_PAIR_TURRETS);
      if (!Dequeue_Turret(t)) return 0;
      continue;
    }
    // Yaw, pitch and recoil have changed since the first build, so it is done again for drawing.
    // Fire has already used the earlier barrel matrix for its muzzle.
    Build_Matrices(*t);
    if (!Render(*t)) return 0;
    t->visible = 1;
  }
  return 1;
}

// ---------------------------------------------------------------- destruction

int Turret::Explode(Turret_Record &t, int killer) {
  // The turret itself is left in the list; the caller dequeues it. Other killers, or a turret that
  // can't be targeted, get the sound without a score.
  if (t.can_target && (killer == 0 || killer == 1)) {
    D3DPlayer.Add_Score(killer, t.score_value);
    // The pop-up shows the score with the player's multiplier, while Add_Score is given the plain
    // value.
    const int shown = static_cast<int>(t.score_value * D3DPlayer.players[killer].score_multiplier);
    // The pop-up once took a sideways drift it never used; its draw stays, as the recorded games' random
    // sequence counts it.
    static_cast<void>(Random_Signed());
    if (!D3DBonus.Spawn(shown, 8, 305 - std::rand() % 64, 0.5f, -1.0f, t.position))
      return Fail("Turrets::Explode - Bonus.Spawn FAILED");
  }
  if (!D3DSfx.Play(SFX_EXPLOSION3, t.position.x, t.position.y, t.position.z))
    return Fail("Turrets::Explode - D3DSfx.Play FAILED");
  return 1;
}

int Turret::Explode_All_Turrets(int killer) {
  // The smart bomb clears what is in view: the band of 25 either side of the scroll line.
  const float scroll = D3DWarp.distance;
  Turret_Record *next = nullptr;
  for (Turret_Record *t = head; t; t = next) {
    next = t->next;
    const float y = t->position.y - scroll;
    // A turret exactly 25 away is spared.
    if (y <= -25.0f || y >= 25.0f) continue;
    if (!Explode(*t, killer)) return Fail("Turret::Explode_All_Turrets - Explode FAILED");
    D3DStats.Count_Hit(STATS_PAIR_TURRETS);
    // A brick that owned this turret gets 0 from its next Update_Turret and marks its id -1.
    if (!Dequeue_Turret(t)) return 0;
  }
  return 1;
}
