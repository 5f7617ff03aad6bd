// The alert level: how busy the fight is. Kills and destroyed structures raise an event count, and every
// 8 seconds the level (0..3) takes one step towards the level the count calls for. The level tints the
// score on the head-up display, pays points every second at levels 1..3, speeds the aliens and their
// fire, picks the ambience set, and makes quick-shot bonus numbers fall faster at its top.
//
// It is only updated while the game's own ambience is silent (music off, or the player's own music
// chosen), or when the ambience forces an update as it chooses its next piece: with the ambience on,
// the level changes on the music's beat.
#pragma once
#include <cstdint>

class Gpu_Device;

constexpr int ALERT_SLOTS = 2;
constexpr int ALERT_TOP_LEVEL = 3;
constexpr double ALERT_PERIOD = 8.0;

struct Alert_Slot {
  std::int32_t events;
  std::int32_t level; // 0..3
  double timer;       // seconds to the next update
  float fade;         // the score colour's brightness, 0..1
  std::uint8_t changed;
  float red, green, blue;
};

class Alerts {
public:
  // Only slot 0 (player one) moves; its events are the event count.
  Alert_Slot slots[ALERT_SLOTS] = {};
  std::uint8_t forced = 0;

  Alerts();
  int Frame_Move(Gpu_Device *device, double frame_time);
  int Add_Count(int n);
  // The killer does not matter: every event counts towards the one level that moves.
  int Add_Count(int player, int n);
  // Forces an update now (or as soon as the period runs out) and answers the level.
  int Reset();
  int Clear();
  // The level of a player's slot; 0 for a ship that is not in the game.
  int Get_Level(int player) const;
  int Event_Count() const { return slots[0].events; }

  // The level a period's events call for.
  static int Target_Level(int events);
  static void Level_Colour(int level, float &red, float &green, float &blue);

private:
  int Update_Status(int slot, double step);
  int Update_Display(int slot, double step);
};

extern Alerts D3DAlerts;
