// The ship records: start values, score, damage, healing and the small queries other modules make.
#include "player/player.h"

#include "frontend/finale.h"
#include "frontend/score.h"
#include "frontend/stats.h"
#include "graphics/asset_ids.h"
#include "graphics/collision.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/zoom.h"
#include "player/freeze.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/autoplay.h"
#include "world/warp.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

Player D3DPlayer;

namespace {

// Muzzles, nose, tail and exhaust points of the two ship models.
constexpr Vec3 kHard_Points[2][HARD_POINT_COUNT] = {
    {{-1.1f, -1.421f, 0.33f},
     {1.1f, -1.421f, 0.33f},
     {-1.1f, 0.0f, 0.33f},
     {1.1f, 0.0f, 0.33f},
     {0.0f, 1.0f, 0.0f},
     {0.0f, -1.0f, -0.23f},
     {-0.65f, -0.84f, 0.08f},
     {0.65f, -0.84f, 0.08f}},
    {{-0.68f, -0.25f, 0.235f},
     {0.68f, -0.25f, 0.235f},
     {-0.72107f, 0.61f, 0.33f},
     {0.72107f, 0.61f, 0.33f},
     {0.0f, 1.0f, 0.07498f},
     {0.0f, -1.3821f, 0.08355f},
     {-0.95f, 0.0f, 0.33f},
     {0.95f, 0.0f, 0.33f}},
};

// Indexed by game_mode, giving 40, 35 and 15. Reset brings the mode into range before reading it.
constexpr float kMax_Energy_By_Mode[3] = {40.0f, 35.0f, 30.0f * 0.5f};

bool Valid_Id(int id) { return id >= 0 && id < PLAYER_COUNT; }

} // namespace

Player::Player() {
  std::memset(players, 0, sizeof players);
  for (Player_Record &p : players) {
    p.respawn_time = -1.0f;
    // -1 means no light is held. Reset releases any other value, so the zero left by memset would
    // make the first Reset give back slot 0.
    p.light_slot = -1;
  }
}

int Player::One_Time_Init() {
  TRACE_METHOD("Player::One_Time_Init");
  return 1;
}

int Player::Cleanup() {
  TRACE_METHOD("Player::Cleanup");
  return 1;
}

// Returns a ship to its starting state by wiping the record and filling it in again; a field not
// named below ends up zero. The two ships differ in lives, in x position and in the shared values
// that only ship 0 resets.
int Player::Reset(int id) {
  TRACE_METHOD("Player::Reset");
  if (!Valid_Id(id)) {
    D3DError_Log.Error_Printf("Player::Reset Player Bad ID");
    return 0;
  }
  // Both ships share the scroll, so resetting the wingman leaves it running.
  if (id == 0) {
    scroll_speed = 0.0f;
    target_scroll_speed = 4.0f;
  }
  Player_Record &p = players[id];
  // What another module parked in the record survives only where the reset does not say otherwise.
  const std::uint8_t autoplaying = p.autoplaying;
  const double score = p.score;
  const std::int32_t wave = p.wave;
  // Kept only so that the light can be released after the wipe; it is not written back to the
  // record.
  const std::int32_t light_slot = p.light_slot;
  const Vec3 autoplay_target = p.autoplay_target;
  const std::int32_t autoplay_order = p.autoplay_order, autoplay_path = p.autoplay_path;
  const float autoplay_distance = p.autoplay_distance;
  std::memset(&p, 0, sizeof p);
  p.autoplaying = autoplaying;
  // Score and wave last through the reset only while D3DAutoplay.on is set; otherwise they are set
  // to 0 and 1 further down.
  p.score = score;
  p.wave = wave;
  p.autoplay_target = autoplay_target;
  p.autoplay_order = autoplay_order;
  p.autoplay_path = autoplay_path;
  p.autoplay_distance = autoplay_distance;

  p.id = id;
  p.lives = id == 0 ? 3 : 1;
  p.score_multiplier = 1.0f;
  p.active = 1;
  p.auto_fire = 1;
  p.dual_laser = 1;
  p.local_position = {id == 1 ? 10.0f : 0.0f, 0.0f, 0.0f};
  p.position = {p.local_position.x, D3DWarp.distance + p.local_position.y, p.local_position.z};
  p.explosion_scale = 0.75f;
  p.thrust = 15.0f;
  // A whole number from 3 to 12.
  p.rock_limit = static_cast<float>(3 + std::rand() % 10);
  p.fire_period = 0.101f;
  p.laser_power = 1.0f;
  p.death_particles = 120;
  p.death_explosion_type = 0;
  p.death_colour_ramp = 28;
  p.scale = 1.0f;
  p.regen_step = 0.75f;
  p.regen_period = 10.0f;
  p.fuel = 100.0f;
  p.max_fuel = 100.0f;
  p.power = 1.0f;
  p.slow_bullets_time = -1.0f;
  p.reverse_time = -1.0f;
  p.heat_seeker_time = -1.0f;
  p.respawn_time = -1.0f;
  p.score_sapper_time = -1.0f;
  p.multiplier_time = -1.0f;
  p.last_powerup = -1;
  p.bomb_aim = 1.0f;
  p.world_matrix = Mat_Identity();
  p.material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  p.material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  p.material.specular = {0.9f, 0.9f, 0.9f, 1.0f};
  p.material.power = 50.0f;

  // Each ship has its own shield alarm at SFX_SHIELDS_LOW plus its id, so those two sounds must
  // keep consecutive ids. The fuel alarm is shared.
  if (!D3DSfx.Stop_Looping(SFX_SHIELDS_LOW + id) || !D3DSfx.Stop_Looping(SFX_FUEL_LOW)) {
    D3DError_Log.Error_Printf("Player::Reset - D3DSfx.Stop_Looping FAILED");
    return 0;
  }

  Settings_Record &s = D3DSettings.record;
  // A settings file from elsewhere may hold any mode; an unknown one plays as the easiest.
  std::uint32_t mode = s.game_mode < 3 ? s.game_mode : 0;
  p.max_energy = kMax_Energy_By_Mode[mode];
  p.energy = p.max_energy;

  if (!D3DAutoplay.on) {
    p.score = 0.0;
    p.wave = 1;
    if (id == 0) D3DScore.extra_life_counter = 1;
  }

  // The wingman always flies the same model as ship 0.
  s.player_option[1] = s.player_option[0];
  const int model = s.player_option[id] != 0 ? 1 : 0;
  p.mesh_number = model ? MESH_PLAYER_MESH_1 : MESH_PLAYER_MESH_0;
  p.mesh = D3DMesh.GetMesh(p.mesh_number);
  std::memcpy(p.hard_points.local, kHard_Points[model], sizeof p.hard_points.local);
  std::memcpy(p.hard_points.world, kHard_Points[model], sizeof p.hard_points.world);
  if (light_slot != -1) D3DLights.Release_Light(light_slot);
  p.light_slot = -1;

  p.clone = 0;
  Reset_Weapon(p);
  game_over = 0;
  game_over_timer = 0.0f;

  // Has to follow the choice of model, since the box is fetched by mesh_number.
  // Construct_Bounding_Box comes last, once the new box and position are in place.
  if (!D3DMesh.Get_Bounding_Box(p.mesh_number, &mesh_box_min[id], &mesh_box_max[id]) ||
      !Collision::Maximise_Bounding_Box(&mesh_box_min[id], &mesh_box_max[id])) {
    D3DError_Log.Error_Printf("Player::Reset - D3DMesh.Get_Bounding_Box FAILED");
    return 0;
  }
  return Construct_Bounding_Box(p);
}

