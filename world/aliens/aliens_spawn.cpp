// The two ways an alien comes into being: Spawn for aliens made by other aliens and the game's
// timers, Spawn_From_Map for the aliens of spawner bricks and zone bosses. Spawner settings are level
// data: they are checked here, and a bad value gets a logged warning and a safe default.
#include "graphics/colour_map.h"

#include "graphics/asset_ids.h"
#include "graphics/mesh.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "world/aliens/aliens.h"
#include "world/aliens/aliens_internal.h"
#include "world/difficulty.h"
#include "world/level_format.h"
#include "world/warp.h"
#include "world/waypoints.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kColour_Ramps = 53;
constexpr float kMap_Sprite_Scale = 0.4f;
constexpr float kWaytack_Start_Speed = 5.0f;
constexpr int kStandard_Weapon = 850;
constexpr float kSpeed_Limit = 2.5f;
constexpr int kAccessory_Force_Field = 4;
constexpr int kMax_Accessory = 8;

// Spin rate and axis by model.
struct Spin {
  float rate, x, y, z;
};
// Indexed by the clamped model number, so the table needs one row for each of the ALIENS_MODELS
// models. A negative rate turns the other way: row 1 spins backwards about z at twelve times the
// common rate of 1.
constexpr Spin kSpin[ALIENS_MODELS] = {
    {1, 1, 1, 1}, {-12, 0, 0, 1}, {1, 1, 1, 1}, {6, 0, 0, 1}, {3, 0, 0, 1}, {1, 0, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1},
    {1, 1, 1, 1}, {1, 1, 1, 1},   {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
};

int Spawn_Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The Black Mamba model's gun points, then its exhaust points, where the model has them.
constexpr Vec3 kMamba_Hardpoints[4] = {
    {-13.6f, -4.0f, 3.0f}, {13.6f, -4.0f, 3.0f}, {-13.6f, 12.2f, 4.7f}, {13.6f, 12.2f, 4.7f}};

// The fields every new alien starts with.
void Start_Record(Alien_Record &a, const Vec3 &position, int model) {
  // Both spawners pass a local record with no initialiser, so this clear is what gives the fields
  // not named below their zero start. It has to come first, or it would wipe the settings that
  // follow.
  std::memset(static_cast<void *>(&a), 0, sizeof a);
  a.active = 1;
  a.solid = 1;
  a.sprite_texture = TEXTURE_BULLET_0;
  a.position = position;
  a.screen_position = position;
  for (Vec3 &p : a.trail)
    p = position;
  a.tail_ring[0] = a.tail_ring[1] = position;
  // The clamp keeps the kSpin lookup inside its table. A map type below ALIENS_FIRST_MESH arrives
  // here as a negative model and becomes model 0.
  a.model = Spawn_Clamp(model, 0, ALIENS_MODELS - 1);
  const Spin &s = kSpin[a.model];
  a.spin[0] = s.rate, a.spin[1] = s.x, a.spin[2] = s.y, a.spin[3] = s.z;
  // For the accessories -1 means none and differs from 0: Spawn_From_Map writes 0 for an alien
  // that carries one, and Remove_Accessories takes away a force field only when its id is above 0.
  a.force_field_id = -1;
  a.turret_id = -1;
  a.light_id = -1;
  a.weapon_code = kStandard_Weapon;
  a.speed_limit = kSpeed_Limit;
  a.fire_class = 1;
  a.bullet_kind = 1;
  a.tail_spacing = 3.0f;
  a.light_offset = Vec3{0.0f, 0.0f, -25.0f};
  a.last_distance = FLT_MAX;
  a.constant_10 = 10;
  a.constant_4 = 4;
  a.killer = ALIENS_NO_KILLER;
  a.waytack_speed = kWaytack_Start_Speed;
  a.retreat_after = -1.0f;
  a.group_id = -1;
  a.path_number = -1;
  a.segment_shrink = 1.0f;
  a.tail_shrink = 1.0f;
  for (int i = 0; i < 4; ++i) {
    a.hardpoint_local[i] = a.model == ALIENS_BLACK_MAMBA_MODEL ? kMamba_Hardpoints[i] : Vec3{0.0f, 0.0f, 0.0f};
    // Until it is first drawn the points sit at its centre.
    a.hardpoint_world[i] = position;
  }
}

// Needs a.model to be set already, since the mesh number comes from it. The caller passes its own
// message, so the log shows which of the two spawners failed.
int Mesh_Box(Alien_Record &a, const char *failure) {
  if (!D3DMesh.Get_Bounding_Box(Aliens_Mesh_Number(a.model), &a.mesh_min, &a.mesh_max)) {
    D3DError_Log.Error_Printf("%s", failure);
    return 0;
  }
  return 1;
}

} // namespace

