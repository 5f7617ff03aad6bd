/*
 * Picks, streams and announces one track at a time through the audio system it shares with the
 * sound effects. Frame_Move drives it: when no stream is held, or its channel has gone quiet,
 * Shuffle_And_Play drops the old stream, builds the playlist if there is none and tries tracks
 * until one starts. The playlist, count and index belong together, as do stream, channel and
 * length, which Stop_And_Release clears as one. The int methods return 1 for success and 0 for
 * failure.
 */
#include "frontend/music.h"

#include "frontend/controls.h"
#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/settings.h"
#include "sound/sfx.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

Music D3DMusic;

namespace {

// With looping off the channel stops by itself at the end of a track, which is what Finished waits
// for; a looping stream would never give way to the next one.
constexpr std::uint32_t kStream_Mode = AUDIO_CREATE_STREAM | AUDIO_SOFTWARE | AUDIO_2D | AUDIO_LOOP_OFF;
constexpr int kShuffle_Passes = 10;
constexpr float kError_Message_Seconds = 3.0f;
// The 3-D text takes at most 99 characters; a longer name is cut rather than refused.
constexpr std::size_t kMax_Name_Length = 99;

// Track name: colour ramp and index, letter size and where it enters the screen overlay.
constexpr int kName_Colour_Map = 26;
constexpr int kName_Colour_Index = 179;
constexpr float kMusic_Name_Scale = 0.75f;
constexpr float kName_X = 21.0f;
constexpr float kMusic_Name_Y = 19.25f;
// The name enters at the top right and drifts left while it fades in, holds and fades out, so a
// long name is read whole however far it reaches past the edge.
constexpr float kName_Drift_Speed = 1.5f;
constexpr float kName_Fade_In_Rate = 0.5f;
constexpr float kName_Hold_Seconds = 6.0f;
constexpr float kName_Fade_Out_Rate = 0.25f;

// Compares the last four characters without regard to case, so "Song.mp3" and "SONG.MP3" both
// pass. Grab_Next_Track_In_Playlist counts on this when it cuts four characters off the name.
bool Is_Mp3_Name(const std::string &name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char &c : ext)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".MP3";
}

const char *Yes_No(bool b) { return b ? "YES" : "NO"; }

} // namespace

// Turns an audio result into a bool and logs a failure under the caller's label, so calls can be
// chained as plain conditions.
bool Music::Audio_Ok(AUDIO_RESULT r, const char *caller) {
  if (Audio_Succeeded(r)) return true;
  D3DError_Log.Error_Printf("%s - FMOD error! (%d) %s", caller, r, Audio_Error_String(r));
  return false;
}

// A playlist that will not start is shown to the player as a message and does not fail the frame;
// only a failure to show that message does.
int Music::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Music::Frame_Move");
  Settings_Record &s = D3DSettings.record;
  if (!s.music_on || !s.custom_music || !D3DSfx.setup) return 1;
  if (stream && !Finished()) return 1;
  if (!Shuffle_And_Play()) {
    D3DError_Log.Error_Printf("Music::Frame_Move - Shuffle and Play FAILED");
    // Switched off here, or the next frame would go through the whole failing playlist again.
    s.music_on = 0;
    if (!D3DControls.Display_Generic_Message("MUSIC LOADING ERROR", kError_Message_Seconds)) {
      D3DError_Log.Error_Printf("Music::Frame Move - D3DControls.Display_Generic_Message FAILED");
      return 0;
    }
  }
  return 1;
}

int Music::Shuffle_And_Play() {
  TRACE_METHOD("Music::Shuffle_And_Play");
  // Released before the checks, so the old track is gone on the early returns too.
  Stop_And_Release();
  Settings_Record &s = D3DSettings.record;
  if (!s.music_on || !D3DSfx.setup) {
    D3DError_Log.Log_Printf("Music::Shuffle & Play() - music on %s sfx on %s music stream %s", Yes_No(s.music_on),
                            Yes_No(D3DSfx.setup), Yes_No(stream != nullptr));
    return 0;
  }
  if (count < 1 || playlist.empty()) {
    // Construct_Playlist also returns 0 for an unreadable or empty folder, but then count is 0 and
    // the no-files branch below deals with it. Any other count means a real failure.
    if (!Construct_Playlist() && count != 0) {
      D3DError_Log.Error_Printf("Music::Shuffle_And_Play() - Construct_Playlist FAILED");
      return 0;
    }
    if (count < 1) {
      // Not an error: the built-in ambience takes over.
      display_name = MUSIC_NO_FILES_NAME;
      // Forced, because no stream exists at this point and the unforced call would show nothing.
      if (!Display_Current_Track(true)) {
        D3DError_Log.Error_Printf("Music::Shuffle_And_Play() - Display_Current_Track FAILED");
        return 0;
      }
      // With custom_music off, Frame_Move returns early from now on and does not search the folder
      // every frame.
      s.custom_music = 0;
      s.music_on = 1;
      return 1;
    }
  }
  // A file that cannot be played is skipped; only a whole pass of them fails, so one bad file does
  // not silence the rest of the folder.
  std::set<std::string> failed;
  // The set holds distinct paths, so the loop ends once every file has failed. The attempt limit
  // leaves room for a reshuffle midway, which can offer failed files again: with 3 files and index
  // at 2, one try uses up the old pass and three more cover the new one, within the limit of 7.
  for (int attempt = 0; attempt < 2 * count + 1 && static_cast<int>(failed.size()) < count; ++attempt) {
    std::string path;
    if (!Grab_Next_Track_In_Playlist(path)) {
      D3DError_Log.Error_Printf("Music::Shuffle_And_Play - Grab_Next_Track_In_Playlist FAILED");
      return 0;
    }
    if (Start_Track(path)) {
      if (!Display_Current_Track(false)) {
        D3DError_Log.Error_Printf("Music::Shuffle_And_Play - Display_Current_Track FAILED");
        return 0;
      }
      return 1;
    }
    D3DError_Log.Log_Printf("Music::Shuffle_And_Play - %s cannot be played, skipped", path.c_str());
    // Start_Track may fail after the stream was created; it is released here before the next
    // attempt overwrites the pointer.
    Stop_And_Release();
    failed.insert(path);
  }
  return 0;
}

