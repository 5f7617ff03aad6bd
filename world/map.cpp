/*
 * Turns one level file into a running level. Map::Load checks the file's object section, rebuilds
 * the brick reservoir to its size, empties the play-field, then reads the records one by one:
 * Object_Is_Usable screens each, and Place_Object passes it to the asteroids, clouds or bricks.
 * Waypoints, zones and, in some cases, the bomber's run follow once the objects stand. The caller
 * sets map_number first or lets Select_Random_Map choose it. Load counts the level files itself if
 * no count has succeeded yet.
 */
#include "world/map.h"

#include "effects/clouds.h"
#include "effects/debris.h"
#include "effects/energy_bars.h"
#include "effects/scorches.h"
#include "effects/stars.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/camera.h"
#include "graphics/render.h"
#include "graphics/sun.h"
#include "player/rewind.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/level_file.h"
#include "world/turret.h"
#include "world/waypoints.h"
#include "world/zones.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Map D3DMap;

namespace {

bool Is_Asteroid(int type) { return type >= 104 && type <= 109; }
bool Is_Cloud(int type) { return type >= 158 && type <= 160; }

// The level's colour for a cloud is its second material's diffuse; the value at +492 is its angle in
// whole degrees.
int Spawn_Cloud(const Level_Map_Object &o) {
  const Vec3 position{o.position.x, o.position.y, o.position.z}, scale{o.scale.x, o.scale.y, o.scale.z};
  const Vec3 axis{o.rotation_axis.x, o.rotation_axis.y, o.rotation_axis.z};
  const float *colour = o.material_2.diffuse;
  // Cloud types 158, 159 and 160 become kinds 0, 1 and 2. Place_Object has tested the range
  // already, so the difference stays within 0 .. 2.
  return D3DClouds.Spawn({.kind = o.type - 158,
                          .position = position,
                          .scale = scale,
                          .axis = axis,
                          .colour = {colour[0], colour[1], colour[2]},
                          .angle = static_cast<float>(o.cloud_value),
                          .carried_1 = o.spin_frequency,
                          .carried_2 = o.spin_amplitude});
}

// Larger than any coordinate, scale, colour or rate a level holds, far below what overflows the arithmetic
// that follows.
constexpr float kLevel_Number_Limit = 1.0e7f;

// Finds the first number of a level object that is not finite or beyond the limit; its byte offset in
// the record, or LEVEL_MAP_OBJECT_SIZE when all are fine.
struct Number_Check {
  // The record's size serves as the mark for nothing found, since no field can start at that
  // offset.
  std::size_t bad_at = LEVEL_MAP_OBJECT_SIZE;
  float bad_value = 0.0f;
  void Check(std::size_t at, float v) {
    // Written as a negated comparison so that a NaN, which fails every comparison of order, is
    // caught along with infinities and large values. The first bad number stays: once bad_at has
    // moved off its mark, later ones are passed over.
    if (bad_at == LEVEL_MAP_OBJECT_SIZE && !(std::fabs(v) <= kLevel_Number_Limit)) bad_at = at, bad_value = v;
  }
  void operator()(std::size_t at, const float &v) { Check(at, v); }
  template <std::size_t N> void operator()(std::size_t at, const float (&f)[N]) {
    // Offsets step by 4, the size of a float: a bad f[2] in an array at byte 100 is reported at
    // 108.
    for (std::size_t i = 0; i < N; ++i) Check(at + 4 * i, f[i]);
  }
  void operator()(std::size_t at, const Level_Vec3 &v) {
    Check(at, v.x);
    Check(at + 4, v.y);
    Check(at + 8, v.z);
  }
  void operator()(std::size_t at, const Level_Material &m) {
    (*this)(at + offsetof(Level_Material, diffuse), m.diffuse);
    (*this)(at + offsetof(Level_Material, ambient), m.ambient);
    (*this)(at + offsetof(Level_Material, specular), m.specular);
    (*this)(at + offsetof(Level_Material, emissive), m.emissive);
    Check(at + offsetof(Level_Material, power), m.power);
  }
  void operator()(std::size_t at, const Level_Light &l) {
    (*this)(at + offsetof(Level_Light, diffuse), l.diffuse);
    (*this)(at + offsetof(Level_Light, specular), l.specular);
    (*this)(at + offsetof(Level_Light, ambient), l.ambient);
    (*this)(at + offsetof(Level_Light, position), l.position);
    (*this)(at + offsetof(Level_Light, direction), l.direction);
    // Reads range and the six floats after it through one pointer, so Level_Light has to keep
    // those seven together, in order and without gaps.
    for (std::size_t k = 0; k < 7; ++k) Check(at + offsetof(Level_Light, range) + 4 * k, (&l.range)[k]);
  }
  // Takes what no other overload fits and checks nothing. A new field type that holds floats needs
  // its own overload, or its numbers pass through here unseen.
  template <class Other> void operator()(std::size_t, const Other &) {} // whole numbers, flags and texts
};

} // namespace

