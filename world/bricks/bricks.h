// The structures of the play-field: one brick per map object of the level, kept in a reservoir
// sized when the level loads, each with a unique id, built from its map object and set up by its
// type. Bricks.cpp holds the records, the reservoir and the spawn; bricks_frame.cpp the per-frame walk;
// bricks_behaviours.cpp what a brick's type makes it do; bricks_hits.cpp its hits and destruction.
#pragma once
#include "graphics/shadow.h"
#include "platform/gpu.h"
#include "platform/maths.h"
#include "world/bricks/bricks_traffic.h"
#include "world/level_format.h"

#include <cstdint>
#include <vector>

class Gpu_Device;

// One id space for everything that owns things on the play-field: bricks take this range.
constexpr int BRICKS_FIRST_UNIQUE_ID = 200000;
constexpr int BRICKS_UNIQUE_ID_LIMIT = 900000;
constexpr int BRICKS_GROUPS = LEVEL_MAX_GROUP + 1;
constexpr int BRICKS_POWER_CUBES = 8;
// A search through the reservoir longer than this is reported.
constexpr int BRICKS_CIRCUIT_BREAKER = 11;
// The brick types that more than one of the bricks files singles out.
constexpr int BRICK_REACTOR = 54, BRICK_FIREWHEEL = 126, BRICK_SWITCH = 165, BRICK_POWER_CUBE = 185;
constexpr int BRICK_SHIELD_OUTER = 194, BRICK_SHIELD_INNER = 195;
// The map object types from 29 to 43 send out aliens.
inline bool Brick_Is_Spawner(int type) { return type >= 29 && type <= 43; }

// A live structure. Not a file record: it is built field by field from a Level_Map_Object.
struct Brick_Record {
  int type;
  int fire_parameter;
  std::uint8_t in_use;
  std::uint8_t swaying;
  int unique_id;
  Vec3 position;
  Vec3 spawn_position;
  Vec3 offset;
  Vec3 scale;
  Vec3 spawn_scale;
  Vec3 mesh_min, mesh_max;
  Vec3 world_min, world_max;
  float puff_value;
  std::uint8_t turning;
  Vec3 rotation_axis;
  float rotation_angle; // degrees
  float spin_frequency;
  float sway_time;
  float carried_900;
  float energy;
  float full_energy;
  std::uint8_t takes_bullets;
  float points;
  std::uint8_t rebound;
  std::uint8_t sway_flag;
  std::uint8_t collectable;
  std::uint8_t invulnerable;
  std::uint8_t crate;
  std::uint8_t collidable;
  std::uint8_t collision_byte;
  std::uint8_t has_light;
  std::uint8_t light_casts_shadow;
  Gpu_Light light;
  Vec3 light_offset;
  int light_slot;
  float light_blend;
  float flicker_rate;
  float flicker_phase;
  std::uint8_t scorch;
  float scorch_depth;
  std::uint8_t sway_wrap;
  int force_field_id;
  std::uint8_t shadow;
  std::uint8_t has_energy_bar;
  std::uint8_t may_show_energy_bar;
  int turret_id;
  int type_parameter;
  std::uint8_t antiwarp;
  std::uint8_t melt;
  std::uint8_t crate_flag;
  int colour_index;
  std::uint8_t carried_834;
  std::uint8_t mirror;
  int carried_868;
  Gpu_Material material_1;
  Gpu_Material material_2;
  float brightness_1, brightness_2;
  int reactor_id;
  int reactor_mesh;
  int value;
  std::uint8_t target;
  int motion_code;
  float motion_rate;
  float amplitude;
  float motion_phase, start_phase;
  std::uint8_t moving, shot_start;
  float spin_phase;
  float spin_amplitude;
  float base_angle;
  std::uint8_t spin;
  std::uint8_t ship_solid;
  std::uint8_t deflector;
  std::uint8_t carried_450;
  Vec3 direction;
  std::uint8_t gravity;
  std::uint8_t flame_thrower;
  float fire_timer;
  std::uint8_t precise_collision;
  int crate_kind;
  float flash_phase;
  float flash_rate;
  int launcher_parameter, geyser_parameter, firewheel_parameter;
  int shot_budget;
  int carried_1032, carried_1036, carried_1040, carried_864;
  std::uint8_t trigger;
  float trigger_value;
  std::uint8_t active;
  std::uint8_t carried_837;
  int group_index;
  float switch_timer;
  float spawner_trigger;
  // What an alien spawner hands to the aliens module.
  int deck_id;
  int behaviour;
  int spawner_point_limit;
  float spawner_retreat_after, spawner_attack_range;
  int spawner_tail_effect, spawner_accessory, spawner_seeks_player;
  int spawner_group_seed, spawner_drop_value, spawner_drop_count, spawner_path, spawner_laps;
  float spawner_speed;
  std::uint8_t spawner_boss;
  std::uint8_t spawner_byte; // +844
  Gpu_Matrix world_matrix;
  std::uint8_t edge_list_to_build;
  Shadow_Edge_Cache shadow_edge_list; // the sun's volume of a shadow brick that never turns
  int power_cube_index;
  int killing_bullet_kind;
  float barrel_values[2];
  // Per-frame state.
  std::uint8_t on_screen, plummet, shrinking;
  float red_target_glow;
  float sway_angle;       // radians; the swaying brick rocks by its sine
  Gpu_Matrix aura_matrix; // the halo of a collectable crate
  std::uint8_t energy_bar_shown;
  // Links of the active list and a brick whose shrink starts when this one goes.
  Brick_Record *attached;
  Brick_Record *next;
  Brick_Record *prev;
};

