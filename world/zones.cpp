/*
 * Keeps a level's zones, each a set of values placed at a scroll distance, and blends the two
 * around D3DWarp.distance into the state that the rest of the game reads. Load fills the list from
 * the level file and takes a first state; after that Frame_Move refreshes it and shows the zone
 * descriptions. Find_Pair picks the neighbours and Blend weighs them, for Grab_State as well as
 * for the colour and count queries. The list keeps file order and is not sorted here, so the
 * search relies on zones stored by rising distance. New changes the level itself.
 */
#include "world/zones.h"

#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/camera.h"
#include "graphics/text.h"
#include "player/rewind.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/linked_list.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "world/bomber.h"
#include "world/difficulty.h"
#include "world/level_file.h"
#include "world/map.h"
#include "world/warp.h"

#include <cmath>
#include <cstring>

Zones D3DZones;

namespace {

// A zone's description, in the zone-text colour, falling away like the game's other messages. It goes to
// the log too, where a run without a screen can read it.
int Zone_Text(const char *text) {
  D3DError_Log.Log_Printf("Zone: %s", text);
  if (!D3DText.Falling_Text(text, 14, 180, 0.675f, 5.0f, 0.0f)) {
    D3DError_Log.Error_Printf("Zones::Zone_Text - Text.Spawn FAILED");
    return 0;
  }
  return 1;
}

// Truncation toward zero of a blended count, kept inside 0..limit whatever the file holds.
int Clamp_Count(float value, int limit) {
  // Written as a negated test so that a NaN also gives 0. The limit is checked before the cast
  // because converting a float too large for an int is undefined. 12.75 becomes 12.
  if (!(value > 0.0f)) return 0;
  if (value >= static_cast<float>(limit)) return limit;
  return static_cast<int>(value);
}

bool Zone_Is_Finite(const Level_Zone &z) {
  const float single[] = {z.distance,   z.sun_brightness, z.scroll_hold,      z.half_width,       z.unread_244,
                          z.view_margin, z.boss_time,     z.gravity,          z.sun_position.x,   z.sun_position.y,
                          z.sun_position.z};
  for (float v : single)
    if (!std::isfinite(v)) return false;
  for (const float *colour : {z.sun_colour_1, z.sun_colour_2, z.space_colour})
    for (int k = 0; k < 4; ++k)
      if (!std::isfinite(colour[k])) return false;
  return true;
}

} // namespace

int Zones::One_Time_Init() {
  TRACE_METHOD("Zones::One_Time_Init");
  return 1;
}

int Zones::Cleanup() {
  TRACE_METHOD("Zones::Cleanup");
  return Dequeue_All_Zones();
}

int Zones::Enqueue_Zone(const Level_Zone &record) {
  auto *node = static_cast<Zone_Node *>(R3AVuzi.Malloc(sizeof(Zone_Node)));
  if (!node) {
    D3DError_Log.Error_Printf("Zones::Enqueue_Zone():R3AVuzi.Malloc FAILED");
    return 0;
  }
  node->zone = record;
  // The link fields that came with the record are cleared; the list runs through the node's own
  // next and prev.
  node->zone.next_link = node->zone.prev_link = 0;
  List_Link_Tail(head, tail, node);
  num_zones += 1;
  return 1;
}

int Zones::Spawn(const Level_Zone &record) {
  if (!Enqueue_Zone(record)) {
    D3DError_Log.Error_Printf("Zones::Spawn - Enqueue FAILED");
    return 0;
  }
  return 1;
}

int Zones::Dequeue_Zone(Zone_Node *zone) {
  if (!zone) return 0;
  List_Unlink(head, tail, zone);
  R3AVuzi.Free(zone, sizeof(Zone_Node));
  if (num_zones > 0) num_zones -= 1;
  return 1;
}

int Zones::Dequeue_All_Zones() {
  // The loop ends only because Dequeue_Zone unlinks the node and so moves head on.
  while (head)
    Dequeue_Zone(head);
  num_zones = 0;
  // A level of fewer than two zones blends nothing, so the last level's pull must not linger.
  gravity = 0.0f;
  return 1;
}