int Player::Reset_Weapon(Player_Record &record) {
  record.bombs = 5;
  // The number of bombs that Degrade_Weapon hands back.
  record.bomb_reload = 5;
  record.weapon_level = 0;
  return 1;
}

// Takes away one weapon level, stopping at 0, and ends the heat seeker, but refills the bombs to
// bomb_reload.
int Player::Degrade_Weapon(int id) {
  if (!Valid_Id(id)) {
    D3DError_Log.Error_Printf("Player::Degrade_Weapon - INVALID ID %d", id);
    return 0;
  }
  Player_Record &p = players[id];
  p.heat_seeker_time = 0.0f;
  p.bombs = p.bomb_reload;
  p.weapon_level = p.weapon_level > 0 ? p.weapon_level - 1 : 0;
  return 1;
}

// The id is ignored: points from either ship go to record 0 under record 0's multiplier, so 500
// points at 2 add 1000. Nothing is added in attract play or autoplay, or while ship 0 is inactive,
// unless the finale is running. These cases still return 1, so callers cannot tell that no points
// were given.
int Player::Add_Score(int, float points) {
  Player_Record &p = players[0];
  if (Attract_Play() || D3DAutoplay.on) return 1;
  if (!D3DFinale.running && !p.active) return 1;
  p.score += static_cast<double>(points) * p.score_multiplier;
  if (p.score > PLAYER_SCORE_CAP) p.score = PLAYER_SCORE_CAP;
  return 1;
}

// Only lowers energy, down to 0 at most; it does not touch lives or active. A hit that is ignored
// also returns 1, and 0 is kept for a bad id.
int Player::Damage(int id, float amount) {
  if (!Valid_Id(id)) {
    D3DError_Log.Error_Printf("Player::Damage - INVALID ID %d", id);
    return 0;
  }
  Player_Record &p = players[id];
  if (p.shield_time > 0.0f || p.invulnerable || D3DFreeze.frozen || D3DZoom.Blocking() || D3DStats.showing) return 1;
  p.energy -= amount;
  if (p.energy < 0.0f) p.energy = 0.0f;
  return 1;
}

