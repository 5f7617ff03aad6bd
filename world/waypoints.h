// The waypoint paths of a level: numbered points on up to 55 paths that aliens and attract play
// fly, some of them switches that flip every 5 to 10 seconds between their own path and a branch.
#pragma once
#include "platform/maths.h"
#include "world/level_format.h"

#include <cstdint>

class Gpu_Device;

struct Waypoint {
  int order;
  int path;
  int branch_path; // -1 for an ordinary point, else the path a switch leads to
  int branch_order;
  Vec3 position;
  float switch_clock; // seconds until the switch may flip
  float age;          // seconds since an alien last arrived
  std::uint8_t switch_on;
  Waypoint *next;
  Waypoint *prev;
};

class Waypoints {
public:
  Waypoint *head = nullptr;
  Waypoint *tail = nullptr;
  Waypoint *path[LEVEL_MAX_PATHS] = {}; // the points of each path in order, copies of the nodes
  int count[LEVEL_MAX_PATHS] = {};
  int node_count = 0;
  std::uint8_t path_51_exists = 0;

  int One_Time_Init();
  int Load(int level);
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  int Spawn(const Level_Waypoint &record);
  int Enqueue_Waypoint(const Waypoint &node);
  int Build_Paths();
  int Dequeue_All_Waypoints();
  int Alien_Has_Arrived(int path_number, int point);
  // The position of that point of a built path; a switch that is on sends path and point to its branch.
  int Grab_Path_Point(int &point, int &path_number, Vec3 &position);
  // The node with that path and order, following a switch that is on (attract play).
  int Next_Waypoint(int &order, int &path_number, Vec3 &position);
  // The nearest node of the given path (any path for -1); order, path and position are written.
  // Returns whether there was one.
  int Nearest_Path_Point(const Vec3 &position, Vec3 &point_position, int &order, int &path_number) const;
  // The nearest node of the list on that path (any path for -1); null when there is none.
  const Waypoint *Nearest_Node(const Vec3 &position, int path_number) const;
  // Of the nodes of the path below the height (which must be 0 or more), the highest; (0, 0, 0) and found
  // false when there is none.
  Vec3 Grab_Waypoint_Below(int path_number, float height, bool *found = nullptr) const;
  // The array index of the point of a built path nearest to the position; -1 when the path has none.
  int Nearest_Array_Point(const Vec3 &position, int path_number) const;
  // A point of the detour path reachable from the position without meeting a brick (probed with the
  // box's corners), walking the path towards the open side. Returns 0 only when a probe fails.
  int Find_Path_Waytack_Point(const Vec3 &position, const Vec3 &box_min, const Vec3 &box_max, int &path_number,
                              int &point, Vec3 &point_position, std::uint8_t &found) const;
};

extern Waypoints D3DWaypoints;