int Zones::Load(int level) {
  if (!Dequeue_All_Zones()) {
    D3DError_Log.Error_Printf("Zones::Load - Dequeue_All_Zones FAILED");
    return 0;
  }
  char path[260];
  Level_File_Path(level, path);
  Level_File file;
  if (!file.Read_Logged(path, "Zones", "Zones")) return 0;
  std::size_t at = 0;
  std::uint32_t size = 0;
  switch (file.Section(LEVEL_SECTION_ZONES, LEVEL_ZONE_SIZE, at, size)) {
  case LEVEL_SECTION_OK: break;
  case LEVEL_SECTION_TRUNCATED:
    D3DError_Log.Error_Printf("Zones::Load - file too short for its zone section (%ld bytes) - s_file %s",
                              static_cast<long>(file.length), path);
    return 0;
  case LEVEL_SECTION_OVERRUN:
    D3DError_Log.Error_Printf("Zones::Load - dw_zone_size %ld overruns the file (%ld bytes) - s_file %s",
                              static_cast<long>(size), static_cast<long>(file.length), path);
    return 0;
  case LEVEL_SECTION_NOT_WHOLE:
    D3DError_Log.Error_Printf("Zones::Load - num_zones * sizeof(Zone) %ld != dw_zone_size %ld - s_file %s",
                              static_cast<long>(size / LEVEL_ZONE_SIZE * LEVEL_ZONE_SIZE), static_cast<long>(size),
                              path);
    return 0;
  }
  const std::size_t count = size / LEVEL_ZONE_SIZE;
  for (std::size_t i = 0; i < count; ++i) {
    Level_Zone zone;
    Level_Read_Zone(file.bytes + at + i * LEVEL_ZONE_SIZE, zone);
    // The file's own value for this flag is ignored, so a freshly loaded level can show its
    // descriptions again.
    zone.description_shown = 0;
    // One NaN blended in spreads to every colour, count and bound the zones give, frame after frame.
    if (!Zone_Is_Finite(zone)) {
      D3DError_Log.Error_Printf("Zones::Load - zone %d of %s holds a value that is not a number: it is left out",
                                static_cast<int>(i), path);
      continue;
    }
    if (!Spawn(zone)) {
      D3DError_Log.Error_Printf("Zones::Load - Spawn zone %d FAILED", static_cast<int>(i));
      // The zones enqueued before the failure stay, and the level goes on with those.
      break;
    }
  }
  file.Free();
  // The level's own boss time from its start: the blend below keeps the old value between zones, which
  // would leave a new level with the previous level's time (and a boss level without its boss).
  boss_time = head ? head->zone.boss_time : 0.0f;
  // The state is taken at the present D3DWarp.distance, so a level that should begin elsewhere
  // needs that distance set before Load.
  if (!Grab_State()) {
    D3DError_Log.Error_Printf("Zones::Load - Grab State FAILED");
    return 0;
  }
  return 1;
}

// The search goes backwards for prev and forwards for next, and stops at the first match. In a
// list of 0, 200, 100 a distance of 50 would get 200 as next, not 100, hence the need for rising
// order. Both comparisons are strict: a zone exactly at d is neither.
void Zones::Find_Pair(float d, Zone_Node *&prev, Zone_Node *&next) const {
  prev = next = nullptr;
  for (Zone_Node *z = tail; z; z = z->prev)
    if (z->zone.distance < d) {
      prev = z;
      break;
    }
  for (Zone_Node *z = head; z; z = z->next)
    if (z->zone.distance > d) {
      next = z;
      break;
    }
}

Zones::Blend_Result Zones::Blend(float d, Zone_Node *&prev, Zone_Node *&next, float &w_prev, float &w_next,
                                 float &gap) const {
  Find_Pair(d, prev, next);
  w_prev = w_next = gap = 0.0f;
  // A level of one zone holds that zone's values everywhere, its own distance included.
  if (num_zones == 1) return BLEND_HEAD;
  if (!prev && !next) return BLEND_NONE;
  // At the start of a level, with zones at 0 and 100 and d at 0, the first zone is not below d, so
  // there is no prev and the head's values hold until the scroll moves.
  if (!prev) return BLEND_HEAD;
  if (!next) return BLEND_TAIL;
  gap = next->zone.distance - prev->zone.distance;
  if (!(gap > 0.0f)) return BLEND_BAD_DISTANCE;
  // The weights add up to 1 and the nearer zone gets more. With zones at 100 and 300 and d at 150
  // the gap is 200, so w_prev is 1 - 50/200 = 0.75 and w_next is 1 - 150/200 = 0.25.
  w_prev = 1.0f - (d - prev->zone.distance) / gap;
  w_next = 1.0f - (next->zone.distance - d) / gap;
  return BLEND_OK;
}

