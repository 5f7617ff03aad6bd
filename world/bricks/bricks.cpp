/*
 * Turns the map objects of a level into live bricks and takes them out of play again.
 * Create_Reservoir must come first, since the records live in its slots and the active list is
 * threaded through them. Spawn builds a record on the stack, sets it up by type, fits its
 * collision box and only then has Enqueue_Brick copy it into a slot. Dequeue_Brick and
 * Dequeue_All_Bricks give back what a brick holds in other modules, such as its light, turret and
 * energy bar, and free the slot. The ids and counters kept here restart with Dequeue_All_Bricks.
 */
#include "world/bricks/bricks.h"

#include "effects/energy_bars.h"
#include "graphics/collision.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/mirror.h"
#include "graphics/shadow.h"
#include "player/rewind.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/reservoir.h"
#include "shell/sage.h"
#include "world/force_field.h"
#include "world/launcher.h"
#include "world/reactor.h"
#include "world/turret.h"

#include <cmath>
#include <cstring>

Bricks D3DBricks;

namespace {

Gpu_Colour To_Colour(const float (&c)[4]) { return Gpu_Colour{c[0], c[1], c[2], c[3]}; }

Gpu_Material To_Material(const Level_Material &m) {
  return Gpu_Material{To_Colour(m.diffuse), To_Colour(m.ambient), To_Colour(m.specular), To_Colour(m.emissive),
                      m.power};
}

Vec3 To_Vec3(const Level_Vec3 &v) { return Vec3{v.x, v.y, v.z}; }

// A box that holds the given one however it turns about the origin.
void Maximise_Box(Vec3 &box_min, Vec3 &box_max) {
  // The farthest corner from the origin gives the radius of a sphere, and the result is the cube
  // around that sphere. A box from (-1, -2, -2) to (1, 2, 2) has r = 3 and becomes -3 to 3 on each
  // axis.
  float r2 = 0.0f;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose max or min for x, y and z, so 0 to 7 visits each corner once.
    const float x = (i & 1) ? box_max.x : box_min.x, y = (i & 2) ? box_max.y : box_min.y;
    const float z = (i & 4) ? box_max.z : box_min.z;
    const float d2 = x * x + y * y + z * z;
    if (d2 > r2) r2 = d2;
  }
  const float r = std::sqrt(r2);
  box_min = Vec3{-r, -r, -r};
  box_max = Vec3{r, r, r};
}

Gpu_Vector To_Vector(const Level_Vec3 &v) { return Gpu_Vector{v.x, v.y, v.z}; }

Gpu_Light To_Light(const Level_Light &l) {
  // The values are matched by position, so their order must stay that of Gpu_Light.
  return Gpu_Light{static_cast<std::uint32_t>(l.type),
                   To_Colour(l.diffuse),
                   To_Colour(l.specular),
                   To_Colour(l.ambient),
                   To_Vector(l.position),
                   To_Vector(l.direction),
                   l.range,
                   l.falloff,
                   l.attenuation_0,
                   l.attenuation_1,
                   l.attenuation_2,
                   l.theta,
                   l.phi};
}

