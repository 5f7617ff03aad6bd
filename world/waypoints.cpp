/*
 * Reads a level's waypoints into a linked list, then copies them into one array per path so that a
 * point can be reached by its index. Load drives this: it empties the old data, spawns a node per
 * record while counting the points of its path, and has Build_Paths make the arrays. The copies
 * are separate from the nodes: Frame_Move and Alien_Has_Arrived change switch state in the arrays
 * alone, which Grab_Path_Point reads, while Next_Waypoint and the nearest-node searches walk the
 * list.
 */
#include "world/waypoints.h"

#include "graphics/collision.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/linked_list.h"
#include "shell/sage.h"
#include "world/level_file.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

Waypoints D3DWaypoints;

namespace {
// A switch may flip only this long after an alien last arrived at it.
constexpr float kSwitch_Rest = 4.0f;
} // namespace

int Waypoints::One_Time_Init() {
  TRACE_METHOD("Waypoints::One_Time_Init");
  return 1;
}

int Waypoints::Cleanup() {
  TRACE_METHOD("Waypoints::Cleanup");
  return Dequeue_All_Waypoints();
}

int Waypoints::Enqueue_Waypoint(const Waypoint &node) {
  auto *w = static_cast<Waypoint *>(R3AVuzi.Malloc(sizeof(Waypoint)));
  if (!w) {
    D3DError_Log.Error_Printf("Waypoints::Enqueue_Waypoint():R3AVuzi.Malloc FAILED");
    return 0;
  }
  *w = node;
  // Linking has to follow the copy above, which would otherwise overwrite the links. Adding at the
  // tail keeps file order, and the searches settle ties and duplicates in favour of the earlier
  // node.
  List_Link_Tail(head, tail, w);
  node_count += 1;
  return 1;
}

int Waypoints::Spawn(const Level_Waypoint &record) {
  // The editor never writes a path outside the table; a file that does is refused, not indexed.
  if (record.path < 0 || record.path >= LEVEL_MAX_PATHS) {
    D3DError_Log.Error_Printf("Waypoints::Spawn - INVALID path %d expected 0 .. %d", record.path, LEVEL_MAX_PATHS - 1);
    return 0;
  }
  Waypoint node{};
  node.order = record.order;
  node.path = record.path;
  node.branch_path = record.branch_path;
  node.branch_order = record.branch_order;
  node.position = Vec3{record.position.x, record.position.y, record.position.z};
  // The first wait is one of 0.0, 0.1 up to 4.9 seconds, so the switches of a level do not run in
  // step. Ordinary points, with a negative branch_path, keep a clock of 0 that Frame_Move skips.
  if (node.branch_path >= 0) node.switch_clock = static_cast<float>(std::rand() % 50) * 0.1f;
  if (node.path == LEVEL_WAYTACK_PATH) path_51_exists = 1;
  if (!Enqueue_Waypoint(node)) {
    D3DError_Log.Error_Printf("Waypoints::Spawn - Enqueue FAILED");
    return 0;
  }
  return 1;
}

