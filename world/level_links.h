// What the level modules (map, zones, scroll, bricks, fly-in, reset) read from and ask of modules
// that have not been built yet: the player records, the collision table, the restart point, the
// statistics screen, the asteroids, and a few game-mode bytes.
//
// Each field names its owner. When that module lands, the level code reads the owner's own field
// or calls it directly and the field here goes; until then the values are those of a game without
// that module, and tests set them to drive the level modules alone. The hooks are called when set;
// a null hook stands for a module that does nothing yet (the default noted on each).
#pragma once
#include "platform/maths.h"
#include "world/level_format.h"

#include <cstdint>

struct Brick_Record;
struct Brick_Traffic;

class Level_Links {
public:
  // Player module (player records and game-over byte).
  std::uint8_t real_game = 0;          // a game is being played (clear: attract play)
  std::uint8_t player_autoplaying = 1; // record 0 is flown by attract play
  std::uint8_t any_player_active = 1;  // some player ship is active
  std::uint8_t down_held = 0;          // the down control of player one
  std::uint8_t slot5_held = 0;         // the fifth control slot of player one
  std::uint8_t ship_flipped = 0, ship_flipping = 0;
  float scroll_speed = 1.0f; // the player module's speed base
  float target_scroll_speed = 4.0f;
  float ship_energy = 0.0f, ship_max_energy = 0.0f;
  Vec3 ship_position{0.0f, 0.0f, 0.0f};
  Vec3 ship_local_position{0.0f, 0.0f, 0.0f};
  double score_added = 0.0; // points the scroll boost awarded (Player::Add_Score)

  // Restart point (Rewind).
  std::uint8_t restart_point_valid = 0;
  // Statistics screen.
  std::uint8_t stats_showing = 0, stats_pending = 0;
  float level_clock_elapsed = 0.0f;
  // Freeze, asteroid storm.
  std::uint8_t frozen = 0;
  std::uint8_t asteroid_storm = 0;

  // Tests stand in for the mesh library's boxes and the camera's view with these; null: the real modules.
  int (*mesh_bounding_box)(int mesh, Vec3 &box_min, Vec3 &box_max) = nullptr;
  int (*box_visible)(const Vec3 &box_min, const Vec3 &box_max) = nullptr;
  int (*box_behind)(const Vec3 &box_min, const Vec3 &box_max) = nullptr;
  // Collision table (Collision::Reset and Collision::Spawn_Brick with the mesh of that number):
  // empty it, and add one solid brick for this frame. Null: no table yet.
  int (*collision_reset)() = nullptr;
  int (*collision_spawn_brick)(int id, const Gpu_Matrix &world, int mesh, const Vec3 &centre, const Vec3 &box_min,
                               const Vec3 &box_max, unsigned kind) = nullptr;
  // Asteroids placed by a level. Null: logged once and skipped.
  int (*asteroid_spawn_from_map)(const Level_Map_Object &object) = nullptr;
  // Empties what the previous level left in the turrets and asteroids modules, and ends the sun's
  // eclipse. Null: those modules hold nothing yet.
  int (*empty_play_field)() = nullptr;
  // The moving things the bricks collide with, gathered before the brick walk and handed back after it,
  // and the release of an alien from a spawner brick (y taken from the scroll line). Null: nothing
  // moves yet and spawners release nothing.
  int (*brick_traffic_gather)(Brick_Traffic &traffic) = nullptr;
  int (*brick_traffic_return)(Brick_Traffic &traffic) = nullptr;
  int (*alien_spawn_from_map)(const Brick_Record &spawner, float y_from_scroll) = nullptr;
  // Aliens: a boss lives. Finale and training modes.
  std::uint8_t boss_alive = 0;
  std::uint8_t finale = 0, training = 0;
  // Statistics: the seconds the level clock shows.
  float level_clock_left = 1200.0f;
  // The reactor countdown's 3-D text: shown or updated with the text, removed with null, faded out with
  // an empty text. Null: the count runs without a text on screen.
  int (*countdown_text)(const char *text) = nullptr;

  // Attract play proper: no real game and player one flown by the program.
  bool Attract_Play() const { return !real_game; }
  bool Attract_Play_Proper() const { return !real_game && player_autoplaying; }
  bool Stats_Showing_Or_Pending() const { return stats_showing || stats_pending; }

  int Mesh_Bounding_Box(int mesh, Vec3 &box_min, Vec3 &box_max) const;
  int Box_Visible(const Vec3 &box_min, const Vec3 &box_max) const;
  // The box has passed out of the camera's view behind it, down the scroll.
  bool Box_Behind(const Vec3 &box_min, const Vec3 &box_max) const;
};

extern Level_Links D3DLevel_Links;