// The fields a brick takes straight from its map object.
void Copy_Map_Fields(Brick_Record &b, const Level_Map_Object &m) {
  b.type = m.type;
  b.position = b.spawn_position = To_Vec3(m.position);
  b.scale = b.spawn_scale = To_Vec3(m.scale);
  b.material_1 = To_Material(m.material_1);
  b.material_2 = To_Material(m.material_2);
  b.has_light = m.has_light;
  // Without a light these fields keep the zeros Spawn cleared the record to.
  if (m.has_light) {
    b.light = To_Light(m.light);
    b.light_offset = To_Vec3(m.light_offset);
    b.flicker_rate = m.flicker_rate;
    b.light_casts_shadow = m.light_shadow;
  }
  b.rotation_axis = Vec3{0.0f, 0.0f, 1.0f};
  b.spin_frequency = m.spin_frequency;
  b.carried_900 = m.carried_900;
  b.full_energy = m.full_energy;
  b.points = m.points;
  b.rebound = m.rebound;
  b.sway_flag = m.sway;
  b.sway_wrap = m.sway;
  b.invulnerable = m.invulnerable;
  b.collidable = m.collidable;
  b.collision_byte = m.collision_byte;
  b.scorch = m.scorch;
  b.scorch_depth = m.scorch_depth;
  b.shadow = m.shadow;
  b.melt = m.melt;
  b.carried_834 = m.carried_834;
  b.carried_868 = m.carried_868;
  b.value = m.value;
  b.target = m.target;
  b.motion_code = m.motion_code;
  b.motion_rate = m.motion_rate;
  b.amplitude = m.amplitude;
  b.motion_phase = b.start_phase = m.motion_phase;
  b.spin_amplitude = m.spin_amplitude;
  b.base_angle = m.base_angle;
  b.ship_solid = m.ship_solid;
  b.carried_450 = m.carried_450;
  b.direction = To_Vec3(m.direction);
  b.gravity = m.gravity;
  b.flash_phase = m.flash_phase;
  b.flash_rate = m.flash_rate;
  b.carried_1032 = m.carried_1032;
  b.carried_1036 = m.carried_1036;
  // Held to 0..255: -5 becomes 0 and 300 becomes 255.
  b.carried_1040 = m.carried_1040 < 0 ? 0 : m.carried_1040 > 255 ? 255 : m.carried_1040;
  b.carried_864 = m.carried_864;
  b.trigger_value = m.trigger_distance;
  b.carried_837 = m.carried_837;
  b.spawner_trigger = m.spawner_trigger;
  b.deck_id = m.deck_id;
  b.behaviour = m.behaviour;
  b.spawner_point_limit = m.spawner_point_limit;
  b.spawner_retreat_after = m.spawner_retreat_after;
  b.spawner_attack_range = m.spawner_attack_range;
  b.spawner_tail_effect = m.spawner_tail_effect;
  b.spawner_accessory = m.spawner_accessory;
  b.spawner_seeks_player = m.spawner_seeks_player;
  b.spawner_group_seed = m.spawner_group_seed;
  b.spawner_drop_value = m.spawner_drop_value;
  b.spawner_drop_count = m.spawner_drop_count;
  b.spawner_path = m.spawner_path;
  b.spawner_laps = m.spawner_laps;
  b.spawner_speed = m.spawner_speed;
  b.spawner_boss = m.spawner_boss;
  b.spawner_byte = m.spawner_invulnerable;
}

} // namespace

int Bricks::One_Time_Init() {
  TRACE_METHOD("Bricks::One_Time_Init");
  return 1;
}

int Bricks::Cleanup() {
  TRACE_METHOD("Bricks::Cleanup");
  return Destroy_Reservoir();
}

// Refuses to replace a live reservoir, so Destroy_Reservoir has to run before a second level is
// sized. The members change only once the memory is there, or to null when the allocation fails.
int Bricks::Create_Reservoir(int count) {
  if (reservoir) {
    D3DError_Log.Error_Printf("Bricks::Create_Reservoir - Reservoir must be NULL");
    return 0;
  }
  if (count < 1) {
    D3DError_Log.Error_Printf("Bricks::Create_Reservoir - Reservoir num_bricks must be > 0");
    return 0;
  }
  // Multiplied in 64 bits so that a huge count is caught by the test below instead of wrapping
  // when cast to the int that Malloc takes.
  const long long bytes = static_cast<long long>(count) * static_cast<long long>(sizeof(Brick_Record));
  if (bytes > 0x7FFFFFFFLL) {
    D3DError_Log.Error_Printf("Bricks::One_Time_Init - R3AVuzi.Malloc FAILED");
    return 0;
  }
  reservoir = static_cast<Brick_Record *>(R3AVuzi.Malloc(static_cast<int>(bytes)));
  if (!reservoir) {
    D3DError_Log.Error_Printf("Bricks::One_Time_Init - R3AVuzi.Malloc FAILED");
    return 0;
  }
  // Zeroes in_use and the links in each slot, so the whole reservoir starts out free.
  std::memset(static_cast<void *>(reservoir), 0, static_cast<std::size_t>(bytes));
  capacity = count;
  cursor = 0;
  return 1;
}

