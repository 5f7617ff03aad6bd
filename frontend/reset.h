// The game-flow glue: the keys outside the menus (opening the index menu from attract play, starting a
// requested new game, the developer keys), the new-game sequence behind closing shutters, the refresh after
// a level change, the level clear used when the game folder changes, and the clearing of the front-end
// screens.
#pragma once
#include <cstdint>

class Gpu_Device;

class Reset {
public:
  std::uint8_t new_game_pending = 0; // set by the index menu's start items and by New_Game itself

  int One_Time_Init() { return 1; }
  int Cleanup() { return 1; }
  // Every frame, outside the menus.
  int Check_User_Input(Gpu_Device *device, float frame_time);
  // Runs over several frames: the shutters close first, then every module is emptied and the players reset.
  int New_Game(Gpu_Device *device);
  // Refills the scenery for the current zone and clears the reset request.
  int Refresh();
  // Empties every level object.
  int Clear_Level();
  // Removes the front-end texts and closes every front-end screen.
  int Clear_Intro();
  int Refresh_Hiscore_Display(int table_mode);
  // The level the game starts on: the counter is advanced once before the first load, so this is
  // one below it. A game folder with fewer levels starts on its first.
  static int Start_Counter(bool training, int num_maps);

private:
  // The developer keys act once per press: each waits here for its key to come up again.
  std::uint8_t developer_key_held_ = 0;
  int Developer_Keys(Gpu_Device *device);
  int Jump_Level(int target);
};

extern Reset D3DReset;
