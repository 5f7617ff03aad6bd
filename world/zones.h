// The zones of a level: stretches along the scroll distance whose space colour, sun colours and
// brightness, numbers of stars, dust and background asteroids and play-field values blend linearly
// between neighbours. The module also shows each zone's description once, gives the restart level
// after a death and advances the game to the next level, wrapping past the last with stronger aliens.
#pragma once
#include "platform/maths.h"
#include "world/level_format.h"

#include <cstdint>

class Gpu_Device;

// A zone on the module's list; the links live beside the file record, never inside it.
struct Zone_Node {
  Level_Zone zone;
  Zone_Node *next;
  Zone_Node *prev;
};

// Pool sizes of the scenery modules: a zone's counts are clamped to them.
constexpr int ZONES_MAX_STARS = 10000;
constexpr int ZONES_MAX_DUST = 10000;
constexpr int ZONES_MAX_ASTEROIDS = 1000;

class Zones {
public:
  Zone_Node *head = nullptr;
  Zone_Node *tail = nullptr;
  float scroll_hold = 1.0f;
  float previous_scroll_hold = 0.0f;
  float mamba_start = 1.0f;
  int num_zones = 0;
  int restart_level = -1;
  float half_width = 31.25f; // half-width of the play-field for the player ship
  // The pull towards the deck, blended like the other play-field values; nonzero puts the ships in the
  // gravity flight. Levels give a stretch of gravity zones a short ramp at each end, so the pull starts
  // and stops within a unit or two of scroll.
  float gravity = 0.0f;
  float unread_value = -27.5f;
  float view_margin = 15.35f;
  std::uint8_t sun_moves = 0;
  float boss_time = 0.0f;
  Vec3 sun_position{-25000.0f, -25000.0f, -100000.0f};

  int One_Time_Init();
  int Load(int level);
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  int Spawn(const Level_Zone &record);
  int Enqueue_Zone(const Level_Zone &record);
  int Dequeue_Zone(Zone_Node *zone);
  int Dequeue_All_Zones();
  int New(int level);

  int Space_Colour(float &r, float &g, float &b, float &a);
  int Sun_Colour(float (&colour_1)[4], float (&colour_2)[4], float &brightness);
  int Num_Asteroids(int &count);
  int Num_Debris(int &count);
  int Num_Stars(int &count);
  int Rearm_First_Description();
  int Grab_State();
  int Sun_Moves();
  int Teleport_On_Death();
  int Description();

private:
  // The zones around distance d: prev the last whose distance is below d, next the first above.
  void Find_Pair(float d, Zone_Node *&prev, Zone_Node *&next) const;
  // Blend weights of prev and next at d, or which single zone holds; false for the failures.
  enum Blend_Result { BLEND_OK, BLEND_HEAD, BLEND_TAIL, BLEND_NONE, BLEND_BAD_DISTANCE };
  Blend_Result Blend(float d, Zone_Node *&prev, Zone_Node *&next, float &w_prev, float &w_next, float &gap) const;
  int Count(const char *name, int Level_Zone::*field, int limit, int &count);
};

extern Zones D3DZones;