int Bricks::Destroy_Reservoir() {
  // Comes before the free because the list it walks lies inside the reservoir; the free in turn
  // needs the capacity that is cleared after it.
  Dequeue_All_Bricks();
  if (reservoir)
    R3AVuzi.Free(reservoir, static_cast<std::uint32_t>(static_cast<std::size_t>(capacity) * sizeof(Brick_Record)));
  reservoir = nullptr;
  capacity = 0;
  cursor = 0;
  return 1;
}

// Copies the brick into a free slot and links the copy, so the caller's record can be a temporary
// one.
int Bricks::Enqueue_Brick(const Brick_Record &brick) {
  if (!reservoir || capacity < 1) {
    D3DError_Log.Error_Printf("Bricks::Enqueue_Brick FULL Reservoir");
    return 0;
  }
  int probes = 0;
  // The search starts just past the last slot filled and wraps round: with capacity 100 and cursor
  // 99 it begins at slot 0.
  const int slot = Reservoir_Find_Free(reservoir, capacity, (cursor + 1) % capacity, capacity, probes);
  if (slot < 0) {
    D3DError_Log.Error_Printf("Bricks::Enqueue_Brick FULL Reservoir");
    return 0;
  }
  // A long search is only reported; the brick still takes the slot that was found.
  if (probes >= BRICKS_CIRCUIT_BREAKER) {
    D3DError_Log.Log_Printf("circuit breaker %d", probes);
    D3DError_Log.Error_Printf("Bricks::Enqueue_Brick circuit breaker %d", probes);
  }
  cursor = slot;
  Brick_Record &b = reservoir[slot];
  b = brick;
  // Linking has to follow the copy, which overwrites the slot's next and prev.
  List_Link_Tail(head, tail, &b);
  num_bricks += 1;
  return 1;
}

int Bricks::Remove_Accessories(Brick_Record *brick) {
  brick->has_energy_bar = 0;
  if (brick->energy_bar_shown) D3DEnergy_Bars.Remove_Energy_Bar(brick->unique_id);
  brick->energy_bar_shown = 0;
  // A turret brick leaving the view gives its turret back and asks for a new one when it returns.
  if (brick->turret_id > 0) {
    D3DTurret.Dequeue_Turret_By_Id(brick->turret_id);
    // 0 is the value a turret brick spawns with, whereas -1 marks a brick that has no turret.
    brick->turret_id = 0;
  }
  return 1;
}

// Returns 0 for a null brick or when its edge list cannot be cleaned up; in the second case the
// brick stays linked and in use.
int Bricks::Dequeue_Brick(Brick_Record *brick) {
  if (!brick) {
    D3DError_Log.Error_Printf("Bricks::Dequeue_Brick NULL brick");
    return 0;
  }
  // The brick tied to this one is sent off by shrinking; it can no longer be hurt or collided with
  // meanwhile.
  if (brick->attached && brick->attached->in_use) {
    brick->attached->shrinking = 1;
    brick->attached->invulnerable = 1;
    brick->attached->energy = 1000.0f;
    brick->attached->ship_solid = 0;
    brick->attached->collidable = 0;
  }
  if (!D3DShadow.Cleanup_Edge_List(&brick->shadow_edge_list)) {
    D3DError_Log.Error_Printf("Bricks::Dequeue_Brick - D3DShadow.Cleanup_Edge_List FAILED");
    return 0;
  }
  if (brick->mirror) D3DMirror.present = 0;
  if (brick->type == BRICK_POWER_CUBE && num_power_cubes > 0) num_power_cubes -= 1;
  // Only ids above 0 name something live: 0 is the spawn value of a brick still without one, and
  // -1 means none.
  if (brick->turret_id > 0) D3DTurret.Dequeue_Turret_By_Id(brick->turret_id);
  if (brick->force_field_id > 0) D3DForce_Field.Remove_By_Id(brick->force_field_id);
  if (brick->reactor_id > 0) D3DReactor.Remove_By_Owner(brick->unique_id);
  brick->turret_id = brick->reactor_id = brick->force_field_id = -1;
  brick->has_energy_bar = 0;
  if (brick->energy_bar_shown) D3DEnergy_Bars.Remove_Energy_Bar(brick->unique_id);
  brick->energy_bar_shown = 0;
  if (brick->light_slot != -1) D3DLights.Release_Light(brick->light_slot);
  brick->light_slot = -1;
  brick->in_use = 0;
  List_Unlink(head, tail, brick);
  // Clears the pointers other bricks hold to this one, since its slot may soon carry an unrelated
  // brick.
  for (Brick_Record *b = head; b; b = b->next)
    if (b->attached == brick) b->attached = nullptr;
  if (num_bricks > 0) num_bricks -= 1;
  return 1;
}

