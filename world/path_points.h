// The manoeuvres of attacking aliens: a fixed table of heading sweeps. Each entry turns a heading
// from a start to an end angle at a turn rate while pushing the alien along it; every alien works
// through the table in order, starting the next manoeuvre after a random wait.
#pragma once

// An entry with this code picks the next entry at random.
constexpr int PATH_POINTS_RANDOM_NEXT = 8808;
constexpr int PATH_POINTS_COUNT = 21;

struct Path_Point {
  int code;                     // 0 steers; any other code only sweeps the angle
  float start_angle, end_angle; // degrees
  float turn_rate;              // degrees per second
  float speed;
  float duration; // seconds; the wait before the next manoeuvre is drawn below it
};

class Path_Points {
public:
  static constexpr Path_Point table[PATH_POINTS_COUNT] = {
      {0, 0, 360, 350, 5, 15},   {0, 360, 0, -350, 5, 15},   {0, 0, 360, 100, 5, 15},   {0, 360, 0, -100, 5, 15},
      {0, 0, 90, 100, 5, 15},    {0, 360, 270, -100, 5, 15}, {0, 0, 360, 175, 5, 15},   {0, 360, 0, -175, 5, 15},
      {0, 0, 360, 750, 5, 15},   {0, 360, 0, -750, 5, 15},   {0, 0, 270, 350, 5, 15},   {0, 360, 90, -350, 5, 15},
      {0, 0, 270, 100, 5, 15},   {0, 360, 90, -100, 5, 15},  {0, 0, 180, 100, 5, 15},   {0, 360, 180, -100, 5, 15},
      {0, 270, 360, 100, 5, 15}, {0, 270, 180, -100, 5, 15}, {0, 180, 360, 100, 5, 15}, {0, 270, 180, -500, 5, 15},
      {0, 180, 360, 500, 5, 15},
  };
};