bool Map::Object_Is_Usable(const Level_Map_Object &object, char *why, std::size_t why_size) {
  if (object.type < 0 || object.type >= LEVEL_TYPE_COUNT) {
    std::snprintf(why, why_size, "type %d is not 0 .. %d", object.type, LEVEL_TYPE_COUNT - 1);
    return false;
  }
  // The drawing device knows point, spot and directional lights only: any other kind would fail the frame.
  if (object.has_light && (object.light.type < 1 || object.light.type > 3)) {
    std::snprintf(why, why_size, "type %d, light type %d is not 1 .. 3", object.type, object.light.type);
    return false;
  }
  Number_Check check;
  Level_Visit_Map_Object(object, check);
  if (check.bad_at != LEVEL_MAP_OBJECT_SIZE) {
    std::snprintf(why, why_size, "type %d, the number at byte %d is %g", object.type, static_cast<int>(check.bad_at),
                  static_cast<double>(check.bad_value));
    return false;
  }
  return true;
}

int Map::One_Time_Init() {
  TRACE_METHOD("Map::One_Time_Init");
  if (!Count_Maps()) {
    D3DError_Log.Error_Printf("Map::One_Time_Init - Count Maps FAILED");
    return 0;
  }
  return 1;
}

int Map::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Map::Frame_Move");
  return 1;
}

int Map::Cleanup() {
  TRACE_METHOD("Map::Cleanup");
  return 1;
}

// Writes num_maps and clears count_maps on success only, so while the flag is still set the next
// Load counts again.
int Map::Count_Maps() {
  char pattern[2048];
  std::snprintf(pattern, sizeof pattern, "%sLevels\\*.dat", D3DSettings.record.game_folder);
  if (!R3AVuzi.Count_Files(pattern, &num_maps)) {
    D3DError_Log.Error_Printf("Map::Count_Maps - R3AVuzi.Count_Files_In_Folder FAILED");
    return 0;
  }
  if (num_maps <= 0) {
    D3DError_Log.Error_Printf("Map::Count_Maps - Num_Maps = %d Should be > 0 in folder %s", num_maps,
                              D3DSettings.record.game_folder);
    return 0;
  }
  D3DError_Log.Log_Printf("Map::Count_Maps - Num_Maps = %d in folder %s", num_maps, D3DSettings.record.game_folder);
  count_maps = 0;
  return 1;
}

// Deals the attract levels like a pack of cards: each of the five entries comes up once before the
// order is shuffled again. The first call shuffles too, as reshuffle starts at 1. With 13 level
// files, numbers 13, 14 and 15 turn into 0 while 10 and 12 stand.
int Map::Select_Random_Map() {
  if (reshuffle) {
    for (int i = 0; i < 5; ++i) {
      const int a = std::rand() % MAP_ATTRACT_LEVELS;
      const int b = std::rand() % MAP_ATTRACT_LEVELS;
      if (a != b) {
        // Swapping keeps the same five numbers in the array, so no level is lost or doubled
        // however the draws fall.
        const int t = attract_order[a];
        attract_order[a] = attract_order[b];
        attract_order[b] = t;
      }
    }
    reshuffle = 0;
  }
  map_number = attract_order[attract_cursor];
  attract_cursor += 1;
  if (attract_cursor >= MAP_ATTRACT_LEVELS) {
    attract_cursor = 0;
    reshuffle = 1;
  }
  // A smaller game folder plays its first level in place of the ones it lacks.
  if (num_maps > 0 && map_number >= num_maps) map_number = 0;
  return 1;
}