// Empties the list from the head without unlinking brick by brick, and clears the turrets,
// reactors, force fields and launchers as a whole afterwards. It also works with an empty list or
// no reservoir.
int Bricks::Dequeue_All_Bricks() {
  while (head) {
    Brick_Record *b = head;
    // The head moves on first, because the brick's own next is cleared below.
    head = b->next;
    // The ids start again from the first: a bar left behind would be found by the next brick of its id.
    if (b->energy_bar_shown) D3DEnergy_Bars.Remove_Energy_Bar(b->unique_id);
    b->has_energy_bar = b->energy_bar_shown = 0;
    if (b->light_slot != -1) D3DLights.Release_Light(b->light_slot);
    b->light_slot = -1;
    D3DShadow.Cleanup_Edge_List(&b->shadow_edge_list);
    b->in_use = 0;
    b->next = b->prev = b->attached = nullptr;
  }
  tail = nullptr;
  num_bricks = 0;
  D3DMirror.present = 0;
  D3DTurret.Dequeue_All_Turrets();
  D3DReactor.Remove_All();
  D3DForce_Field.Remove_All();
  D3DLauncher.Forget_All();
  num_power_cubes = num_power_cubes_copy = 0;
  for (Vec3 &p : power_cube_position)
    p = Vec3{0.0f, 0.0f, 0.0f};
  D3DCollision.Reset();
  num_reactors = 0;
  cube_explode = 0;
  inner_shield_hit = outer_shield_hit = 0;
  speed_factor = 1.0f;
  meltdown_value = -1;
  meltdown_radius = 0.0f;
  // Restarting the ids gives a rebuilt level the same numbering, which the lookup of destroyed
  // power cubes in Set_Up_By_Type depends on.
  unique_id_counter = BRICKS_FIRST_UNIQUE_ID;
  // A restart keeps the level's tally; a fresh level starts its own.
  if (!D3DRewind.restart_valid) {
    stats_hits = stats_destroyed_targets = stats_crates_collected = stats_multi_kills = 0;
    for (int &clock : stats_cube_clocks)
      clock = -1;
    stats_first_reactor_value = -1;
  }
  return 1;
}

bool Bricks::Near_Power_Cube_Height(const Vec3 &point) const {
  for (const Vec3 &cube : power_cube_position)
    if (std::fabs(point.y - cube.y) <= 5.0f) return true;
  return false;
}

// Walks the live list; a brick's type doubles as its mesh number.
int Bricks::Get_Brick_Mesh(unsigned unique_id) const {
  for (const Brick_Record *b = head; b; b = b->next)
    if (static_cast<unsigned>(b->unique_id) == unique_id) return b->type;
  return -1;
}

// Types 3 to 23 are the crates and map to kinds 0 to 20; -1 tells Spawn that the type is no crate.
int Bricks::Crate_Powerup_Kind(int type) { return type >= 3 && type <= 23 ? type - 3 : -1; }

float Bricks::Energy_From_Scale(const Vec3 &scale) {
  // The cube of the summed scale: 0.1 on each axis gives 0.3, then 0.027 * 1250 + 1 = 34.75. The
  // added 1 leaves a brick of zero scale with some energy.
  const float s = scale.x + scale.y + scale.z;
  return s * s * s * 1250.0f + 1.0f;
}