// The requested path goes in through found_path and the path really used comes back, so a request
// for -1 ends with a real number in the record. Call it after avoids_bricks and seeks_player are
// set: they choose between attack and retreat when no waypoint is found. Both callers ignore the
// result, so a missing path changes the behaviour but does not stop the spawn.
int Aliens::Fill_Path_Point(Alien_Record &a, int path) {
  int order = 0, found_path = path;
  Vec3 point{0.0f, 0.0f, 0.0f};
  if (D3DWaypoints.Nearest_Path_Point(a.position, point, order, found_path)) {
    a.path_point = point;
    a.point_number = order;
    a.path_number = found_path;
    // A new point starts the distance afresh, because a value kept from an earlier point could
    // already be smaller than the first one measured to this point.
    a.last_distance = FLT_MAX;
    return 1;
  }
  // A level without that path: the alien must not fly to a point that is not there.
  D3DError_Log.Error_Printf("Aliens - WARNING ** no waypoint on path %d for alien %d - it %s", path, a.id,
                            a.avoids_bricks || a.seeks_player ? "attacks" : "retreats");
  a.behaviour = a.avoids_bricks || a.seeks_player ? ALIEN_ATTACK : ALIEN_RETREAT;
  return 0;
}

// A refusal because of pause or lack of room returns 1 with *made left null, so a caller that
// needs the alien must test the pointer and not the result. The record is built locally and listed
// last: a failed colour or mesh lookup returns 0 with the list and the counts untouched, though
// the id is used up.
int Aliens::Spawn(const Alien_Spawn_Info &info, Alien_Record **made) {
  if (made) *made = nullptr;
  // Map aliens are taken out of the count, so a level with many spawner bricks does not use up the
  // room for aliens made during play.
  if (D3DGlobals.paused || count - map_aliens > ALIENS_SPAWN_ROOM) return 1;
  Alien_Record a;
  Start_Record(a, info.position, info.model);
  a.id = id_counter;
  // Ids run from ALIENS_FIRST_ID to ALIENS_ID_LIMIT - 1 and then start again. Map aliens draw
  // theirs from a separate counter with its own limits.
  id_counter = id_counter + 1 >= ALIENS_ID_LIMIT ? ALIENS_FIRST_ID : id_counter + 1;
  a.direction = info.direction;
  a.scale_now = a.base_scale = info.scale_now;
  a.behaviour = a.home_behaviour = info.behaviour;
  // ALIEN_PARKED_AVOIDING is only a request: it is stored as ALIEN_PARKED plus the avoids_bricks
  // flag, so later tests for a parked alien need just one value.
  if (info.behaviour == ALIEN_PARKED_AVOIDING) {
    a.behaviour = a.home_behaviour = ALIEN_PARKED;
    a.avoids_bricks = 1;
  }
  a.path_number = info.path_number;
  a.laps = info.laps;
  a.point_limit = info.point_limit;
  a.retreat_after = info.retreat_after;
  a.boss = a.has_light = info.boss;
  if (a.boss) a.avoids_bricks = 1;
  if (a.behaviour == ALIEN_FOLLOW_PATH) Fill_Path_Point(a, info.path_number);

  const int level = D3DDifficulty.Get();
  // Level 1 leaves the base as it is and each level above adds one point: a base of 5 at level 3
  // gives 7. Both figures are held at 1 or more, so no alien starts out dead, and the maximum is
  // then raised to the energy if it is lower.
  const float max_energy = static_cast<float>(info.max_energy_base + level - 1);
  const float energy = static_cast<float>(info.energy_base + level - 1);
  a.max_energy = max_energy < 1.0f ? 1.0f : max_energy;
  a.energy = energy < 1.0f ? 1.0f : energy;
  if (a.max_energy < a.energy) a.max_energy = a.energy;

  a.scale = info.scale;
  a.segments = Spawn_Clamp(info.segments, 0, 1);
  // A shrink of 0 counts as not given and becomes 1, which leaves the size unchanged.
  a.segment_shrink = info.segment_shrink == 0.0f ? 1.0f : info.segment_shrink;
  a.scale_vector = Vec3{info.scale, info.scale, info.scale};
  a.tail_count = Spawn_Clamp(info.tail_count, 0, 1);
  a.tail_shrink = info.tail_shrink;
  a.tail_ramp = info.tail_ramp;
  a.cycling_tails = info.cycling_tails;
  a.colour_ramp = info.colour_ramp;
  a.colour_index = info.colour_index;
  if (!Colour_Map::Map_RGB(info.colour_ramp, info.colour_index, &a.colour[0], &a.colour[1], &a.colour[2])) {
    D3DError_Log.Error_Printf("Aliens::Spawn - Map_RGB FAILED");
    return 0;
  }
  std::memcpy(a.base_colour, a.colour, sizeof a.colour);
  a.tail_effect = a.home_tail_effect = info.tail_effect;
  a.spare_effect = info.spare_effect;
  a.shot_strength = info.shot_strength;
  a.score_value = info.score_value;
  a.speed = info.speed;
  a.group_id = info.group_id;
  a.drop_count = Spawn_Clamp(info.drop_count, 0, ALIENS_MAX_DROP_COUNT);
  a.dodge_shots = a.drop_count * 5 + 5;
  a.drop_kind = 0;

  a.target_player = D3DPlayer.Pick_Target_Player();
  // This also catches a path follower that Fill_Path_Point has just turned into an attacker, so it
  // must stay below that call. The direction given in info is replaced by one towards the target
  // ship.
  if (a.behaviour == ALIEN_ATTACK) {
    const Vec3 &ship = D3DPlayer.players[a.target_player].position;
    float x = ship.x - a.position.x, y = ship.y - a.position.y, z = ship.z - a.position.z;
    R3AVuzi.Normalise_Max_Component(x, y, z);
    a.direction = Vec3{x * 1.5f, y * 1.5f, z * 1.5f};
  }
  if (!Mesh_Box(a, "Aliens::Spawn - D3DMesh.Get_Bounding_Box FAILED")) return 0;
  a.bulk = a.boss || a.segments > 1 ? 50.0f : 1.0f;
  // An alien with a segment is sized by its model, one without by its sprite scale.
  // Aliens_Hit_Scale reads the record, so the scale fields have to be filled before this.
  a.contact_size = a.segments >= 1 ? Aliens_Hit_Scale(a) * 35.0f : a.scale_now;
  if (!Enqueue_Alien(a, made)) {
    D3DError_Log.Error_Printf("Aliens::Spawn - Enqueue Alien");
    return 0;
  }
  Count_Level_Alien();
  return 1;
}

