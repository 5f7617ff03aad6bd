// The game-flow glue: starting a requested new game (emptying the modules and resetting the
// players), the refresh after a level change, and the level clear used when the game folder changes.
#pragma once
#include <cstdint>

class Reset {
public:
  std::uint8_t new_game_pending = 0; // set by the index menu's start items

  int One_Time_Init() { return 1; }
  int Cleanup() { return 1; }
  // Every frame: a pending new game starts here.
  int Check_User_Input();
  int New_Game();
  // Refills the scenery for the current zone and clears the reset request.
  int Refresh();
  // Empties every level object.
  int Clear_Level();
  // The level the game starts on: the counter is advanced once before the first load, so this is
  // one below it. A game folder with fewer levels starts on its first.
  static int Start_Counter(bool training, int num_maps);
};

extern Reset D3DReset;
