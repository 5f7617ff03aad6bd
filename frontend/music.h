// The player's own music: every MP3 file of the music folder in a shuffled playlist, streamed one track
// at a time in place of the built-in loop ambience, reshuffled after the last track; the name of the
// track playing is shown as 3-D text.
#pragma once
#include "platform/audio.h"

#include <cstdint>
#include <string>
#include <vector>

class Gpu_Device;

// The text group the menus keep when they clear the screen.
constexpr int MUSIC_TEXT_GROUP = 790471;
constexpr const char *MUSIC_NO_FILES_NAME = "NO SUPPORTED MUSIC FILES FOUND";

class Music {
public:
  Audio_Sound *stream = nullptr; // owned
  std::uint32_t length = 0;      // milliseconds
  int text_id = -1;
  // Paths of the folder's MP3 files, as the folder text followed by the file name.
  std::vector<std::string> playlist;
  int count = -1; // -1 not built yet, 0 none found
  int index = 0;  // next entry to play
  Audio_Channel channel;
  std::uint8_t user_paused = 0;
  std::string display_name = "No music";
  std::string last_track; // path of the track grabbed last

  int Setup() { return 1; }
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Shuffle_And_Play();
  int Stop_And_Release();
  int Cleanup();
  bool Finished();
  int Stop();
  int Pause(bool paused);
  int Volume(float volume);
  int Display_Current_Track(bool force);
  int Construct_Playlist();
  int Free_Playlist();
  int Grab_Next_Track_In_Playlist(std::string &path);
  int Shuffle_Playlist();

private:
  bool Audio_Ok(AUDIO_RESULT r, const char *caller);
  int Start_Track(const std::string &path);
};

extern Music D3DMusic;