int Aliens::Spawn_From_Map(const Map_Alien_Spawn &spawn, Alien_Record **made) {
  if (made) *made = nullptr;
  const int type = spawn.type, behaviour = spawn.behaviour, group_seed = spawn.group_seed;
  int path_number = spawn.path_number, drop_count = spawn.drop_count, accessory = spawn.accessory;
  const Vec3 &position = spawn.position;
  if (count >= ALIENS_MAX_LIVE) {
    // A level that releases more than the list holds loses the extra aliens, not the game.
    D3DError_Log.Log_Printf("Aliens::Spawn_From_Map - the alien list is full (%d) - alien of type %d refused", count,
                            type);
    return 1;
  }
  const int model = type - ALIENS_FIRST_MESH;
  Alien_Record a;
  // The spawner's y is relative to the scroll line, so the distance scrolled so far turns it into
  // a world position.
  Start_Record(a, Vec3{position.x, position.y + D3DWarp.distance, position.z}, model);
  a.id = map_id_counter;
  map_id_counter = map_id_counter + 1 >= ALIENS_MAP_ID_LIMIT ? ALIENS_FIRST_MAP_ID : map_id_counter + 1;

  if (path_number < -1 || path_number >= LEVEL_MAX_PATHS) {
    D3DError_Log.Error_Printf("Aliens::Spawn_From_Map - WARNING ** path %d out of range -1 .. %d - any path is used",
                              path_number, LEVEL_MAX_PATHS - 1);
    path_number = -1;
  }
  if (drop_count < 0 || drop_count > ALIENS_MAX_DROP_COUNT) {
    D3DError_Log.Error_Printf("Aliens::Spawn_From_Map - WARNING ** drop count %d out of range 0 .. %d", drop_count,
                              ALIENS_MAX_DROP_COUNT);
    drop_count = Spawn_Clamp(drop_count, 0, ALIENS_MAX_DROP_COUNT);
  }
  // Drop value k + 2 drops powerup kind k; past the last kind there is nothing to drop.
  int drop_kind = spawn.drop_value - 1;
  // drop_kind holds the powerup kind plus one, with 0 for no drop: value 1 gives 0, value 2 gives
  // 1 and so drops kind 0. The last good result is therefore ALIENS_POWERUP_KINDS itself, which is
  // why the test is > and not >=.
  if (drop_kind > ALIENS_POWERUP_KINDS) {
    D3DError_Log.Error_Printf("Aliens::Spawn_From_Map - WARNING ** drop value %d names no powerup - no drop",
                              spawn.drop_value);
    drop_kind = 0;
  }
  if (accessory < 0 || accessory > kMax_Accessory) {
    D3DError_Log.Error_Printf("Aliens::Spawn_From_Map - WARNING ** accessory %d out of range 0 .. %d - none", accessory,
                              kMax_Accessory);
    accessory = 0;
  }

  // Whatever a map alien does first, its home behaviour is to follow a path, whereas Spawn makes
  // the two the same.
  a.home_behaviour = ALIEN_FOLLOW_PATH;
  a.behaviour = behaviour;
  if (behaviour == ALIEN_PARKED_AVOIDING) {
    a.behaviour = ALIEN_PARKED;
    a.avoids_bricks = 1;
  }
  a.boss = a.has_light = spawn.boss;
  if (spawn.boss) a.avoids_bricks = 1;
  a.seeks_player = spawn.seeks_player;
  a.path_number = path_number;
  a.laps = spawn.laps < 0 ? 0 : spawn.laps;
  a.point_limit = spawn.point_limit;
  a.retreat_after = spawn.retreat_after;
  a.attack_range = spawn.attack_range;
  if (a.behaviour == ALIEN_FOLLOW_PATH) Fill_Path_Point(a, path_number);
  // Group seeds from 0 up map to -2, -3 and so on, which keeps them clear of the -1 that
  // Start_Record sets; seed 3 gives -5.
  a.group_id = -2 - group_seed;
  a.accessory = accessory;
  a.force_field_id = accessory == kAccessory_Force_Field ? 0 : -1;
  // Every accessory stands on a turret of its own number: the force field's is a bare base, the zone
  // boss's a rapid-fire gun.
  a.turret_id = accessory != 0 ? 0 : -1;
  if (spawn.invulnerable) {
    a.invulnerable = 1;
    a.invulnerable_time = 1e8f;
    a.shield_phase = 1;
  }

  const int level = D3DDifficulty.Get();
  // Only levels above 1 add energy, so the level's own figure is never lowered. A result of 0 or
  // less becomes 1.
  a.energy = spawn.energy + static_cast<float>(level - 1 > 0 ? level - 1 : 0);
  if (a.energy <= 0.0f) a.energy = 1.0f;
  a.max_energy = a.energy;
  // The default score uses the energy after the difficulty was added: 7 energy is worth 35.
  a.score_value = spawn.score_value > 0.0f ? spawn.score_value : a.energy * 5.0f;

  a.tail_effect = a.home_tail_effect = a.spare_effect = spawn.tail_effect;
  a.fire_class = spawn.tail_effect != 0 ? 4 : 1;
  a.colour_ramp = 0;
  a.colour_index = 0;
  a.tail_ramp = std::rand() % kColour_Ramps;
  if (!Colour_Map::Map_RGB(0, 0, &a.colour[0], &a.colour[1], &a.colour[2])) {
    D3DError_Log.Error_Printf("Aliens::Spawn_From_Map - Map_RGB FAILED");
    return 0;
  }
  std::memcpy(a.base_colour, a.colour, sizeof a.colour);
  a.scale_now = a.base_scale = kMap_Sprite_Scale;
  // A map alien is its model, drawn once at the spawner's own scale.
  a.scale = spawn.scale.x;
  a.scale_vector = spawn.scale;
  a.segments = 1;
  if (a.model == ALIENS_BLACK_MAMBA_MODEL) a.spin[0] = 0.0f;
  a.speed = spawn.speed;
  a.drop_kind = drop_kind;
  a.drop_count = drop_count;
  a.dodge_shots = drop_count * 5 + 5;
  a.material = spawn.material;
  std::memcpy(a.effect_colour, spawn.effect_colour, sizeof a.effect_colour);
  a.target_player = D3DPlayer.Pick_Target_Player();
  if (!Mesh_Box(a, "Aliens::Spawn_From_Map - D3DMesh.Get_Bounding_Box FAILED")) return 0;
  a.bulk = a.boss ? 50.0f : 1.0f;
  a.contact_size = Aliens_Hit_Scale(a) * 35.0f;
  // This flag and map_aliens belong together, and the counter rises only once the alien is really
  // in the list, because Spawn relies on it to work out its room.
  a.counted_as_map = 1;
  if (!Enqueue_Alien(a, made)) {
    D3DError_Log.Error_Printf("Aliens::Spawn_From_Map - Enqueue Alien");
    return 0;
  }
  map_aliens += 1;
  if (a.boss && a.behaviour == ALIEN_PARKED) parked_bosses += 1;
  Count_Level_Alien();
  return 1;
}

