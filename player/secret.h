// Announcements of secrets and bonus scores: a line of 3-D text with its sound, and points that rise from
// where they were earned.
#pragma once

class Secret {
public:
  int Game_Secret();
  int Game_Secret(const char *text, int sound);
  int Score_Bonus(int player, float x, float y, float z, int points);
  int Reactor_Time_Bonus(int points, const char *text);
  // The special bonus: the points go to player one with the text as a game secret.
  int Special_Bonus(int points, const char *text);
};

extern Secret D3DSecret;