int Bricks::Spawn(const Level_Map_Object &m) {
  // A full reservoir is no failure: the object is left out and the level goes on loading. A return
  // of 0 is kept for errors.
  if (num_bricks >= capacity) return 1;
  // The type later indexes the mesh flags, so it must be in range before anything uses it.
  if (m.type < 1 || m.type >= LEVEL_TYPE_COUNT) {
    D3DError_Log.Error_Printf("Bricks::Spawn - INVALID map type %d expected 0 .. %d", m.type, LEVEL_TYPE_COUNT);
    return 0;
  }
  Brick_Record b;
  // Fields that no later step sets rely on this zero, among them the links, the attached brick and
  // the energy bar flags.
  std::memset(static_cast<void *>(&b), 0, sizeof b);
  b.unique_id = unique_id_counter;
  // Raised even if the brick is then left out by its type's set-up, so the objects after it keep
  // their ids.
  unique_id_counter += 1;
  if (unique_id_counter >= BRICKS_UNIQUE_ID_LIMIT) {
    D3DError_Log.Error_Printf("Bricks::Spawn - INVALID Unique_Brick_Id %d expected %d .. %d", unique_id_counter,
                              BRICKS_FIRST_UNIQUE_ID, BRICKS_UNIQUE_ID_LIMIT);
    return 0;
  }
  Copy_Map_Fields(b, m);
  b.in_use = b.active = b.takes_bullets = 1;
  // -1 stands for none; Set_Up_By_Type changes the id that the type needs to 0.
  b.light_slot = b.force_field_id = b.turret_id = b.reactor_id = -1;
  b.puff_value = 0.1f;
  b.light_blend = b.brightness_1 = b.brightness_2 = 1.0f;
  b.power_cube_index = -1;

  // Clamped because it indexes group_table; group 0 leaves the table untouched.
  b.group_index = m.group < 0 ? 0 : m.group > LEVEL_MAX_GROUP ? LEVEL_MAX_GROUP : m.group;
  if (b.group_index != 0) group_table[b.group_index] = 0;

  const int code = m.motion_code;
  // The two flags overlap: code 9 sets both, code 12 only shot_start and code 24 only moving.
  b.shot_start = code >= 8 && code <= 13;
  b.moving = (code >= 1 && code <= 10) || (code >= 23 && code <= 25) || code >= 35;

  b.energy = m.energy > 0.0f ? m.energy : Energy_From_Scale(b.scale);
  b.crate_kind = Crate_Powerup_Kind(m.type);
  // Crates are left out here and counted further down. This runs before the type's set-up, so a
  // power cube that is then held back still counts as a target.
  if (b.crate_kind < 0 && !Brick_Is_Spawner(m.type) && b.energy > 0.0f && m.target && m.collidable && !m.invulnerable)
    stats_targets += 1;
  if (b.crate_kind >= 0) {
    b.collectable = b.crate = 1;
    if (m.target) b.crate_flag = 1;
  }
  // Replaces the default z axis from Copy_Map_Fields with the object's own.
  if (m.spin != 0) {
    b.rotation_angle = m.base_angle;
    b.rotation_axis = To_Vec3(m.rotation_axis);
    b.spin = 1;
  }

  // False means the brick is deliberately left out, hence the 1; nothing has been enqueued yet.
  if (!Set_Up_By_Type(b, m)) return 1;

  // Has to follow the type's set-up, which sets the swaying and deflector flags that decide the
  // box.
  if (!Fit_Collision_Box(b, m)) return 0;
  // Both corners are one point far outside the field, so the brick meets nothing before its real
  // world box is computed.
  b.world_min = Vec3{-100000.0f, -100000.0f, -100000.0f};
  b.world_max = b.world_min;
  // A stored edge list fits one orientation only, so bricks that turn get none. Fit_Collision_Box
  // has just set the turning flag.
  if (b.shadow && !b.turning) b.edge_list_to_build = 1;
  b.shadow_edge_list.wanted = b.edge_list_to_build;
  if (b.crate_kind >= 0) stats_crates += 1;

  if (!Enqueue_Brick(b)) {
    D3DError_Log.Error_Printf("Bricks::Spawn - Enqueue FAILED");
    return 0;
  }
  return 1;
}