int Zones::Space_Colour(float &r, float &g, float &b, float &a) {
  if (!head) {
    r = g = b = 0.0f;
    return 1;
  }
  auto whole = [&](const Level_Zone &z) {
    r = z.space_colour[0];
    g = z.space_colour[1];
    b = z.space_colour[2];
    a = z.space_colour[3];
  };
  // On a 16-bit display the first zone's colour holds for the whole level instead of blending.
  if (num_zones < 2 || D3DGlobals.display_16bit) {
    whole(head->zone);
    return 1;
  }
  Zone_Node *prev, *next;
  float wp, wn, gap;
  switch (Blend(D3DWarp.distance, prev, next, wp, wn, gap)) {
  case BLEND_NONE:
    D3DError_Log.Error_Printf("Zones::Space_Colour - NULL previous and post Num_Zones %d", num_zones);
    return 0;
  case BLEND_BAD_DISTANCE:
    D3DError_Log.Error_Printf(" Zones::Space_Colour - INVALID distance between zones %.2f", gap);
    return 0;
  case BLEND_HEAD: whole(head->zone); return 1;
  case BLEND_TAIL: whole(tail->zone); return 1;
  case BLEND_OK: break;
  }
  // Only r, g and b are mixed; a is left as the caller passed it, so the caller should give it a
  // value first.
  r = wn * next->zone.space_colour[0] + wp * prev->zone.space_colour[0];
  g = wn * next->zone.space_colour[1] + wp * prev->zone.space_colour[1];
  b = wn * next->zone.space_colour[2] + wp * prev->zone.space_colour[2];
  return 1;
}

int Zones::Sun_Colour(float (&colour_1)[4], float (&colour_2)[4], float &brightness) {
  if (!D3DSettings.record.lighting || !head) {
    for (int i = 0; i < 3; ++i)
      colour_1[i] = colour_2[i] = 1.0f;
    brightness = 1.0f;
    return 1;
  }
  auto whole = [&](const Level_Zone &z) {
    // The parameters are references to arrays, so sizeof gives all four floats. Changed to plain
    // pointers, it would give the size of a pointer.
    std::memcpy(colour_1, z.sun_colour_1, sizeof colour_1);
    std::memcpy(colour_2, z.sun_colour_2, sizeof colour_2);
    brightness = z.sun_brightness;
  };
  Zone_Node *prev, *next;
  float wp, wn, gap;
  switch (Blend(D3DWarp.distance, prev, next, wp, wn, gap)) {
  case BLEND_NONE:
    D3DError_Log.Error_Printf("Zones::Sun_Colour - NULL previous and post Num_Zones %d", num_zones);
    return 0;
  case BLEND_BAD_DISTANCE:
    D3DError_Log.Error_Printf(" Zones::Sun_Colour - INVALID distance between zones %.2f", gap);
    return 0;
  case BLEND_HEAD: whole(head->zone); return 1;
  case BLEND_TAIL: whole(tail->zone); return 1;
  case BLEND_OK: break;
  }
  for (int i = 0; i < 3; ++i) {
    colour_1[i] = wn * next->zone.sun_colour_1[i] + wp * prev->zone.sun_colour_1[i];
    colour_2[i] = wn * next->zone.sun_colour_2[i] + wp * prev->zone.sun_colour_2[i];
  }
  brightness = (wn * next->zone.sun_brightness + wp * prev->zone.sun_brightness) *
               static_cast<float>(D3DSettings.record.sun_scale) * 0.001f;
  return 1;
}