int Waypoints::Load(int level) {
  // Emptying comes first because the counts are added to below and Build_Paths refuses a path that
  // still has an array. It also means that a load failing after this leaves the old level's
  // waypoints gone.
  if (!Dequeue_All_Waypoints()) {
    D3DError_Log.Error_Printf("Waypoints::Load - Dequeue_All_Waypoints FAILED");
    return 0;
  }
  char file_path[260];
  Level_File_Path(level, file_path);
  Level_File file;
  if (!file.Read_Logged(file_path, "Waypoints", "Map")) return 0;
  std::size_t at = 0;
  std::uint32_t size = 0;
  switch (file.Section(LEVEL_SECTION_WAYPOINTS, LEVEL_WAYPOINT_SIZE, at, size)) {
  case LEVEL_SECTION_OK: break;
  case LEVEL_SECTION_TRUNCATED:
    D3DError_Log.Error_Printf("Waypoints::Load - file too short for its waypoint section (%ld bytes) - s_file %s",
                              static_cast<long>(file.length), file_path);
    return 0;
  case LEVEL_SECTION_OVERRUN:
    D3DError_Log.Error_Printf("Waypoints::Load - dw_waypoint_size %ld overruns the file (%ld bytes) - s_file %s",
                              static_cast<long>(size), static_cast<long>(file.length), file_path);
    return 0;
  case LEVEL_SECTION_NOT_WHOLE:
    D3DError_Log.Error_Printf(" Waypoints::Load - num_waypoints * sizeof(Editor_Waypoint) %ld != dw_waypoint_size %ld",
                              static_cast<long>(size / LEVEL_WAYPOINT_SIZE * LEVEL_WAYPOINT_SIZE),
                              static_cast<long>(size));
    return 0;
  }
  const std::size_t records = size / LEVEL_WAYPOINT_SIZE;
  // A path is looked up by every order from 0 on, so a bad point is mended, not left out: it takes the
  // place of the path's previous point, as if the editor had set two points on one spot.
  Level_Vec3 last_good[LEVEL_MAX_PATHS] = {};
  for (std::size_t i = 0; i < records; ++i) {
    Level_Waypoint record;
    Level_Read_Waypoint(file.bytes + at + i * LEVEL_WAYPOINT_SIZE, record);
    const bool known_path = record.path >= 0 && record.path < LEVEL_MAX_PATHS;
    if (!std::isfinite(record.position.x) || !std::isfinite(record.position.y) || !std::isfinite(record.position.z)) {
      D3DError_Log.Error_Printf("Waypoints::Load - waypoint %d of %s is not at a number: moved to the path's "
                                "previous point",
                                static_cast<int>(i), file_path);
      // Previous means earlier in the file, not lower in order. When a path's first record is the
      // bad one, last_good still holds its starting value and the point lands on (0, 0, 0).
      if (known_path) record.position = last_good[record.path];
    } else if (known_path) {
      last_good[record.path] = record.position;
    }
    if (!Spawn(record)) {
      D3DError_Log.Error_Printf("Waypoints::Load - Spawn waypoint %d FAILED", static_cast<int>(i));
      // The points read so far are kept and built; the records after the failed one are not read.
      break;
    }
    // Spawn has refused a path outside the table by now, so the index is in range. The count is
    // kept here and not in Spawn, and Build_Paths sizes the arrays from it.
    count[record.path] += 1;
  }
  file.Free();
  if (!Build_Paths()) {
    D3DError_Log.Error_Printf("Waypoints::Load - Build Paths FAILED");
    return 0;
  }
  return 1;
}

int Waypoints::Build_Paths() {
  for (int p = 0; p < LEVEL_MAX_PATHS; ++p) {
    if (path[p]) {
      D3DError_Log.Error_Printf("Waypoints::Build_Paths - Path[i] MUST BE NULL");
      return 0;
    }
    if (count[p] <= 0) continue;
    path[p] = static_cast<Waypoint *>(R3AVuzi.Malloc(count[p] * static_cast<int>(sizeof(Waypoint))));
    if (!path[p]) {
      D3DError_Log.Error_Printf("Waypoints::Build_Paths - R3AVuzi.Malloc path %d FAILED", p);
      return 0;
    }
    // Orders must run from 0 to count - 1 without a gap, which makes the array index equal to the
    // order. A path with orders 0, 1, 1 has a count of 3: the first node of order 1 is copied,
    // order 2 is not found and the build fails.
    for (int k = 0; k < count[p]; ++k) {
      Waypoint *found = nullptr;
      for (Waypoint *w = head; w && !found; w = w->next)
        if (w->path == p && w->order == k) found = w;
      if (!found) {
        D3DError_Log.Error_Printf("Waypoints::Copy_Waypoint - path %d order %d NOT FOUND", p, k);
        D3DError_Log.Error_Printf("Waypoints::Build_Paths - Copy Waypoint FAILED");
        return 0;
      }
      path[p][k] = *found;
      // The copied links lead into the list, not to neighbours in the array, so they are cleared;
      // array points are reached by index.
      path[p][k].next = path[p][k].prev = nullptr;
    }
  }
  return 1;
}

int Waypoints::Dequeue_All_Waypoints() {
  while (head) {
    Waypoint *next = head->next;
    R3AVuzi.Free(head, sizeof(Waypoint));
    head = next;
  }
  tail = nullptr;
  node_count = 0;
  path_51_exists = 0;
  for (int p = 0; p < LEVEL_MAX_PATHS; ++p) {
    // The size handed back is worked out from count, so count must still hold the value the array
    // was allocated with and may be cleared only afterwards.
    if (path[p]) R3AVuzi.Free(path[p], static_cast<std::uint32_t>(count[p] * sizeof(Waypoint)));
    path[p] = nullptr;
    count[p] = 0;
  }
  return 1;
}