// Bricks hold world positions while Spawn_From_Map adds the scroll distance, so it is taken off
// here and the two cancel: a brick at y 500 with 480 scrolled is passed as 20 and spawns at 500.
// The designated initialisers must keep the order in which Map_Alien_Spawn declares its fields.
int Aliens::Spawn_From_Brick(const Brick_Record &b, Alien_Record **made) {
  Map_Alien_Spawn spawn{
      .type = b.type,
      .position = {b.position.x, b.position.y - D3DWarp.distance, b.position.z},
      .scale = b.scale,
      .energy = b.energy,
      .score_value = b.points,
      .group_seed = b.spawner_group_seed,
      .speed = b.spawner_speed,
      .behaviour = b.behaviour,
      .drop_value = b.spawner_drop_value,
      .drop_count = b.spawner_drop_count,
      .path_number = b.spawner_path,
      .laps = b.spawner_laps,
      .point_limit = b.spawner_point_limit,
      .retreat_after = b.spawner_retreat_after,
      .boss = b.spawner_boss,
      .attack_range = b.spawner_attack_range,
      .material = b.material_1,
      .tail_effect = b.spawner_tail_effect,
      .effect_colour = {b.material_2.diffuse.r, b.material_2.diffuse.g, b.material_2.diffuse.b, b.material_2.diffuse.a},
      .accessory = b.spawner_accessory,
      .seeks_player = static_cast<std::uint8_t>(b.spawner_seeks_player != 0),
      .invulnerable = b.spawner_byte};
  return Spawn_From_Map(spawn, made);
}