bool Bricks::Set_Up_By_Type(Brick_Record &b, const Level_Map_Object &m) {
  switch (m.type) {
  case 1:
    b.type_parameter = m.type_parameter;
    b.turret_id = 0;
    break;
  case 51: b.antiwarp = 1; break;
  case 53: b.force_field_id = 0; break;
  case BRICK_REACTOR:
    b.reactor_id = 0;
    b.reactor_mesh = BRICK_REACTOR;
    b.swaying = 1;
    b.may_show_energy_bar = b.energy > 10.0f;
    // With several reactors the value of the last one spawned stands.
    meltdown_value = m.value;
    num_reactors += 1;
    break;
  case 58:
    b.rotation_angle = m.base_angle;
    b.rotation_axis = Vec3{0.0f, 0.0f, 1.0f};
    b.deflector = 1;
    break;
  case 113:
  case 114:
  case 115:
  case 116:
  case 117:
    b.flame_thrower = 1;
    b.fire_parameter = m.type_parameter;
    // Only parameter 0 gets a shot budget; with other values it stays 0.
    if (b.fire_parameter == 0) b.shot_budget = 2500;
    break;
  case 124:
    b.shot_budget = 100;
    b.launcher_parameter = m.type_parameter;
    break;
  case 125:
  case 127:
    b.shot_budget = 150;
    b.geyser_parameter = m.type_parameter;
    break;
  case 126:
    b.shot_budget = 300;
    b.firewheel_parameter = m.type_parameter;
    break;
  case 132:
    b.mirror = 1;
    D3DMirror.present = 1;
    break;
  case BRICK_POWER_CUBE: {
    // A cube destroyed before the restart point stays destroyed when the level is rebuilt there.
    if (!Game_State::Attract_Play() && D3DRewind.Is_Crate_Logged(static_cast<std::uint32_t>(b.unique_id))) return false;
    b.may_show_energy_bar = 1;
    // Keeps the index inside the eight stored positions: the first cube gets 0, the eighth 7, and
    // a further one would share 7.
    const int index = num_power_cubes < 0 ? 0 : num_power_cubes > 7 ? 7 : num_power_cubes;
    b.power_cube_index = index;
    power_cube_position[index] = b.position;
    num_power_cubes += 1;
    break;
  }
  case 199:
    b.direction = Vec3{1.0f, 0.0f, 0.0f};
    b.rotation_axis = Vec3{0.0f, 0.0f, 1.0f};
    b.barrel_values[0] = 10.0f;
    b.barrel_values[1] = 9.5f;
    break;
  default:
    // Of the spawners, 29 to 33 take the parameter and 34 to 43 leave it at 0.
    if (Brick_Is_Spawner(m.type) && m.type <= 33) b.type_parameter = m.type_parameter;
    break;
  }
  return true;
}

bool Bricks::Fit_Collision_Box(Brick_Record &b, const Level_Map_Object &m) {
  if (!D3DMesh.Get_Bounding_Box(m.type, &b.mesh_min, &b.mesh_max)) {
    D3DError_Log.Error_Printf("Bricks::Spawn - D3DMesh.Get_Bounding_Box FAILED");
    return false;
  }
  // Collected here from the several causes of rotation; Spawn reads it again for the shadow edges.
  b.turning = b.spin || b.swaying || b.deflector || m.sway;
  if (m.type == BRICK_SHIELD_OUTER || m.type == BRICK_SHIELD_INNER) {
    const Vec3 lo = b.mesh_min, hi = b.mesh_max;
    // Widens the box until it is symmetric about the origin: x from -1 to 3 becomes -3 to 3.
    b.mesh_min = Vec3{std::fmin(lo.x, -hi.x), std::fmin(lo.y, -hi.y), std::fmin(lo.z, -hi.z)};
    b.mesh_max = Vec3{std::fmax(hi.x, -lo.x), std::fmax(hi.y, -lo.y), std::fmax(hi.z, -lo.z)};
    b.precise_collision = 1;
  } else if (b.turning) {
    Maximise_Box(b.mesh_min, b.mesh_max);
    // The enlarged box holds more empty space than the mesh, so touching it alone must not count
    // as a hit.
    b.precise_collision = 1;
  } else {
    // The mesh library flags the meshes whose bricks are tested against their box alone.
    b.precise_collision = D3DMesh.flags[m.type] ? 0 : 1;
  }
  return true;
}
