#include "frontend/loops.h"

#include "frontend/alerts.h"
#include "graphics/camera.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/settings.h"
#include "sound/sfx.h"

#include <algorithm>
#include <cstdlib>

Loops D3DLoops;

namespace {

struct Loop_Row {
  int id;
  int set;
  int max_repeats;
  int successors[3];
};

// Stored set by set in the order 0, 1, 2, 3, 5, 6, 4, 8, 9 (set 7 has no pieces). The intro pieces
// chain into each other; the other sets mostly repeat their own piece.
constexpr Loop_Row kLoop_Table[] = {
    {83, LOOP_SET_GREY, 3, {83, 83, 83}},      {84, LOOP_SET_GREEN, 3, {84, 84, 84}},
    {85, LOOP_SET_BLUE, 3, {85, 85, 85}},      {86, LOOP_SET_RED, 3, {86, 86, 86}},
    {89, LOOP_SET_INTRO, 2, {90, 92, 94}},     {90, LOOP_SET_INTRO, 2, {89, 95, 94}},
    {91, LOOP_SET_INTRO, 2, {89, 92, 95}},     {92, LOOP_SET_INTRO, 2, {91, 93, 94}},
    {93, LOOP_SET_INTRO, 2, {91, 92, 90}},     {94, LOOP_SET_INTRO, 2, {91, 92, 95}},
    {95, LOOP_SET_INTRO, 2, {89, 91, 90}},     {96, LOOP_SET_DEATH, 2, {96, 96, 96}},
    {87, LOOP_SET_STATS, 2, {88, 88, 88}},     {88, LOOP_SET_STATS, 2, {88, 88, 88}},
    {97, LOOP_SET_CHALLENGE, 1, {97, 97, 97}}, {98, LOOP_SET_BOMBER, 1, {98, 99, 100}},
    {99, LOOP_SET_BOMBER, 1, {98, 99, 100}},   {100, LOOP_SET_BOMBER, 1, {98, 99, 100}},
};
constexpr int kStorage_Order[] = {0, 1, 2, 3, 5, 6, 4, 8, 9};
// The piece believed to be sounding at start-up: the last intro piece but one.
constexpr int kFirst_Playing_Entry = 9;

constexpr float kLoops_Tick_Seconds = 0.1f;
constexpr float kSilent_Volume = 0.01f;
constexpr float kStart_Fade_Seconds = 2.0f;
constexpr float kSet_Change_Fade_Seconds = 1.0f;
// The sound module's ambience play takes 128 as the centre.
constexpr int kCentre_Pan = 128;

int Music_Volume() { return static_cast<int>(D3DSettings.record.music_volume); }

} // namespace

int Loops::First_Entry(int set) const {
  int first = 0;
  for (int stored : kStorage_Order) {
    if (stored == set) return first;
    first += entries_per_set[stored];
  }
  return -1;
}

int Loops::One_Time_Init() {
  TRACE_METHOD("Loops::One_Time_Init");
  static_assert(sizeof kLoop_Table / sizeof kLoop_Table[0] <= LOOP_MAX_ENTRIES);
  entry_count = 0;
  std::fill(std::begin(entries_per_set), std::end(entries_per_set), 0);
  for (const Loop_Row &row : kLoop_Table) {
    Loop_Entry &e = entries[entry_count++];
    e = Loop_Entry{};
    e.id = row.id;
    e.set = row.set;
    e.max_repeats = row.max_repeats;
    std::copy(std::begin(row.successors), std::end(row.successors), e.successors);
    ++entries_per_set[row.set];
  }
  entries[kFirst_Playing_Entry].playing = 1;
  current_volume = 0.0f;
  target_volume = 0.0f;
  step = 0.0f;
  tick_timer = 0.0f;
  Fade_To(Music_Volume(), kStart_Fade_Seconds, LOOP_SET_INTRO);
  pending_set = LOOP_SET_NONE;
  return 1;
}

int Loops::Fade_To(int volume, float seconds, int set) {
  pending_set = std::clamp(set, static_cast<int>(LOOP_SET_NONE), LOOP_SET_COUNT - 1);
  float target = static_cast<float>(volume);
  // A fade to where the volume already is ends any fade under way, rather than letting it carry on
  // towards the old target.
  target_volume = target;
  if (target == current_volume) return 1;
  step = (target - current_volume) / (std::max(seconds, kLoops_Tick_Seconds) * 10.0f);
  return 1;
}

int Loops::Stop_All() {
  int result = 1;
  for (int i = 0; i < entry_count; ++i) {
    if (!D3DSfx.Stop(entries[i].id)) result = 0;
    entries[i].repeat_target = 0;
    entries[i].playing = 0;
  }
  return result;
}

int Loops::Update_Volume() {
  int volume = Music_Volume();
  for (int i = 0; i < entry_count; ++i)
    if (entries[i].playing && !D3DSfx.Volume(volume, entries[i].id)) return 0;
  current_volume = target_volume = static_cast<float>(volume);
  return 1;
}