class Bricks {
public:
  int unique_id_counter = BRICKS_FIRST_UNIQUE_ID;
  std::uint8_t inner_shield_hit = 0, outer_shield_hit = 0;
  Brick_Record *head = nullptr;
  Brick_Record *tail = nullptr;
  Brick_Record *reservoir = nullptr;
  int cursor = 0;
  int capacity = 0;
  std::uint8_t cube_explode = 0;
  Vec3 power_cube_position[BRICKS_POWER_CUBES] = {};
  std::uint8_t group_table[BRICKS_GROUPS] = {};
  float speed_factor = 1.0f;
  int num_bricks = 0;
  int num_power_cubes = 0, num_power_cubes_copy = 0;
  std::uint8_t antiwarp = 0;
  int antiwarp_count = 0;
  int num_reactors = 0;
  float meltdown_radius = 0.0f;
  int meltdown_value = -1;
  Vec3 meltdown_centre{0.0f, 0.0f, 0.0f};
  // Frame state of the walk.
  std::uint8_t gravitron = 0;
  std::uint8_t above = 0, below = 0;
  int view_count = 0;
  // Structures on screen this frame: what shadows can fall on. With none the shadow passes draw nothing.
  int shadow_receivers = 0;
  float radar = 1.0f;
  std::uint8_t meltdown_effects = 0;
  // Level statistics the spawn raises (the statistics screen reads them).
  int stats_targets = 0;
  int stats_crates = 0;
  // ... and those the play raises: laser hits, destroyed targets, crates taken and the value of the last
  // statistics crate, one-bullet multi-kills with the fire clocks of the bullets that took each power cube,
  // and the value of the first reactor destroyed.
  int stats_hits = 0;
  int stats_destroyed_targets = 0;
  int stats_crates_collected = 0;
  int stats_crate_value = 0;
  int stats_multi_kills = 0;
  int stats_cube_clocks[BRICKS_POWER_CUBES] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int stats_first_reactor_value = -1;
  // The reactor countdown: the last whole second shown, and whether its text is on screen.
  int countdown_second = 0;
  std::uint8_t countdown_text_live = 0;
  int countdown_text_id = -1;
  // What moves about the play-field this frame: gathered from the owners' lists before the walk and handed
  // back after it.
  Brick_Traffic traffic;

  int One_Time_Init();
  // Hands the brick walk its view of the bullets, pickups, aliens, asteroids, mines, missiles and sparks each
  // frame.
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  int Create_Reservoir(int count);
  int Destroy_Reservoir();
  int Enqueue_Brick(const Brick_Record &brick);
  int Dequeue_Brick(Brick_Record *brick);
  int Dequeue_All_Bricks();
  int Spawn(const Level_Map_Object &object);
  static int Crate_Powerup_Kind(int type);
  // The initial energy of a brick whose map object gives none, from its scale.
  static float Energy_From_Scale(const Vec3 &scale);
  // The mesh number of the live brick with this unique id; -1 when there is none.
  int Get_Brick_Mesh(unsigned unique_id) const;
  int Check_For_New_Zone();
  // True when the point's height lies within 5 of one of the stored cube positions.
  bool Near_Power_Cube_Height(const Vec3 &point) const;
  int Remove_Accessories(Brick_Record *brick);
  // The brick's world matrix from its scale, rotation and position, and its world box from the mesh box.
  static void World_Transform(Brick_Record &brick);
  // Whether a ray from the origin along the direction (any length) meets the box; the entry distance in
  // units of the direction goes to `t` (0 when the origin lies inside).
  static bool Ray_Meets_Box(const Vec3 &origin, const Vec3 &direction, const Vec3 &box_min, const Vec3 &box_max,
                            float *t = nullptr);

  // The motion code's movement and the spin of one brick over a frame.
  int Move(Brick_Record &brick, float frame_time);
  int Spin(Brick_Record &brick, float frame_time);
  // A lit brick's light: requested near the scroll line, faded with the distance along the level,
  // flickering or following the brick's brightness, and glowing in the brick's own materials.
  int Lights(Brick_Record &brick, float frame_time);

