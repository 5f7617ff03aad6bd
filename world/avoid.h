// How an alien keeps out of the way of what it would fly into: each frame it looks around for asteroids,
// mines and the ships, sorts what it finds into the four quarters around it and sidesteps into a free
// diagonal; boxed in, it shoots its way out. The scan results of the alien being handled live here.
#pragma once
#include "platform/maths.h"

#include <cstdint>

struct Alien_Record;

// The dodge directions: 0 and 4 up-right, 1 and 7 down-right, 2 and 6 down-left, 3 and 5 up-left.
constexpr int AVOID_DIRECTIONS = 8;

class Avoid {
public:
  std::uint8_t asteroid_threat = 0, mine_threat = 0, player_threat = 0;
  Vec3 nearest_mine{0.0f, 0.0f, 0.0f};
  std::uint8_t mine_found = 0;

  int Dodge_Asteroids(Alien_Record &alien);
  // Each scan sets the flag of the quarter of every object it finds inside its radius.
  int Scan_Asteroids(Alien_Record &alien, std::uint8_t (&quarters)[4]);
  int Scan_Mines(Alien_Record &alien, std::uint8_t (&quarters)[4]);
  int Scan_Players(Alien_Record &alien, std::uint8_t (&quarters)[4]);
  // The quarter 0..3 of an offset from the alien.
  static int Quadrant(const Vec3 &offset);
  // One allowed direction, the lowest or the highest by a coin; 0 when none is allowed.
  static int Pick_Direction(unsigned mask);
  static void Apply_Dodge(Alien_Record &alien, int direction);
};

extern Avoid D3DAvoid;
