// The end of a completed game: on the last level the closing credits rise, a completion bonus is paid, the
// time left on the level clock is counted into points while the ship holds still, and then the game ends
// the usual way, with every ship left without energy or lives.
#pragma once
#include <cstdint>

class Gpu_Device;

constexpr int FINALE_LEVEL = 50;
constexpr float FINALE_CREDITS_SECONDS = 60.0f;

class Finale {
public:
  float timer = 30.0f;         // seconds of credits left; a new game sets the full run
  std::uint8_t started = 0;    // the credits and the bonus have been given
  float spin = 0.0f;           // sin of spin_angle
  std::uint8_t running = 0;    // the finale is under way: the player, firing and scoring change their ways
  float spin_angle = 0.0f;
  float bonus_clock = 0.0f;

  int One_Time_Init() { return 1; }
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  int Start();
  int Time_Bonus(float frame_time);

  // Where each credits line starts rising, and what it shows, for lines as the language file holds them
  // ('@' first marks a heading). Returns the number of lines laid out.
  struct Credit_Line {
    const char *text; // past any '@'
    bool heading;
    double start_time;
  };
  static int Lay_Out_Credits(const char *const *lines, int count, Credit_Line *out);
};

extern Finale D3DFinale;