int Waypoints::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Waypoints::Frame_Move");
  if (D3DGlobals.paused) return 1;
  for (int p = 0; p < LEVEL_MAX_PATHS; ++p) {
    if (!path[p]) continue;
    for (int k = 0; k < count[p]; ++k) {
      Waypoint &w = path[p][k];
      if (w.branch_path < 0) continue;
      w.switch_clock -= frame_time;
      // Both conditions must hold, and the clock goes on falling below zero while it waits for the
      // second. If it runs out at 6 seconds and an alien arrived at 5, the flip comes just after
      // 9. The next wait is then 5.0 to 9.9 seconds.
      if (w.switch_clock < 0.0f && w.age > kSwitch_Rest) {
        w.switch_on = !w.switch_on;
        w.switch_clock = 5.0f + static_cast<float>(std::rand() % 50) * 0.1f;
      }
      w.age += frame_time;
    }
  }
  return 1;
}

// Setting the age back to 0 is what holds a switch still: Frame_Move will not flip the point until
// more than kSwitch_Rest seconds have gone by without another arrival.
int Waypoints::Alien_Has_Arrived(int path_number, int point) {
  if (path_number < 0 || path_number >= LEVEL_MAX_PATHS) {
    D3DError_Log.Error_Printf("Waypoints::Alien_Has_Arrived - INVALID path %d", path_number);
    return 0;
  }
  if (point < 0 || point >= count[path_number]) {
    D3DError_Log.Error_Printf("Waypoints::Alien_Has_Arrived - INVALID order %d on path %d", point, path_number);
    return 0;
  }
  // A positive count does not prove that there is an array: Build_Paths can stop early and leave
  // later paths counted but unbuilt.
  if (!path[path_number]) {
    D3DError_Log.Error_Printf("Waypoints::Alien_Has_Arrived - NULL Path[%d]", path_number);
    return 0;
  }
  path[path_number][point].age = 0.0f;
  return 1;
}

int Waypoints::Grab_Path_Point(int &point, int &path_number, Vec3 &position) {
  if (path_number < 0 || path_number >= LEVEL_MAX_PATHS || count[path_number] < 1) {
    D3DError_Log.Error_Printf("Waypoints::Grab_Path_Point - INVALID path %d", path_number);
    return 0;
  }
  // Running off the end of a path gives 0 without a log line, unlike a bad path number.
  if (point < 0 || point >= count[path_number]) return 0;
  if (!path[path_number]) {
    D3DError_Log.Error_Printf("Waypoints::Grab_Path_Point - NULL Path[%d]", path_number);
    return 0;
  }
  const Waypoint &w = path[path_number][point];
  position = w.position;
  // The position stays that of the switch point itself; only the indices move to the branch. A
  // branch that leads outside the table or past the end of its path is ignored and the indices
  // stay as they were.
  if (w.branch_path >= 0 && w.switch_on && w.branch_path < LEVEL_MAX_PATHS && w.branch_order >= 0 &&
      w.branch_order < count[w.branch_path]) {
    path_number = w.branch_path;
    point = w.branch_order;
  }
  return 1;
}

int Waypoints::Next_Waypoint(int &order, int &path_number, Vec3 &position) {
  for (Waypoint *w = head; w; w = w->next) {
    if (w->path != path_number || w->order != order) continue;
    position = w->position;
    // In attract play a branch between paths 40 to 45 is also taken at random, whatever the switch
    // says: testing one bit of rand() makes it about one time in two.
    const bool attract_branch = Game_State::Attract_Play() && w->path >= 40 && w->path <= 45 && w->branch_path >= 40 &&
                                w->branch_path <= 45 && (std::rand() & 2);
    if (w->branch_path >= 0 && (w->switch_on || attract_branch)) {
      order = w->branch_order;
      path_number = w->branch_path;
    }
    return 1;
  }
  return 0;
}

namespace {
// The detour search gives up on points farther than 30 units.
constexpr float kWaytack_Reach_Squared = 900.0f;
} // namespace

