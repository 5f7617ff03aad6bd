// The level loader: counts the level files of the game folder, loads one level by its number,
// checks it and hands each map object to the module that owns its type; then the waypoints and
// zones of the same file are read and the fly-in starts. It also picks the levels of attract play.
#pragma once
#include "world/level_format.h"

#include <cstddef>
#include <cstdint>

class Gpu_Device;

constexpr int MAP_ATTRACT_LEVELS = 5;
constexpr int MAP_TRAINING_LEVEL = 7;

class Map {
public:
  char file_path[260] = "";
  int map_number = 12;
  int unread_value = 11;
  int num_maps = 0;
  int levels_played = 0;
  std::uint8_t count_maps = 1;
  float lowest_y = 0.0f;
  float highest_y = 0.0f;
  int attract_cursor = 0;
  int attract_order[MAP_ATTRACT_LEVELS] = {10, 12, 13, 14, 15};
  std::uint8_t reshuffle = 1;
  std::uint8_t deck_flags[LEVEL_MAX_DECK_ID + 1] = {};

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  int Count_Maps();
  int Load();
  int Select_Random_Map();
  // False, with the reason in `why`, for an object no module can take: a type outside the mesh numbers, or a
  // number that is not finite or larger than any level holds.
  static bool Object_Is_Usable(const Level_Map_Object &object, char *why, std::size_t why_size);

private:
  // Steps of Load.
  int Clear_Previous_Level();
  bool Place_Object(Level_Map_Object &object, int index);
};

extern Map D3DMap;
