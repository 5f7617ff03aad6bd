// The player ships: the two ship records that every gameplay module reads, the shared score, the scroll
// speed the ships drive, the game-over countdown, and each frame's flight under the player's controls.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class CD3DFile_Mesh;

constexpr int PLAYER_COUNT = 2;
constexpr int PLAYER_TRAIL_LENGTH = 100;
constexpr int PLAYER_EJECT_KINDS = 10;
constexpr double PLAYER_SCORE_CAP = 999999999.0;

// Muzzles, nose, tail and exhaust points of a ship model, in this order.
enum Hard_Point {
  HP_LEFT_WING,
  HP_RIGHT_WING,
  HP_LEFT_MUZZLE,
  HP_RIGHT_MUZZLE,
  HP_NOSE,
  HP_TAIL,
  HP_EXHAUST_A,
  HP_EXHAUST_B,
  HARD_POINT_COUNT
};

struct Hard_Points {
  Vec3 local[HARD_POINT_COUNT];
  Vec3 world[HARD_POINT_COUNT];
};

// Which way the sideways and vertical controls push; the vertical states are those the thrust sound follows.
enum Control_State {
  CONTROL_NONE = 0,
  CONTROL_LEFT = 1,
  CONTROL_RIGHT = 2,
  CONTROL_IDLE = 3,
  CONTROL_UP = 4,
  CONTROL_DOWN = 5
};

// One ship. A plain record, zero-filled by the module's constructor; other modules read and write it.
struct Player_Record {
  std::int32_t id;
  float energy, max_energy;
  std::int32_t lives;
  double score; // the shared score lives in record 0
  float score_multiplier;
  std::uint8_t clone; // record 0: the wingman is in play
  std::uint8_t active, auto_fire, fire_latch, rock_direction;
  std::int32_t eject_count;
  std::int32_t eject_kinds[PLAYER_EJECT_KINDS];
  Vec3 local_position; // x across the play-field, y from the scroll line, z depth
  Vec3 position;
  Vec3 velocity;
  Vec3 box_min, box_max;
  Vec3 motion;
  std::uint8_t autoplaying;
  Vec3 trail[PLAYER_TRAIL_LENGTH];
  std::int32_t trail_index;
  float explosion_scale, thrust, roll, rock_limit;
  std::uint8_t flipped, flipping;
  float pitch;
  std::uint8_t claxon_on, heat_seeker_armed;
  std::int32_t weapon_level;
  std::int32_t light_slot;
  float shield, shield_max;
  Vec3 previous_position;
  float fire_clock, fire_period, laser_power;
  std::int32_t death_particles, death_explosion_type, death_colour_ramp;
  std::uint8_t braking;
  float scale;
  std::uint8_t bomb_target;
  Gpu_Matrix world_matrix;
  CD3DFile_Mesh *mesh;
  std::int32_t mesh_number; // 110 or 111; the mesh library's number for the ship's model
  Hard_Points hard_points;
  std::int32_t bombs, bomb_reload;
  float regen_step, regen_clock, regen_period;
  std::uint8_t invulnerable;
  float invulnerable_time, multiplier_time, laser_power_time;
  float fuel, max_fuel;
  std::uint8_t boost;
  float boost_time;
  std::uint8_t dual_laser;
  float shield_time;
  std::uint8_t shield_glow_on;
  float shield_glow;
  std::int32_t lateral_state, vertical_state;
  float lateral_clock, vertical_clock;
  float slow_bullets_time;
  std::int32_t wave;
  std::uint8_t vertical_lock;
  float score_sapper_time;
  std::uint8_t score_sapper;
  float reverse_time;
  std::uint8_t reverse, slow_bullets;
  std::uint8_t looping;
  float loop_count;
  std::uint8_t swoop;
  std::int32_t swoop_arg;
  float swoop_ramp;
  float altitude;
  float eject_clock;
  float heat_seeker_time, heat_seeker_clock;
  std::int32_t last_powerup, powerup_streak;
  float bomb_clock;
  float bounce_time;
  std::uint8_t bounce, siphon, speed_up;
  float speed_up_time;
  float respawn_time;
  float shrink_clock, shrink_time;
  std::uint8_t shrink;
  std::uint8_t roll_lock;
  float roll_lock_clock;
  float sight_fade, bomb_aim;
  float ammo_message_clock;
  float flare_nose, flare_left, flare_right;
  std::uint8_t low_fuel_alarm;
  float power;
  Vec3 autoplay_target;
  std::int32_t autoplay_order, autoplay_path;
  float autoplay_distance;
  std::uint8_t sight_on_target, red_target_lock;
  float clone_offset;
  // Per-frame scratch of the flight and upkeep steps.
  std::uint8_t bomb_was_down; // the bomb control in the previous frame, for a fresh press
  std::uint8_t roll_lock_was_down;
  float rock_bound;  // the idle roll's current swing bound
  Vec3 ground_point; // the gravity flight's point under the ship
  float friction;    // handed back by the collision table for the brick below
  std::uint8_t gravity_flight; // flying the gravity flight, for the log's note of its start and end
  std::uint8_t over_crate;     // the nearest ground under the ship is a crate: the ship may settle onto it
  float slope_pitch;
  float probe_distance[6]; // nose, tail, left wing, right wing and the muzzles down to the ground
  float personal_space_time;
  Vec3 personal_space_velocity;
  float lamp_colour[3];
  Vec3 sight_point;      // where the sight sprite shows
  Gpu_Material material; // the ship's own, pulsed by the alarms
};