int Player::Heal_All_Players() {
  // Ship 0 is brought back into play even if it had left the field; the wingman is healed only if
  // already active.
  players[0].active = 1;
  for (int id = 0; id < PLAYER_COUNT; ++id) {
    Player_Record &p = players[id];
    if (!p.active) continue;
    p.energy = p.max_energy;
    if (id == 0) p.bombs = 5;
    // Damage takes nothing from a ship while this is above 0.
    p.shield_time = 1.5f;
    p.roll = 0.0f;
    p.pitch = 0.0f;
    p.flipped = 0;
    // Only tops up; fuel already above the maximum is left alone.
    if (p.max_fuel > p.fuel) p.fuel = p.max_fuel;
    p.power = 1.0f;
    if (!D3DSfx.Stop_Looping(SFX_FUEL_LOW) || !D3DSfx.Stop_Looping(SFX_SHIELDS_LOW + id)) {
      D3DError_Log.Error_Printf("Player::Heal_All_Players - D3DSfx.Stop Looping FAILED");
      return 0;
    }
    p.low_fuel_alarm = 0;
    p.claxon_on = 0;
  }
  return 1;
}

// With both ships active each is picked half the time, as 0 to 4 gives ship 0 and 5 to 9 the
// wingman. With neither active it returns 0, so the result is a usable index in every case.
int Player::Pick_Target_Player() {
  if (!players[1].active) return 0;
  if (!players[0].active) return 1;
  return std::rand() % 10 >= 5 ? 1 : 0;
}

bool Player::Any_Player_Immune() const {
  for (const Player_Record &p : players) {
    // A flag left set on a ship without energy does not count, except for record 0 in attract
    // play.
    bool counts = p.energy > 0.0f || (&p == &players[0] && Attract_Play());
    if (counts && p.invulnerable) return true;
  }
  return false;
}

bool Player::Any_Player_Status_B() const {
  for (const Player_Record &p : players) {
    // Lives count here as well as energy, so a ship waiting between lives still passes.
    bool counts = p.lives > 0 || p.energy > 0.0f || (&p == &players[0] && Attract_Play());
    if (counts && p.score_sapper) return true;
  }
  return false;
}

bool Player::Any_Player_Status_C() const {
  for (const Player_Record &p : players) {
    bool counts = p.lives > 0 || p.energy > 0.0f || (&p == &players[0] && Attract_Play());
    if (counts && p.boost) return true;
  }
  return false;
}

// Stretches each ship's box by 20 units both ways along y, so a ship spanning 100 to 102 is tested
// as 80 to 122. Returns the index of the first active ship that overlaps, ship 0 before the
// wingman, or -1 for none.
int Player::Bounding_Box_Collision(const Vec3 &box_min, const Vec3 &box_max) const {
  for (int i = 0; i < PLAYER_COUNT; ++i) {
    const Player_Record &p = players[i];
    if (!p.active) continue;
    Vec3 lo = {p.box_min.x, p.box_min.y - 20.0f, p.box_min.z};
    Vec3 hi = {p.box_max.x, p.box_max.y + 20.0f, p.box_max.z};
    if (Collision::Boxes_Overlap(&lo, &hi, &box_min, &box_max)) return i;
  }
  return -1;
}

int Player::Explosion_Push(float x, float y, float z, float force) {
  for (Player_Record &p : players) {
    if (!p.active) continue;
    double d2 = Collision::Distance_Squared(x, y, z, p.position.x, p.position.y, p.position.z);
    if (d2 > 900.0) continue;
    // The push fades with the squared distance, out to 30 units: at 15 units it is 1 - 225/900, or
    // 0.75.
    float falloff = static_cast<float>(1.0 - d2 / 900.0);
    float dx = p.position.x - x, dy = p.position.y - y, dz = p.position.z - z;
    R3AVuzi.Normalise_Max_Component(dx, dy, dz);
    float push = falloff * force;
    // Squaring makes a strong blast count for much more than a weak one: a force of 1000 at
    // falloff 0.75 gives 750, and then 0.05625. It also drops the sign, so a negative force pushes
    // the same way.
    push = push * push * 1e-7f;
    p.velocity.x += dx * push;
    p.velocity.y += dy * push;
    p.velocity.z += dz * push;
  }
  return 1;
}

void Vector_Normalise(Vec3 *out, float x, float y, float z) {
  float length = std::sqrt(x * x + y * y + z * z);
  // Without this test a zero vector would divide 0 by 0 and hand NaN to the caller.
  if (length == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  *out = {x / length, y / length, z / length};
}

// Puts both ships at z -50 on the current scroll line, with the same x places as Reset uses. Does
// nothing while D3DAutoplay.on is set.
int Player::Reset_View_Points() {
  if (D3DAutoplay.on) return 1;
  for (int i = 0; i < PLAYER_COUNT; ++i) {
    Player_Record &p = players[i];
    float x = i == 0 ? 0.0f : 10.0f;
    p.local_position = {x, 0.0f, -50.0f};
    p.position = {x, D3DWarp.distance, -50.0f};
    p.swoop_ramp = 0.5f;
  }
  return 1;
}