// Opens the file and starts it paused, so volume and priority are in place before the first sound
// is heard. On a late failure the stream stays held and the caller has to release it.
int Music::Start_Track(const std::string &path) {
  Audio_System *system = D3DSfx.system;
  if (!Audio_Ok(system->Create_Sound(path.c_str(), kStream_Mode, stream), "Music::Shuffle_And_Play")) {
    stream = nullptr;
    return 0;
  }
  if (!stream) return 0;
  if (!Audio_Ok(system->Sound_Get_Length_Ms(stream, length), "Music::Shuffle_And_Play")) return 0;
  if (length == 0) {
    D3DError_Log.Error_Printf("Music::Shuffle_And_Play Music_Stream->getLength %s FAILED", path.c_str());
    return 0;
  }
  // The setting runs from 0 to 255 and the channel takes a fraction: 51 becomes 0.2.
  float volume = static_cast<float>(D3DSettings.record.music_volume) * (1.0f / 255.0f);
  if (!Audio_Ok(system->Play_Sound(stream, true, channel), "Music::Shuffle_And_Play")) return 0;
  if (!Audio_Ok(system->Channel_Set_Volume(channel, volume), "Music::Shuffle_And_Play")) return 0;
  if (!Audio_Ok(system->Channel_Set_Priority(channel, 0), "Music::Shuffle_And_Play")) return 0;
  return Audio_Ok(system->Channel_Set_Paused(channel, false), "Music::Shuffle_And_Play") ? 1 : 0;
}

// Can be called at any time, with or without a track. The channel is stopped before the sound it
// plays is released.
int Music::Stop_And_Release() {
  if (D3DSfx.setup && D3DSfx.system) {
    Audio_System *system = D3DSfx.system;
    if (!channel.Is_Null()) {
      system->Channel_Set_Volume(channel, 0.0f);
      system->Channel_Stop(channel);
    }
    if (stream) system->Sound_Release(stream);
  }
  // Cleared even when the sound system is down, so no later call works with an old handle.
  stream = nullptr;
  channel = Audio_Channel{};
  length = 0;
  user_paused = 0;
  return 1;
}

int Music::Cleanup() {
  TRACE_METHOD("Music::Cleanup");
  Stop_And_Release();
  Free_Playlist();
  // Back to "not built yet", so the next Shuffle_And_Play reads the folder afresh.
  count = -1;
  index = 0;
  return 1;
}

// No channel or no audio system counts as finished; a query that fails is logged and counts as
// still playing.
bool Music::Finished() {
  if (channel.Is_Null() || !D3DSfx.system) return true;
  bool playing = false;
  if (!Audio_Succeeded(D3DSfx.system->Channel_Is_Playing(channel, playing))) {
    D3DError_Log.Error_Printf("Music::Finished - Music_Channel->isPlaying FAILED");
    return false;
  }
  return !playing;
}

// Stops the channel but keeps the stream, which stays owned until Stop_And_Release.
int Music::Stop() {
  if (!D3DSfx.setup || !stream) return 1;
  return Audio_Ok(D3DSfx.system->Channel_Stop(channel), "FMOD_Sfx::Stop") ? 1 : 0;
}

int Music::Pause(bool paused) {
  if (!D3DSfx.setup || !stream) return 1;
  user_paused = paused ? 1 : 0;
  return Audio_Ok(D3DSfx.system->Channel_Set_Paused(channel, paused), "Music::Pause") ? 1 : 0;
}

// Takes a fraction from 0 to 1, not the 0..255 setting, and leaves the settings record alone.
int Music::Volume(float volume) {
  if (!D3DSfx.setup || !stream) return 1;
  return Audio_Ok(D3DSfx.system->Channel_Set_Volume(channel, volume), "Music::Music::Volume") ? 1 : 0;
}