const Waypoint *Waypoints::Nearest_Node(const Vec3 &position, int path_number) const {
  const Waypoint *best = nullptr;
  float best_d2 = 0.0f;
  for (const Waypoint *w = head; w; w = w->next) {
    if (path_number != -1 && w->path != path_number) continue;
    const float d2 = Distance_Squared(w->position, position);
    // Squared distances order the points just as true ones would, without a root. The test for a
    // null best lets the first candidate in, so the starting 0 is never compared.
    if (!best || d2 < best_d2) best = w, best_d2 = d2;
  }
  return best;
}

// path_number is both filter and result. A caller that passes -1 gets the found path back in it,
// and must set -1 again before another search over all paths. When nothing is found the arguments
// stay untouched.
int Waypoints::Nearest_Path_Point(const Vec3 &position, Vec3 &point_position, int &order, int &path_number) const {
  const Waypoint *best = Nearest_Node(position, path_number);
  if (!best) return 0;
  point_position = best->position;
  order = best->order;
  path_number = best->path;
  return 1;
}

Vec3 Waypoints::Grab_Waypoint_Below(int path_number, float height) const {
  const Waypoint *best = nullptr;
  if (height >= 0.0f) {
    for (const Waypoint *w = head; w; w = w->next) {
      if (w->path != path_number || w->position.y >= height) continue;
      // With nodes at heights 10, 20 and 30, a height of 25 picks 20, and a height of 20 picks 10,
      // since a node level with the height does not count as below.
      if (!best || w->position.y > best->position.y) best = w;
    }
  }
  return best ? best->position : Vec3{0.0f, 0.0f, 0.0f};
}

// Searches the built array, not the list, so the result can be used directly as an index into path
// and as a point for Grab_Path_Point.
int Waypoints::Nearest_Array_Point(const Vec3 &position, int path_number) const {
  if (path_number < 0 || path_number >= LEVEL_MAX_PATHS || count[path_number] < 1 || !path[path_number]) return -1;
  int best = -1;
  float best_d2 = 0.0f;
  for (int i = 0; i < count[path_number]; ++i) {
    const float d2 = Distance_Squared(path[path_number][i].position, position);
    if (best < 0 || d2 < best_d2) best = i, best_d2 = d2;
  }
  return best;
}

int Waypoints::Find_Path_Waytack_Point(const Vec3 &position, const Vec3 &box_min, const Vec3 &box_max, int &path_number,
                                       int &point, Vec3 &point_position, std::uint8_t &found) const {
  found = 0;
  int k = Nearest_Array_Point(position, LEVEL_WAYTACK_PATH);
  if (k < 0) return 1;
  const int points = count[LEVEL_WAYTACK_PATH];
  // Two bricks on either side could send the walk back and forth for ever: each point is tried once.
  for (int step = 0; step < points; ++step) {
    const Vec3 &target = path[LEVEL_WAYTACK_PATH][k].position;
    const float reach = Distance_Squared(target, position);
    // This is tested again at every step, so a walk that starts within reach still ends once it
    // leads too far off. Giving up returns 1 with found at 0; the other outputs are written only
    // on success.
    if (reach > kWaytack_Reach_Squared) return 1;
    const Vec3 direction{target.x - position.x, target.y - position.y, target.z - position.z};
    std::uint8_t hit = 0;
    float distance = 0.0f;
    std::uint32_t id = 0;
    if (!D3DCollision.Brick_Collision_Box(&position, &direction, &box_min, &box_max, &hit, &distance, &id)) {
      D3DError_Log.Error_Printf("Waypoints::Find_Path_Waytack_Point - D3DCollisions.Brick Collision FAILED");
      return 0;
    }
    // A brick beyond the point does not block the way to it.
    if (!hit || distance > reach) {
      found = 1;
      path_number = LEVEL_WAYTACK_PATH;
      point = k;
      point_position = target;
      return 1;
    }
    float brick_y = position.y;
    for (int i = 0; i < D3DCollision.count; ++i)
      if (D3DCollision.bricks[i].id == id) brick_y = D3DCollision.bricks[i].centre.y;
    // The blocking brick decides the way along the path: from height 100, a brick centred at 90
    // sends the walk to the point before, one at 100 or 110 to the point after. A brick whose id
    // is not in the table counts as level. Running out of points at either end finishes the
    // search.
    if (brick_y < position.y) {
      if (k == 0) return 1;
      k -= 1;
    } else {
      if (k == points - 1) return 1;
      k += 1;
    }
  }
  return 1;
}
