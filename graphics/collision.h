// Collision geometry: the per-frame table of solid bricks that bullets, aliens, ships, texts, turrets and
// launchers test against, the ray, box and mesh queries on it, and small vector tests many modules use.
// The table borrows each brick's matrix and mesh; it is rebuilt every frame and never frees anything.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

class CD3DFile_Mesh;

constexpr int MAX_COLLISION_BRICKS = 1000;

struct Collision_Brick {
  std::uint32_t id;
  const Gpu_Matrix *world_matrix; // owned by the brick record
  const CD3DFile_Mesh *mesh;      // owned by the mesh library
  Vec3 centre;                    // distances to a brick are measured to it
  Vec3 min, max;                  // world-space bounding box
  std::uint32_t kind;             // handed back by Brick_Ray_Collision
};

// What Brick_Ray_Collision finds: on a miss only hit is written.
struct Brick_Ray_Hit {
  std::uint8_t hit = 0;
  float distance = 0.0f; // along the ray
  Vec3 point{};
  Vec3 min{}, max{}; // the struck brick's box
  std::uint32_t id = 0, kind = 0;
};

// A model placed in the world with its world-space box, as a moving point meets it.
struct Mesh_Target {
  const CD3DFile_Mesh *mesh;
  const Gpu_Matrix *world_matrix;
  Vec3 box_min, box_max;
};

// The faces Struck_Face reports.
enum Box_Face {
  FACE_MAX_Y = 0,
  FACE_MAX_X = 1,
  FACE_MIN_Y = 2,
  FACE_MIN_X = 3,
  FACE_MAX_Z = 4,
  FACE_MIN_Z = 5,
  FACE_NONE = 6
};

class Collision {
public:
  Collision_Brick bricks[MAX_COLLISION_BRICKS];
  std::int32_t count = 0;

  // Table upkeep, by the bricks module once per frame.
  int Reset();
  int Spawn_Brick(std::uint32_t id, const Gpu_Matrix *world_matrix, const CD3DFile_Mesh *mesh, const Vec3 *centre,
                  const Vec3 *min, const Vec3 *max, std::uint32_t kind);

  // Nearest brick queries. Each returns 1 when it ran (0 only for a corrupt count) and writes hit 0 on a miss.
  int Brick_Collision(const Vec3 *point, const Vec3 *direction, const Vec3 *origin_1, const Vec3 *origin_2,
                      std::uint8_t *hit, float *distance, std::uint32_t *id);
  int Brick_Collision_Point(const Vec3 *origin_1, const Vec3 *direction, const Vec3 *origin_2, const Vec3 *origin_3,
                            Vec3 *hit_point, std::uint8_t *hit, float *distance);
  int Brick_Collision_Box(const Vec3 *origin_1, const Vec3 *direction, const Vec3 *origin_2, const Vec3 *origin_3,
                          std::uint8_t *hit, float *distance, std::uint32_t *id);
  int Brick_Ray_Collision(const Vec3 *origin, const Vec3 *direction, Brick_Ray_Hit *found);
  bool Brick_Obstructs_Target(const Vec3 *target, const Vec3 *origin);
  bool Brick_Obstructs_Ray_To_Target(const Vec3 *target, const Vec3 *origin, const Vec3 *direction);

  // Mesh and box tests without the table.
  static std::uint8_t Ray_Intersect(const CD3DFile_Mesh *mesh, const Gpu_Matrix *world_matrix, const Vec3 *origin,
                                    const Vec3 *direction, float *distance, Vec3 *hit_point);
  static bool Swept_Mesh_Hit(const Mesh_Target &target, const Vec3 *position, const Vec3 *direction, Vec3 *hit_point,
                             float *distance, float speed, float frame_time, std::uint8_t exact);
  static Vec3 Struck_Face(Vec3 box_min, Vec3 box_max, Vec3 position, Vec3 velocity, int *face);

  // Vector utilities.
  static double Distance_Squared(float x1, float y1, float z1, float x2, float y2, float z2);
  static double Distance_Squared_V(const Vec3 *a, const Vec3 *b);
  static bool Point_In_Box(const Vec3 *min, const Vec3 *max, const Vec3 *point);
  static bool Boxes_Overlap(const Vec3 *min_a, const Vec3 *max_a, const Vec3 *min_b, const Vec3 *max_b);
  static int Maximise_Bounding_Box(Vec3 *min, Vec3 *max);

private:
  bool Count_Valid(const char *caller) const;
  // The entries whose boxes a ray from any of the origins may meet, each once, in no particular order.
  void Gather(const Vec3 *const *origins, int origin_count, const Vec3 &direction);
  void Build_Index();
  void Visit_Cell(int cell);
  void Take(int entry);
  void Begin_Gather();
  // The cells a ray from its origin crosses over the grid, in order, each with the ray parameter where it
  // enters the cell.
  struct Walk_State {
    int cx, cy, sx, sy, steps;
    float t, t_max_x, t_max_y, t_delta_x, t_delta_y;
    bool started, done;
  };
  bool Walk_Start(const Vec3 &origin, const Vec3 &direction, Walk_State &w) const;
  bool Walk_Next(Walk_State &w, float &t, int &cell) const;
  // Nearest brick by the squared distance from a reference point to its centre, over the bricks whose boxes a
  // ray from any of the origins meets. Cells are walked in ray order and left once none can be nearer.
  int Nearest_Centre(const Vec3 &reference, const Vec3 *const *origins, int origin_count, const Vec3 &direction,
                     float &best);

  // A grid over x and y, rebuilt on the first query after the table changed, so that a query looks only at
  // the bricks in the cells its ray crosses instead of the whole table. Fixed arrays: no allocation per frame.
  static constexpr int kMax_Columns = 32, kMax_Rows = 128, kMax_Cells = kMax_Columns * kMax_Rows;
  static constexpr int kMax_Cells_Per_Brick = 64;
  bool index_valid_ = false;
  // An overflow is logged when it starts, not again in every frame it lasts.
  bool overflowed_ = false, overflowed_before_ = false;
  float grid_x0_ = 0.0f, grid_y0_ = 0.0f, grid_x1_ = 0.0f, grid_y1_ = 0.0f, cell_width_ = 1.0f, cell_height_ = 1.0f;
  int columns_ = 1, rows_ = 1;
  std::int32_t cell_start_[kMax_Cells + 1] = {};
  std::int32_t cell_fill_[kMax_Cells] = {};
  // The largest half diagonal of a brick's box in each cell and in the whole grid.
  float cell_radius_[kMax_Cells] = {};
  float grid_radius_ = 0.0f;
  std::int16_t cell_entries_[MAX_COLLISION_BRICKS * kMax_Cells_Per_Brick] = {};
  // Bricks too big for the grid are looked at by every query.
  std::int16_t oversized_[MAX_COLLISION_BRICKS] = {};
  int oversized_count_ = 0;
  std::uint32_t stamp_[MAX_COLLISION_BRICKS] = {};
  std::uint32_t stamp_now_ = 0;
  std::int16_t candidates_[MAX_COLLISION_BRICKS] = {};
  int candidate_count_ = 0;
};

extern Collision D3DCollision;