// The file checks all come before the reservoir and the play-field are touched, so a missing,
// short or badly sized file returns 0 with the previous level's objects still standing. A failure
// after that can leave the new level partly built.
int Map::Load() {
  TRACE_METHOD("Map::Load");
  if (count_maps && !Count_Maps()) {
    D3DError_Log.Error_Printf("Map::Load - Count_Maps FAILED");
    return 0;
  }
  D3DTrainer.training = map_number == MAP_TRAINING_LEVEL ? 1 : 0;
  Level_File_Path(map_number, file_path);
  if (!R3AVuzi.File_Exists(file_path)) {
    D3DError_Log.Error_Printf("Map::Load R3AVuzi.File_Exists %s FAILED", file_path);
    return 0;
  }
  Level_File file;
  if (!file.Read_Logged(file_path, "Map", "Map")) return 0;
  std::size_t at = 0;
  std::uint32_t size = 0;
  switch (file.Section(LEVEL_SECTION_OBJECTS, LEVEL_MAP_OBJECT_SIZE, at, size)) {
  case LEVEL_SECTION_OK: break;
  case LEVEL_SECTION_TRUNCATED:
    D3DError_Log.Error_Printf("Map::Load - file too short for its map object section (%ld bytes) s_file %s",
                              static_cast<long>(file.length), file_path);
    return 0;
  case LEVEL_SECTION_OVERRUN:
    D3DError_Log.Error_Printf("Map::Load - dw_map_size %ld overruns the file (%ld bytes) s_file %s",
                              static_cast<long>(size), static_cast<long>(file.length), file_path);
    return 0;
  case LEVEL_SECTION_NOT_WHOLE:
    // Dividing and multiplying back rounds down to whole records, so the log shows how far the
    // section is off: with 500-byte records, a section of 1200 bytes would log 1000 against 1200.
    D3DError_Log.Error_Printf("Map::Load - num_objects * sizeof(Map_Object) %ld != dw_map_size %ld s_file %s",
                              static_cast<long>(size / LEVEL_MAP_OBJECT_SIZE * LEVEL_MAP_OBJECT_SIZE),
                              static_cast<long>(size), file_path);
    return 0;
  }
  const int objects = static_cast<int>(size / LEVEL_MAP_OBJECT_SIZE);
  // Records already queued this frame point into the old reservoir: they go with it.
  D3DRender.Clear_Queues();
  if (!D3DBricks.Destroy_Reservoir() || !D3DBricks.Create_Reservoir(objects)) {
    D3DError_Log.Error_Printf("Map::Load - Create_Reservoir FAILED");
    return 0;
  }
  highest_y = -1.0f;
  lowest_y = 0.0f;

  // Has to run before the loop: it zeroes deck_flags and spawner_decks, which Place_Object then
  // counts up.
  if (!Clear_Previous_Level()) return 0;

  for (int i = 0; i < objects; ++i) {
    Level_Map_Object object;
    Level_Read_Map_Object(file.bytes + at + static_cast<std::size_t>(i) * LEVEL_MAP_OBJECT_SIZE, object);
    // Each record names its level. A mismatch fails the whole load, whereas a bad value only drops
    // its own object.
    if (object.level != map_number) {
      D3DError_Log.Error_Printf("Map::Load - CORRUPT MAP FILE DETECTED %d != %d - PLEASE REINSTALL GAME", object.level,
                                map_number);
      return 0;
    }
    // A damaged object is left out of the level, once, rather than failing the level or playing garbage.
    char why[160];
    if (!Object_Is_Usable(object, why, sizeof why)) {
      D3DError_Log.Log_Printf("Map::Load - object %d skipped: %s", i, why);
      continue;
    }
    if (!Place_Object(object, i)) continue; // logged there; the rest of the level still loads
    // Only placed objects count towards the extents. lowest_y starts at 0, so objects at 5 and 12
    // give 0 and 12, not 5 and 12.
    const float y = object.position.y;
    if (y < lowest_y) lowest_y = y;
    if (highest_y < 0.0f || y > highest_y) highest_y = y;
  }
  file.Free();
  // Portal::Frame_Move reads this flag; at 0 a leftover meltdown swirl fades out instead of
  // holding.
  D3DBricks.meltdown_effects = 0;

  if (!D3DWaypoints.Load(map_number)) {
    D3DError_Log.Error_Printf("Map::Load - D3DWaypoints.Load FAILED");
    return 0;
  }
  if (!D3DZones.Load(map_number)) {
    D3DError_Log.Error_Printf("Map::Load - D3DZones.Load FAILED");
    return 0;
  }
  // Attract play starts the bomber's run on each load. Otherwise it starts only when the player is
  // not restarting inside the level and the camera is not overhead.
  if ((Game_State::Attract_Play() || (!D3DRewind.restart_valid && !D3DCamera.overhead)) && !D3DBomber.Start_Run()) {
    D3DError_Log.Error_Printf("Map::Load - Bomber.Start Run FAILED");
    return 0;
  }
  return 1;
}