int Music::Display_Current_Track(bool force) {
  if (!force && (!D3DSfx.setup || !stream)) return 1;
  // The previous name may still be drifting across; it is removed so that two names never overlap.
  if (text_id != -1) D3DText.Dequeue_Text_Id(text_id);
  float r = 0.0f, g = 0.0f, b = 0.0f;
  if (!Colour_Map::Map_RGB(kName_Colour_Map, kName_Colour_Index, &r, &g, &b)) {
    D3DError_Log.Error_Printf("Music::Display_Current_Track - D3DColour_Map.Map_RGB FAILED");
    return 0;
  }
  std::string name = display_name.substr(0, kMax_Name_Length);
  const float k = kMusic_Name_Scale;
  // Drifts slowly left from the corner, fading in and out, outlined so that it reads over any picture.
  Text_Spawn_Args a = Text_Spawn_Args::Fading({kName_X, kMusic_Name_Y, 0.0f}, k, {r, g, b}, 0.0f, kName_Hold_Seconds,
                                              kName_Fade_In_Rate, kName_Fade_Out_Rate);
  a.group = MUSIC_TEXT_GROUP;
  a.target = {-1.0f, 0.0f, 0.0f};
  a.exit_point = {0.0f, 0.0f, 0.0f};
  a.speed_in = kName_Drift_Speed;
  a.arrive_distance = 0.0f;
  a.move_wait = 0.0f;
  a.centred = 0;
  a.keep_z = a.outline = 1;
  if (!D3DText.Spawn(name.c_str(), a, &text_id)) {
    D3DError_Log.Error_Printf("Music::Display_Current_Track - Text.Spawn FAILED");
    return 0;
  }
  return 1;
}

int Music::Construct_Playlist() {
  if (!Free_Playlist()) {
    D3DError_Log.Error_Printf("Music::Construct_Playlist - Free_Playlist FAILED");
    return 0;
  }
  std::string folder = D3DSettings.record.music_folder;
  // Entries are made by plain joining, so the folder must end in a separator: "Tunes" becomes
  // "Tunes\" and gives "Tunes\Song.mp3".
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::error_code error;
  // An empty folder setting lists the current directory, and its entries are bare file names. The
  // error_code form reports a missing folder instead of throwing.
  std::filesystem::directory_iterator it(Os_Path(folder.empty() ? "." : folder.c_str()), error), end;
  if (error) {
    D3DError_Log.Log_Printf("Music::Construct_Playlist(): music folder %s cannot be read (%s)", folder.c_str(),
                            error.message().c_str());
    count = 0;
    return 0;
  }
  std::vector<std::string> names;
  for (; it != end; it.increment(error)) {
    if (error) break;
    // Kept apart from the iterator's error, so an entry whose type cannot be read is skipped
    // without ending the listing.
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    std::string name = it->path().filename().string();
    if (Is_Mp3_Name(name)) names.push_back(std::move(name));
  }
  // Listed in name order, so a seeded shuffle always gives the same playlist.
  std::sort(names.begin(), names.end());
  for (const std::string &name : names)
    playlist.push_back(folder + name);
  count = static_cast<int>(playlist.size());
  if (count < 1) {
    D3DError_Log.Log_Printf("Music::Construct_Playlist(): no MP3 files in %s", folder.c_str());
    return 0;
  }
  if (!Shuffle_Playlist()) {
    D3DError_Log.Error_Printf("Music::Construct_Playlist(): Shuffle_Playlist FAILED");
    return 0;
  }
  index = 0;
  return 1;
}

// Leaves count and index untouched; Cleanup and Construct_Playlist set them afterwards.
int Music::Free_Playlist() {
  playlist.clear();
  playlist.shrink_to_fit();
  return 1;
}

int Music::Grab_Next_Track_In_Playlist(std::string &path) {
  path.clear();
  if (playlist.empty() || count < 1) return 0;
  // The swap below picks entry 1 + rand % (count - 1): with 4 tracks that is entry 1, 2 or 3,
  // never 0 itself, and the test for count > 1 keeps the divisor from being zero.
  if (index >= count) {
    if (!Shuffle_Playlist()) {
      D3DError_Log.Error_Printf("Music::Grab_Next_Track_In_Playlist - Shuffle_Playlist FAILED");
      return 0;
    }
    // A new pass never opens with the track that closed the last one.
    if (count > 1 && playlist[0] == last_track)
      std::swap(playlist[0], playlist[static_cast<std::size_t>(1 + std::rand() % (count - 1))]);
    index = 0;
  }
  path = playlist[static_cast<std::size_t>(index)];
  last_track = path;
  // Cuts the folder and the extension for display: "Tunes\Song.mp3" is shown as "Song".
  std::size_t cut = path.find_last_of("\\/");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.size() > 4) name.resize(name.size() - 4);
  display_name = name;
  index += 1;
  return 1;
}

// Swaps each position with a random one, several passes over. It indexes by count, which must
// therefore match the size of the playlist.
int Music::Shuffle_Playlist() {
  if (playlist.empty() || count < 1) return 0;
  for (int pass = 0; pass < kShuffle_Passes; ++pass)
    for (int i = 0; i < count; ++i) {
      int j = std::rand() % count;
      if (j != i) std::swap(playlist[static_cast<std::size_t>(i)], playlist[static_cast<std::size_t>(j)]);
    }
  return 1;
}