  // Behaviours of one brick in the frame walk (bricks_behaviours.cpp).
  int Start_Shrink(Brick_Record &brick);
  int Plummet(Brick_Record &brick, float frame_time);
  int Shrink(Brick_Record &brick);
  int Gravity(Brick_Record &brick, float frame_time);
  int Check_And_Sway(Brick_Record &brick, float frame_time, float real_frame_time);
  int Collect_Powerup(Brick_Record &brick);
  int Teleport(Brick_Record &brick);
  int Spawn_Alien(Brick_Record &brick);
  int Energy_Bar(Brick_Record &brick);
  int Colour_Flash(Brick_Record &brick, float frame_time);
  int Flame_Thrower(Brick_Record &brick, float frame_time);
  int Launcher(Brick_Record &brick, float frame_time);
  int Geyser(Brick_Record &brick, float frame_time);
  int Firewheel(Brick_Record &brick, float frame_time);
  int Meltdown(Brick_Record &brick, float frame_time);
  int Red_Target(Brick_Record &brick, float frame_time);
  // The force field and reactor a brick carries: asked for once, then moved with the brick.
  int Accessories(Brick_Record &brick);

  // Hits and destruction (bricks_hits.cpp). Collision returns 0 only on a failed call; a brick that the
  // hits destroy explodes and its tests end for the frame.
  int Collision(Brick_Record &brick, float frame_time);
  int Explode(Brick_Record &brick, int cause);
  int Wear(Brick_Record &brick, float damage, bool &destroyed);
  int Deflect(Brick_Record &brick, Brick_Bullet &bullet);
  int Explosion_Hits_Brick(Brick_Record &brick, float factor);
  // Sorts this frame's bullets by the lowest y their step reaches, so that each brick looks only at
  // the bullets near it; Frame_Move does it once the traffic is gathered. Without it every brick
  // looks at every bullet.
  void Index_Traffic(float frame_time);
  void Drop_Traffic_Index() { bullet_index_.clear(); }
  // The reactor's state each frame: the countdown of the level clock's last minute.
  int Reactor_Meltdown(Brick_Record &brick);
  int Countdown(float seconds);
  // Shows, updates (text), removes (null) or fades out ("") the countdown's text.
  int Countdown_Text(const char *text);

private:
  void Start_Motion(Brick_Record &brick);
  // Steps of Spawn. The type's own set-up is false for a brick that must not come back (a power cube
  // destroyed before the restart point); the box fit is false when the mesh has no box.
  bool Set_Up_By_Type(Brick_Record &brick, const Level_Map_Object &object);
  bool Fit_Collision_Box(Brick_Record &brick, const Level_Map_Object &object);
  // Steps of Frame_Move's walk for one brick, in their order.
  int Advance(Brick_Record &brick, float dt, float scroll, int &radar_dishes);
  int Sway_And_Collide(Brick_Record &brick, float dt, float frame_time, float scroll, bool &destroyed);
  int Type_Behaviours(Brick_Record &brick, float dt);
  // Hit tests of Collision, in their order; each sets `destroyed` when the brick exploded.
  int Asteroid_Hits(Brick_Record &brick, bool &destroyed);
  int Bullet_Hits(Brick_Record &brick, float frame_time, bool &destroyed);
  int Bullet_Hit(Brick_Record &brick, Brick_Bullet &bullet, bool &destroyed);
  // Steps of Bullet_Hit, in their order.
  int Bullet_Specials(Brick_Record &brick, Brick_Bullet &bullet, bool player_shot);
  void Take_Bullet_Damage(Brick_Record &brick, Brick_Bullet &bullet);
  int Bullet_Strikes_Surface(Brick_Record &brick, Brick_Bullet &bullet, int &face, bool &destroyed, bool &spent);
  int Ship_Hits(Brick_Record &brick, float frame_time, bool &destroyed);
  int Powerup_Hits(Brick_Record &brick);
  int Alien_Hits(Brick_Record &brick, float frame_time, bool &destroyed);
  int Mine_Hits(Brick_Record &brick, float frame_time, bool &destroyed);
  int Missile_Hits(Brick_Record &brick, float frame_time, bool &destroyed);
  int Explode_Effects(Brick_Record &brick, int cause, bool &ends);
  // The destruction effects of the types with more to them; `at` is just above the brick's centre.
  int Reactor_Explodes(Brick_Record &brick, const Vec3 &at);
  int Firewheel_Explodes(Brick_Record &brick, const Vec3 &at);
  int Power_Cube_Explodes(Brick_Record &brick, const Vec3 &at);
  // The bullet index: bullet numbers in order of their step's lowest y, those y values, and the
  // largest y extent of a step.
  std::vector<int> bullet_index_;
  std::vector<float> bullet_low_y_, bullet_low_by_number_;
  float bullet_reach_y_ = 0.0f;
  const Brick_Bullet *indexed_bullets_ = nullptr;
  int indexed_count_ = 0;
  std::vector<int> candidates_;
  // A shield of this type is still up: it lives and has not been blown.
  bool Shield_Stands(int type) const;
  // Whether an active player ship lies within the brick's trigger reach (squared distance below `reach`).
  static bool Ship_Within(const Brick_Record &brick, float reach);
  int Render(Gpu_Device *device, Brick_Record &brick, float frame_time);
};

extern Bricks D3DBricks;