// The play-field emptied of the previous level before the new one is placed.
int Map::Clear_Previous_Level() {
  D3DScorches.Dequeue_All_Scorches();
  D3DClouds.Dequeue_All_Clouds();
  D3DStars.Dequeue_All_Stars();
  D3DDebris.Dequeue_All_Dust();
  if (!D3DAliens.Dequeue_All_Aliens()) {
    D3DError_Log.Error_Printf("%s - D3DAliens.Dequeue_All_Aliens FAILED", Here().text);
    return 0;
  }
  // Nothing of the previous level stays: its turrets, asteroids and energy bars go, and its eclipse ends.
  if (!D3DTurret.Dequeue_All_Turrets() || !D3DAsteroids.Dequeue_Map_Asteroids() ||
      !D3DEnergy_Bars.Dequeue_All_Energy_Bars()) {
    D3DError_Log.Error_Printf("%s - empty play-field FAILED", Here().text);
    return 0;
  }
  if (!D3DSun.End_Eclipse()) {
    D3DError_Log.Error_Printf("%s - D3DSun.End_Eclipse FAILED", Here().text);
    return 0;
  }
  // Goes together with the clearing of deck_flags below: a deck still marked from the last level
  // would not be counted in this one.
  D3DAliens.spawner_decks = 0;
  // The level's statistics start again, unless the player restarts inside the level.
  if (!D3DRewind.restart_valid && !D3DStats.Reset()) {
    D3DError_Log.Error_Printf("%s - D3DStats.Reset FAILED", Here().text);
    return 0;
  }
  if (!D3DRewind.restart_valid) D3DBricks.stats_targets = D3DBricks.stats_crates = 0;
  std::memset(deck_flags, 0, sizeof deck_flags);
  return 1;
}

// The object goes to the module that owns its type; false (logged) when that module refused it.
bool Map::Place_Object(Level_Map_Object &object, int index) {
  bool spawned = true;
  if (Is_Asteroid(object.type)) {
    if (!D3DAsteroids.Spawn_From_Map_Object(object)) {
      D3DError_Log.Error_Printf("Map::Load - D3DAsteroids.Spawn_From_Map FAILED");
      spawned = false;
    }
  } else if (Is_Cloud(object.type)) {
    if (!Spawn_Cloud(object)) {
      D3DError_Log.Error_Printf("Map::Load - Clouds.Spawn FAILED");
      spawned = false;
    }
  } else {
    if (Brick_Is_Spawner(object.type)) {
      // The range is tested before deck_flags is indexed with the id. A bad id becomes 0 and the
      // spawner is still passed to the bricks, but no deck is marked or counted for it.
      if (object.deck_id < 0 || object.deck_id > LEVEL_MAX_DECK_ID) {
        D3DError_Log.Error_Printf(
            "Map::Load() - WARNING ** object->deck_id %d out of expected range 0 .. %d - possible corrupt data file",
            object.deck_id, LEVEL_MAX_DECK_ID);
        object.deck_id = 0;
      } else if (!deck_flags[object.deck_id]) {
        // Each deck counts once however many spawners it holds: spawners on decks 2, 2 and 5 give
        // spawner_decks 2.
        deck_flags[object.deck_id] = 1;
        D3DAliens.spawner_decks += 1;
      }
    }
    if (!D3DBricks.Spawn(object)) {
      D3DError_Log.Error_Printf("Map::Load - D3DBricks.Spawn object %d FAILED", index);
      spawned = false;
    }
  }
  return spawned;
}
