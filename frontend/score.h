// The head-up display: each player's status icons, the fuel gauge, the level clock, the crate and alien
// radars, the zone timer, the score digits, the siphon and missile indicators and the score multiplier,
// all overlay sprites in the fixed overlay camera's coordinates (x about -19..19, y -17.55..20). It also
// awards an extra life at each further million points.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

constexpr int HUD_SLOTS = 8;
constexpr int HUD_DIGITS = 9;

struct Hud_Slot {
  float x, y, z;
  float r, g, b;
  float scale;
  float spacing; // between digits
  std::int32_t cached_value;
  std::int32_t digits[HUD_DIGITS];
};

enum Hud_Slot_Use {
  HUD_SCORE,
  HUD_SHIELD,
  HUD_BOMB,
  HUD_LIVES,
  HUD_CRATES,
  HUD_FUEL,
  HUD_SIPHON,
  HUD_MISSILES,
};

class Score {
public:
  Hud_Slot layout[2][HUD_SLOTS] = {};
  int extra_life_counter = 1;
  float siphon_level[2] = {}, missile_level[2] = {};
  float multiplier_size = 0.0f;
  // The fuel the gauge shows, following the ship's at a steady rate.
  float displayed_fuel = 0.0f;
  // Radar blips above and below the crate and alien radars.
  float crate_blip[2] = {}, alien_blip[2] = {};

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Time_Flies(int seconds, float x, float y, float z);
  int Render_Icon(const Vec3 &position, float scale, const float colour[3], int texture);
  int Render_Trainer(float x, float y, float z, float scale, const char *text, bool centred = false);
  // Nine characters: blanks, then the value ending at the ninth; a negative value from the first place.
  static void Format_Right_Aligned(char buffer[10], int value);
  // The nine digit values of a score shown with leading zeros; a negative score shows as zero.
  static void Score_Digits(long score, std::int32_t digits[HUD_DIGITS]);
  // The crate-count texture, the shield texture and so on: the icon of a gauge reading.
  static int Shield_Texture(float energy, float max_energy);
  static int Bomb_Texture(int bombs);
  static int Lives_Texture(int lives);
  static int Crates_Texture(int crates);

private:
  int Clock();
  int Render_Icons(int player, float frame_time);
  int Fuel(float frame_time);
  int Render_Radar(float (&blips)[2], const Hud_Slot &slot, bool above, bool below, float frame_time);
  int Render_Zone_Timer();
  int Enqueue_To_Renderer();
  int Render_Indicators(float frame_time);
  int Score_Multiplier(float frame_time);
  int Check_Extra_Life();
  void Sprite(Vec3 position, float scale_x, float scale_y, Rgb colour, int texture);
};

extern Score D3DScore;