// One routine serves the three counts: field selects the member of the zone, name only labels the
// log, and limit is the most the caller may get. Without zones the count is left as it was and 1
// is returned.
int Zones::Count(const char *name, int Level_Zone::*field, int limit, int &count) {
  if (!head) return 1;
  Zone_Node *prev, *next;
  float wp, wn, gap;
  switch (Blend(D3DWarp.distance, prev, next, wp, wn, gap)) {
  case BLEND_NONE:
    D3DError_Log.Error_Printf("Zones::%s NULL previous and post Num_Zones %d", name, num_zones);
    return 0;
  case BLEND_BAD_DISTANCE:
    D3DError_Log.Error_Printf(" Zones::%s - INVALID distance between zones %.2f", name, gap);
    return 0;
  case BLEND_HEAD: count = Clamp_Count(static_cast<float>(head->zone.*field), limit); return 1;
  case BLEND_TAIL: count = Clamp_Count(static_cast<float>(tail->zone.*field), limit); return 1;
  case BLEND_OK: break;
  }
  // The mix is done in floats and cut to a whole number once, at the end: 10 at weight 0.75 and 21
  // at 0.25 give 7.5 + 5.25 = 12.75, so 12. Cutting the parts first would give 7 + 5 in this case,
  // but could lose one in others.
  count = Clamp_Count(wn * static_cast<float>(next->zone.*field) + wp * static_cast<float>(prev->zone.*field), limit);
  return 1;
}

int Zones::Num_Asteroids(int &count) {
  return Count("Num_Asteroids", &Level_Zone::asteroids, ZONES_MAX_ASTEROIDS, count);
}
int Zones::Num_Debris(int &count) { return Count("Num_Debris", &Level_Zone::dust, ZONES_MAX_DUST, count); }
int Zones::Num_Stars(int &count) { return Count("Num_Stars", &Level_Zone::stars, ZONES_MAX_STARS, count); }

// With the flag cleared, Description looks just past the first zone again, so outside training its
// text returns wherever the scroll stands.
int Zones::Rearm_First_Description() {
  if (head) head->zone.description_shown = 0;
  return 1;
}

int Zones::Grab_State() {
  // Below two zones nothing is written, the camera's overhead flag included, so the fields keep
  // what they held before.
  if (num_zones < 2) return 1;
  const float d = D3DWarp.distance;
  Zone_Node *prev, *next;
  float wp, wn, gap;
  const Level_Zone *single = nullptr;
  switch (Blend(d, prev, next, wp, wn, gap)) {
  case BLEND_NONE: return 0;
  case BLEND_BAD_DISTANCE:
    D3DError_Log.Error_Printf(" Zones::Grab State- INVALID distance between zones %.2f", gap);
    return 0;
  case BLEND_HEAD: single = &head->zone; break;
  case BLEND_TAIL: single = &tail->zone; break;
  case BLEND_OK: break;
  }
  if (single) {
    scroll_hold = single->scroll_hold;
    half_width = single->half_width;
    gravity = single->gravity;
    unread_value = single->unread_244;
    view_margin = single->view_margin;
    sun_position = Vec3{single->sun_position.x, single->sun_position.y, single->sun_position.z};
    // Taken from the first zone even when the scroll is past the last one. The blending branch
    // does not write it, so between zones the value set by Load or by an earlier call remains.
    boss_time = head->zone.boss_time;
  } else {
    auto mix = [&](float Level_Zone::*f) { return wn * next->zone.*f + wp * prev->zone.*f; };
    scroll_hold = mix(&Level_Zone::scroll_hold);
    half_width = mix(&Level_Zone::half_width);
    gravity = mix(&Level_Zone::gravity);
    unread_value = mix(&Level_Zone::unread_244);
    view_margin = mix(&Level_Zone::view_margin);
    const Level_Vec3 &a = next->zone.sun_position, &b = prev->zone.sun_position;
    sun_position = Vec3{wn * a.x + wp * b.x, wn * a.y + wp * b.y, wn * a.z + wp * b.z};
  }
  // The view is a property of the whole level: the first zone decides it, wherever the scroll is.
  // Warp::Frame_Move reads it for its storm boost, its score rate and the glide under the stats.
  D3DCamera.overhead = head->zone.overhead_view;
  return 1;
}

int Zones::Sun_Moves() {
  sun_moves = 0;
  if (num_zones < 2) return 1;
  for (Zone_Node *z = head->next; z; z = z->next) {
    const Level_Vec3 &a = z->zone.sun_position, &b = z->prev->zone.sun_position;
    // The three axis differences are added up rather than measured as a straight line. A shift of
    // (0.5, 0.4, 0) sums to 0.9 and does not count; (0.5, 0.6, 0) sums to 1.1 and does. Starting
    // from the second zone means that prev is never null.
    if (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 1.0f) sun_moves = 1;
  }
  return 1;
}

int Zones::Teleport_On_Death() {
  if (!head) return 1;
  const int last = D3DMap.num_maps - 1;
  // The restart level is held to the last map: with 20 maps, a zone asking for 25 gets 19.
  restart_level = head->zone.restart_level < last ? head->zone.restart_level : last;
  return 1;
}