int Loops::Change_Volume(float frame_time) {
  if (current_volume == target_volume) return 1;
  // Fades move in whole ticks, so a fade's length does not depend on the frame rate.
  tick_timer += frame_time;
  if (tick_timer <= kLoops_Tick_Seconds) return 1;
  tick_timer = 0.0f;

  current_volume += step;
  if (step < 0.0f && current_volume <= target_volume) {
    current_volume = target_volume;
    if (target_volume <= kSilent_Volume) {
      current_volume = 0.0f;
      if (!Stop_All()) {
        D3DError_Log.Error_Printf("Loops::Change_Volume - Stop_All FAILED");
        return 0;
      }
      // A change of set: silence, then the new set fades in.
      if (pending_set != LOOP_SET_NONE) Fade_To(Music_Volume(), kSet_Change_Fade_Seconds, pending_set);
    }
  } else if (step > 0.0f && current_volume > target_volume) {
    current_volume = target_volume;
  }
  for (int i = 0; i < entry_count; ++i)
    if (entries[i].playing && !D3DSfx.Volume(static_cast<int>(current_volume), entries[i].id)) return 0;
  return 1;
}

int Loops::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Loops::Frame_Move");
  const Settings_Record &s = D3DSettings.record;
  if (s.custom_music || !D3DSfx.setup || !s.music_on || s.music_volume < 1) return 1;
  if (!Change_Volume(frame_time)) {
    D3DError_Log.Error_Printf("Loops::Change_Volume() FAILED");
    return 0;
  }
  int playing_count = 0;
  for (int i = 0; i < entry_count; ++i) {
    Loop_Entry &e = entries[i];
    bool playing = false;
    if (!D3DSfx.Is_Playing(e.id, playing)) {
      D3DError_Log.Error_Printf("Loops::Frame_Move -D3DSfx.Is_Playing FAILED");
      return 0;
    }
    if (e.playing && !playing && current_volume > kSilent_Volume) {
      // The piece has ended: the next one starts in the same frame, so the chain has no gap.
      if (!Play_Next_Loop(&e, Choose_Loop_Set())) {
        D3DError_Log.Error_Printf("Loops::Frame_Move - Play_Next_Loop FAILED");
        return 0;
      }
      e.playing = 0;
      return 1;
    }
    e.playing = playing ? 1 : 0;
    if (playing) ++playing_count;
  }
  // Nothing sounds although the volume is up: take entry 0 as a piece that has just ended, so the
  // next frame starts the chosen set.
  if (playing_count == 0 && current_volume > kSilent_Volume && entry_count > 0) entries[0].playing = 1;
  return 1;
}

int Loops::Play_Piece(const Loop_Entry &entry) {
  if (!D3DSfx.Play(entry.id, static_cast<int>(current_volume), kCentre_Pan)) {
    D3DError_Log.Error_Printf("Loops::Play_Next_Loop D3DSfx.Play FAILED");
    return 0;
  }
  return 1;
}

int Loops::Play_Next_Loop(Loop_Entry *entry, int set) {
  if (!entry) return 0;
  D3DSfx.Stop(entry->id);
  if (entry->set != set) {
    Loop_Entry *first = Get_Random_Loop(set, 0);
    if (first) {
      entry = first;
      entry->play_count = -1;
    } else {
      // A set without pieces (the empty set 7): the music carries on in the set it was in rather
      // than stopping the game.
      D3DError_Log.Log_Printf("Loops::Play_Next_Loop - Get_Random_Loop FAILED: set %d has no pieces", set);
    }
  }
  entry->play_count += 1;
  if (entry->play_count <= entry->repeat_target) return Play_Piece(*entry);

  int successor = entry->successors[std::rand() % 3];
  if (successor == -1) return 1;
  Loop_Entry *next = Get_Loop(successor);
  if (!next) {
    D3DError_Log.Error_Printf("Loops::Play_Next_Loop - Get_Loop FAILED");
    return 0;
  }
  if (!Play_Piece(*next)) return 0;
  next->play_count = 0;
  next->repeat_target = std::rand() % std::max(next->max_repeats, 1);
  return 1;
}

Loop_Entry *Loops::Get_Loop(int id) {
  for (int i = 0; i < entry_count; ++i)
    if (entries[i].id == id) return &entries[i];
  return nullptr;
}

Loop_Entry *Loops::Get_Random_Loop(int set, int index) {
  if (set < 0 || set >= LOOP_SET_COUNT || entries_per_set[set] == 0 || entry_count == 0) return nullptr;
  int count = entries_per_set[set];
  index = std::clamp(index, -1, count - 1);
  if (index == -1) index = std::rand() % count;
  int at = std::clamp(First_Entry(set) + index, 0, entry_count - 1);
  return &entries[at];
}

int Loops::Choose_Loop_Set() {
  int set = D3DAlerts.Reset();
  if (pending_set != LOOP_SET_NONE && step > 0.0f) {
    set = pending_set;
    pending_set = LOOP_SET_NONE;
  }
  if (Game_State::Attract_Play()) return LOOP_SET_INTRO;
  if (Game_State::Stats_Showing_Or_Pending()) return LOOP_SET_STATS;
  if (Game_State::Finale_Running()) return LOOP_SET_BOMBER;
  // The overhead view is the asteroid challenge.
  if (D3DCamera.overhead) return LOOP_SET_CHALLENGE;
  return set;
}

int Loops::Cleanup() {
  TRACE_METHOD("Loops::Cleanup");
  return 1;
}
