// The alien-strength level: 1 at the start of every game, one more each time the game wraps from
// the last level back to the first.
#pragma once

class Difficulty {
public:
  int level = 0; // 0 until the first new game

  // Game modes 0..2 start again at 1; any other mode keeps the level it has.
  int Reset();
  // Attract play never grows stronger. Returns 1.
  int Increase();
  int Get() const { return level; }
};

extern Difficulty D3DDifficulty;