int Zones::Description() {
  if (!head || D3DBomber.fly_in) return 1;
  const float d = D3DWarp.distance;
  // The search below wants a zone strictly under the probe, and at the start the scroll may stand
  // exactly on the first zone. Until that zone's text has been shown, the probe is put 0.001 past
  // it: with the zone at 0 and the scroll at 0, 0.001 finds it where 0 would not. Training uses
  // the true distance.
  const float probe = !head->zone.description_shown && !D3DTrainer.training ? head->zone.distance + 0.001f : d;
  Zone_Node *shown = nullptr;
  for (Zone_Node *z = tail; z; z = z->prev)
    if (z->zone.distance < probe) {
      shown = z;
      break;
    }
  if (!shown || shown->zone.description[0] == '\0' || shown->zone.description_shown) return 1;
  // Marked before the text is made, so a failure is not tried again on the next frame.
  shown->zone.description_shown = 1;
  if (D3DTrainer.training) {
    if (!D3DTrainer.Trainer_Text(shown->zone.description)) {
      D3DError_Log.Error_Printf("Zones::Description - Trainer_Text FAILED");
      return 0;
    }
  } else if (!Zone_Text(shown->zone.description)) {
    D3DError_Log.Error_Printf("Zones::Description - Zone_Text FAILED");
    return 0;
  }
  return 1;
}

int Zones::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Zones::Frame_Move");
  // Saved before Grab_State overwrites it, so that a change of the hold between two frames can be
  // seen.
  previous_scroll_hold = scroll_hold;
  if (!Grab_State()) {
    D3DError_Log.Error_Printf("Zones::Frame_Move - Grab State FAILED");
    return 0;
  }
  if (!Sun_Moves()) {
    D3DError_Log.Error_Printf("Zones::Frame_Move - Sun_Moves FAILED");
    return 0;
  }
  if (!Teleport_On_Death()) {
    D3DError_Log.Error_Printf("Zones::Frame_Move - Teleport_On_Death FAILED");
    return 0;
  }
  mamba_start = 1.0f;
  if (!Game_State::Attract_Play() && !Description()) {
    D3DError_Log.Error_Printf("Zones::Frame_Move - Description FAILED");
    return 0;
  }
  return 1;
}

int Zones::New(int level) {
  // The maps must be counted before num_maps is read below, since that number decides whether the
  // level wraps.
  if (D3DMap.count_maps && !D3DMap.Count_Maps()) {
    D3DError_Log.Error_Printf("Zones::New - Load() FAILED");
    return 0;
  }
  // A game folder without the asked-for level (a gap in the numbers) carries on from the first level.
  bool wrap = level >= D3DMap.num_maps || level >= 100;
  // Only a level that has not wrapped is looked for on disk. With 20 maps, asking for 20 wraps to
  // level 0 and raises the difficulty, whereas a missing level 7 goes to level 0 at the same
  // difficulty, because wrap was settled beforehand.
  if (!wrap && level >= 0) {
    char path[260];
    Level_File_Path(level, path);
    if (!R3AVuzi.File_Exists(path)) {
      D3DError_Log.Log_Printf("Zones::New - level %d missing from the game folder, going on with level 0", level);
      level = 0;
    }
  }
  if (wrap) {
    if (!D3DDifficulty.Increase()) {
      D3DError_Log.Error_Printf("Levels::Load Next Level - Difficulty - Increase FAILED");
      return 0;
    }
    if (!Game_State::Attract_Play() && !D3DText.Falling_Text("THE ALIENS GROW STRONGER", 14, 90, 1.15f, 5.0f, 0.0f)) {
      D3DError_Log.Error_Printf("Zones::New - Text.Falling_Text FAILED");
      return 0;
    }
    level = 0;
  } else if (level < 0) {
    level = 0;
  }
  // Load takes no argument, so the chosen level has to be in map_number before the call.
  D3DMap.map_number = level;
  if (!D3DMap.Load()) {
    D3DError_Log.Error_Printf("Zones::New - Load() FAILED");
    return 0;
  }
  // The clock starts afresh unless a rewind restart is valid, in which case the elapsed time
  // carries over.
  if (!D3DRewind.restart_valid) D3DStats.elapsed = 0.0f;
  return 1;
}