class Player {
public:
  Player_Record players[PLAYER_COUNT];
  std::int32_t lives_left_counter = 0;
  float scroll_speed = 1.0f;
  float target_scroll_speed = 4.0f;
  float game_over_timer = 0.0f;
  std::uint8_t game_over = 0;
  float fuel_warning_timer = 0.0f;

  Player();

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  // Record operations.
  int Reset(int id);
  int Reset_Weapon(Player_Record &record);
  int Degrade_Weapon(int id);
  int Add_Score(int id, float points);
  int Damage(int id, float amount);
  int Heal_All_Players();
  int Pick_Target_Player();
  bool Any_Player_Immune() const;
  bool Any_Player_Status_B() const;
  bool Any_Player_Status_C() const;
  int Bounding_Box_Collision(const Vec3 &box_min, const Vec3 &box_max) const;
  int Explosion_Push(float x, float y, float z, float force);
  int Reset_View_Points();

  // Attract play proper: no game over and record 0 flown by attract play.
  bool Attract_Play() const { return !game_over && players[0].autoplaying; }
  // The player gave the game up: every ship leaves the field and the game ends as if the last life
  // had gone, so the hiscore check and attract play follow as usual.
  int Abort_Game();

  // The eight control tests, by record id.
  bool Input_Left(int id) const;
  bool Input_Right(int id) const;
  bool Input_Up(int id) const;
  bool Input_Down(int id) const;
  bool Input_Slot0(int id) const; // fire
  bool Input_Bomb(int id) const;
  bool Input_Slot5(int id) const; // precision
  bool Input_Roll_Lock(int id) const;
  bool Input_Slot6() const; // the game frame's slot, key and chosen joystick only

  // Flight.
  int Move(Player_Record &p, float frame_time);
  int Accelerate(float frame_time);
  int Flip(Player_Record &p, float frame_time);
  int Loop(Player_Record &p, float frame_time);
  int Swoop(Player_Record &p, float frame_time);
  int Idle_Roll(Player_Record &p, float frame_time);
  int Waggle_Lock(Player_Record &p, float frame_time);
  int Speed(Player_Record &p, float frame_time);
  int Gravity_Move(Player_Record &p, float frame_time);
  int Grab_Altitude(Player_Record &p);
  int Fuel(Player_Record &p, float frame_time);
  int Shrink(Player_Record &p, float frame_time);
  int Update_Direction_Vectors(Player_Record &p);
  int Construct_Bounding_Box(Player_Record &p);
  int Sights(Player_Record &p, float frame_time);
  int Personal_Space(Player_Record &p, float frame_time);
  int Build_World_Matrix(Player_Record &p);
  int Enqueue_Ship(Player_Record &p);

  // Firing, damage, death and the timers on the record; run from the frame in its order.
  int Death_Counter(Player_Record &p, float frame_time);
  int Death(Player_Record &p);
  int Fire(Player_Record &p, float frame_time, bool secondary);
  int Smoke(Player_Record &p, float frame_time);
  int Weapon_Flares(Player_Record &p);
  int Claxon(Player_Record &p);
  int Update_Timers(Player_Record &p, float frame_time);
  int Regenerate(Player_Record &p, float frame_time);
  int Eject_Credits(Player_Record &p, float frame_time);
  int Heat_Seeker(Player_Record &p, float frame_time);
  int Render_Exhaust(Player_Record &p);
  int Fire_Single_Laser(Player_Record &p, float frame_time);
  int Invulnerable(Player_Record &p, float frame_time);
  int Update_Multipliers(Player_Record &p, float frame_time);
  int Siphon(Player_Record &p, float frame_time);
  int Shields(Player_Record &p, float frame_time);

  // The model's bounding box as the ship's cube, by mesh number; kept for the box rebuild each frame.
  Vec3 mesh_box_min[PLAYER_COUNT] = {};
  Vec3 mesh_box_max[PLAYER_COUNT] = {};

private:
  int Frame_Steps(Gpu_Device *device, float frame_time);
  int Game_Over_Countdown(float frame_time);
  int Frame_Record(Gpu_Device *device, Player_Record &p, float frame_time);
  int Lamp(Player_Record &p);
  int Render_Exhaust_Jet(Player_Record &p, const Vec3 &exhaust);
  int Regenerate_Ammo(Player_Record &p, float frame_time);
  int Take_Wingmans_Place(Player_Record &ship, Player_Record &wingman);
  void Stop_Alarms(Player_Record &p);
  void Build_Eject_List(Player_Record &p);
  void End_Powerups(Player_Record &p);
  int Game_Over();
  // After a death in attract play or the overhead view the level starts again from an empty field.
  int Clear_Play_Field();
  float siphon_glow_[PLAYER_COUNT] = {};
  float siphon_phase_[PLAYER_COUNT] = {};
  float alarm_phase_[PLAYER_COUNT] = {};
};

// Unit vector of (x, y, z); a zero vector stays zero.
void Vector_Normalise(Vec3 *out, float x, float y, float z);

extern Player D3DPlayer;
