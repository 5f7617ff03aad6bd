/*
 * Answers ray, box and mesh queries against the table of bricks. Reset empties the table and
 * Spawn_Brick appends to it; the first query after either sorts the bricks into a grid over x and
 * y. Queries for the nearest centre walk the grid cells in ray order and test boxes alone, while
 * those needing a surface point gather candidates, sort them by box entry and test the models
 * through Ray_Intersect. Both kinds share the stamps that mark a brick as seen, so one query must
 * end before the next begins on the same object. The static tests touch no table.
 */
#include "graphics/collision.h"

#include "graphics/mesh.h"
#include "shell/error_log.h"
#include "shell/sage.h"

#include <algorithm>
#include <cmath>

Collision D3DCollision;

namespace {

Vec3 Add(const Vec3 &a, const Vec3 &b) { return Vec3_Add(a, b); }
Vec3 Sub(const Vec3 &a, const Vec3 &b) { return Vec3_Subtract(a, b); }
Vec3 Scale(const Vec3 &a, float s) { return Vec3_Scale(a, s); }
bool Box_Probe(const Vec3 &lo, const Vec3 &hi, const Vec3 &origin, const Vec3 &direction) {
  return Box_Bound_Probe(lo, hi, origin, direction);
}

inline bool Hits_Box(const Collision_Brick &b, const Vec3 &origin, const Vec3 &direction) {
  float entry;
  return Box_Entry(b.min, b.max, origin, direction, entry);
}

// A candidate for an exact test on its model, ordered by where the ray enters its box.
struct Ordered_Candidate {
  // A ray parameter, counted in lengths of the direction, so it is a distance only for a unit
  // direction.
  float entry;
  int index;
  const Vec3 *origin;
};

} // namespace

// Old entries stay in the array and are hidden by the zero count. The overflow flag moves back one
// frame, which lets Spawn_Brick tell a new overflow from one that continues.
int Collision::Reset() {
  count = 0;
  index_valid_ = false;
  overflowed_before_ = overflowed_;
  overflowed_ = false;
  return 1;
}

// Centre and box are copied, but the matrix and mesh are kept as pointers and must stay valid as
// long as the table is queried. The order of calls matters too: of equally near bricks, queries
// report the one spawned first.
int Collision::Spawn_Brick(std::uint32_t id, const Gpu_Matrix *world_matrix, const CD3DFile_Mesh *mesh,
                           const Vec3 *centre, const Vec3 *min, const Vec3 *max, std::uint32_t kind) {
  // The last slot stays empty, so the table never holds more than 999.
  if (count < 0 || count >= MAX_COLLISION_BRICKS - 1) {
    if (!overflowed_ && !overflowed_before_)
      D3DError_Log.Error_Printf("Collision::Spawn_Brick - Reservoir Overflow %d range 0..%d", count,
                                MAX_COLLISION_BRICKS);
    overflowed_ = true;
    return 0;
  }
  Collision_Brick &b = bricks[count];
  b.id = id;
  b.world_matrix = world_matrix;
  b.mesh = mesh;
  b.centre = *centre;
  b.min = *min;
  b.max = *max;
  b.kind = kind;
  ++count;
  index_valid_ = false;
  return 1;
}

bool Collision::Count_Valid(const char *caller) const {
  if (count >= 0 && count < MAX_COLLISION_BRICKS) return true;
  D3DError_Log.Error_Printf("%s - Reservoir_Position %d >= MAX_COLLISION_BRICKS %d", caller, count,
                            MAX_COLLISION_BRICKS);
  return false;
}

// Packs the cells' brick lists into one array by a counting sort: the first pass counts entries
// per cell, a running sum turns counts into start positions, and the second pass writes the brick
// numbers. Cell c then owns the entries from cell_start_[c] up to, but not including,
// cell_start_[c + 1].
void Collision::Build_Index() {
  index_valid_ = true;
  oversized_count_ = 0;
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (int i = 0; i < count; ++i) {
    const Collision_Brick &b = bricks[i];
    // One infinite box would stretch the grid until its cells were useless. Such bricks are left
    // out of the bounds here, and span_of later sends them to the oversized list, so queries still
    // see them.
    if (!std::isfinite(b.min.x) || !std::isfinite(b.min.y) || !std::isfinite(b.max.x) || !std::isfinite(b.max.y))
      continue;
    x0 = std::fmin(x0, b.min.x), y0 = std::fmin(y0, b.min.y);
    x1 = std::fmax(x1, b.max.x), y1 = std::fmax(y1, b.max.y);
  }
  // With no usable box the bounds are still inverted infinities; collapse them to a single cell at
  // zero.
  if (!(x0 <= x1)) x0 = x1 = y0 = y1 = 0.0f;
  // Cells of about four units, as many as the arrays hold.
  columns_ = std::clamp(static_cast<int>((x1 - x0) / 4.0f) + 1, 1, kMax_Columns);
  // Bricks spanning 100 units give 26 rows of about 3.85 units. A span of 1000 would ask for 251
  // rows, is held to 128, and the cells grow to about 7.8 units instead.
  rows_ = std::clamp(static_cast<int>((y1 - y0) / 4.0f) + 1, 1, kMax_Rows);
  // A table without extent would give cells of zero width, and the cell numbers are found by
  // dividing by it.
  cell_width_ = std::fmax((x1 - x0) / static_cast<float>(columns_), 1e-3f);
  cell_height_ = std::fmax((y1 - y0) / static_cast<float>(rows_), 1e-3f);
  grid_x0_ = x0, grid_y0_ = y0, grid_x1_ = x0 + cell_width_ * static_cast<float>(columns_),
  grid_y1_ = y0 + cell_height_ * static_cast<float>(rows_);

  // A brick's cells, with a margin so that a ray grazing a cell border still finds it.
  struct Span {
    int c0, c1, r0, r1;
  };
  // Returns false for a brick that belongs in the oversized list: its box is not finite, is
  // inverted by more than the margin can hide, or covers more than 64 cells. A span of 8 by 8
  // cells still fits, 9 by 8 does not. This limit is what keeps cell_entries_ from overrunning.
  // Both passes must decide through this one function, or the counts would not match what is
  // written.
  auto span_of = [this](const Collision_Brick &b, Span &out) {
    const float mx = 0.01f * cell_width_, my = 0.01f * cell_height_;
    const float fc0 = std::floor((b.min.x - mx - grid_x0_) / cell_width_);
    const float fc1 = std::floor((b.max.x + mx - grid_x0_) / cell_width_);
    const float fr0 = std::floor((b.min.y - my - grid_y0_) / cell_height_);
    const float fr1 = std::floor((b.max.y + my - grid_y0_) / cell_height_);
    if (!std::isfinite(fc0) || !std::isfinite(fc1) || !std::isfinite(fr0) || !std::isfinite(fr1)) return false;
    // The margin pushes a brick on the grid's left border to column -1, and one on the right
    // border to column columns_; clamping brings both back inside.
    out.c0 = std::clamp(static_cast<int>(fc0), 0, columns_ - 1);
    out.c1 = std::clamp(static_cast<int>(fc1), 0, columns_ - 1);
    out.r0 = std::clamp(static_cast<int>(fr0), 0, rows_ - 1);
    out.r1 = std::clamp(static_cast<int>(fr1), 0, rows_ - 1);
    return out.c0 <= out.c1 && out.r0 <= out.r1 &&
           (out.c1 - out.c0 + 1) * (out.r1 - out.r0 + 1) <= kMax_Cells_Per_Brick;
  };
  const int cells = columns_ * rows_;
  std::fill(cell_start_, cell_start_ + cells + 1, 0);
  for (int i = 0; i < count; ++i) {
    Span sp;
    if (!span_of(bricks[i], sp)) {
      oversized_[oversized_count_++] = static_cast<std::int16_t>(i);
      continue;
    }
    for (int r = sp.r0; r <= sp.r1; ++r)
      for (int c = sp.c0; c <= sp.c1; ++c)
        ++cell_start_[r * columns_ + c + 1];
  }
  // Counts were stored one slot late so that this sum yields starts. Three cells with 2, 0 and 3
  // entries are held as 0, 2, 0, 3 and become 0, 2, 2, 5.
  for (int c = 0; c < cells; ++c)
    cell_start_[c + 1] += cell_start_[c];
  // The fill positions advance as entries are written, so they work on a copy and leave the starts
  // intact.
  std::copy(cell_start_, cell_start_ + cells, cell_fill_);
  std::fill(cell_radius_, cell_radius_ + cells, 0.0f);
  grid_radius_ = 0.0f;
  for (int i = 0; i < count; ++i) {
    Span sp;
    if (!span_of(bricks[i], sp)) continue;
    const Collision_Brick &b = bricks[i];
    // From the centre the distances are measured to, to the farthest corner of the box.
    const float rx = std::fmax(std::fabs(b.max.x - b.centre.x), std::fabs(b.centre.x - b.min.x));
    const float ry = std::fmax(std::fabs(b.max.y - b.centre.y), std::fabs(b.centre.y - b.min.y));
    const float rz = std::fmax(std::fabs(b.max.z - b.centre.z), std::fabs(b.centre.z - b.min.z));
    float radius = std::sqrt(rx * rx + ry * ry + rz * rz);
    // An infinite radius keeps Nearest_Centre from ever skipping this brick's cells, whereas a NaN
    // would be dropped by fmax and leave the radius too small.
    if (!std::isfinite(radius)) radius = INFINITY;
    grid_radius_ = std::fmax(grid_radius_, radius);
    for (int r = sp.r0; r <= sp.r1; ++r)
      for (int c = sp.c0; c <= sp.c1; ++c) {
        cell_entries_[cell_fill_[r * columns_ + c]++] = static_cast<std::int16_t>(i);
        cell_radius_[r * columns_ + c] = std::fmax(cell_radius_[r * columns_ + c], radius);
      }
  }
}

// Adds a brick to the candidates unless this query already has it, since a brick is listed in each
// cell it covers. This also bounds the candidates by the table size.
void Collision::Take(int entry) {
  if (stamp_[entry] == stamp_now_) return;
  stamp_[entry] = stamp_now_;
  candidates_[candidate_count_++] = static_cast<std::int16_t>(entry);
}

void Collision::Visit_Cell(int cell) {
  for (int k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k)
    Take(cell_entries_[k]);
}

// Must open each query: it brings the grid up to date and, by raising the stamp, forgets all
// earlier marks without clearing the array.
void Collision::Begin_Gather() {
  if (!index_valid_) Build_Index();
  candidate_count_ = 0;
  // When the counter wraps to zero, stamps left from long ago could match again, so they are wiped
  // and counting restarts at 1.
  if (++stamp_now_ == 0) {
    std::fill(stamp_, stamp_ + MAX_COLLISION_BRICKS, 0u);
    stamp_now_ = 1;
  }
}

// Clips the ray to the grid rectangle and prepares the cell-by-cell walk. Height along z plays no
// part, so bricks found by the walk still need a box test. Returns false if the ray, followed
// forward, misses the grid.
bool Collision::Walk_Start(const Vec3 &o, const Vec3 &d, Walk_State &w) const {
  // Where the ray, forward from its origin, is over the grid.
  float t_enter = 0.0f, t_exit = INFINITY;
  const float o_xy[2] = {o.x, o.y}, d_xy[2] = {d.x, d.y}, lo[2] = {grid_x0_, grid_y0_}, hi[2] = {grid_x1_, grid_y1_};
  for (int a = 0; a < 2; ++a) {
    // A ray parallel to this pair of borders never crosses them, and dividing by zero could give
    // NaN. It is either between them for its whole length or outside for good.
    if (d_xy[a] == 0.0f) {
      if (!(o_xy[a] >= lo[a] && o_xy[a] <= hi[a])) return false;
      continue;
    }
    float t0 = (lo[a] - o_xy[a]) / d_xy[a], t1 = (hi[a] - o_xy[a]) / d_xy[a];
    if (t0 > t1) std::swap(t0, t1);
    t_enter = std::fmax(t_enter, t0);
    t_exit = std::fmin(t_exit, t1);
    if (!(t_enter <= t_exit)) return false;
  }
  const float px = o.x + d.x * t_enter, py = o.y + d.y * t_enter;
  // A ray entering exactly on the right border computes column columns_, one too many; the clamp
  // puts it in the last column.
  w.cx = std::clamp(static_cast<int>(std::floor((px - grid_x0_) / cell_width_)), 0, columns_ - 1);
  w.cy = std::clamp(static_cast<int>(std::floor((py - grid_y0_) / cell_height_)), 0, rows_ - 1);
  w.sx = d.x > 0.0f ? 1 : d.x < 0.0f ? -1 : 0;
  w.sy = d.y > 0.0f ? 1 : d.y < 0.0f ? -1 : 0;
  // An axis the ray does not move along keeps an infinite crossing, so the other axis is stepped
  // instead.
  w.t_max_x = w.t_max_y = w.t_delta_x = w.t_delta_y = INFINITY;
  if (w.sx != 0) {
    // The next border lies on the right when moving right, and is the cell's own left border when
    // moving left. With the grid at 0, cells 4 wide, origin x 5 and direction x 0.5, the ray
    // starts in column 1, meets the border at 8 when t is 6, and crosses another every 8 after
    // that.
    const float edge = grid_x0_ + static_cast<float>(w.cx + (w.sx > 0 ? 1 : 0)) * cell_width_;
    w.t_max_x = (edge - o.x) / d.x;
    w.t_delta_x = cell_width_ / std::fabs(d.x);
  }
  if (w.sy != 0) {
    const float edge = grid_y0_ + static_cast<float>(w.cy + (w.sy > 0 ? 1 : 0)) * cell_height_;
    w.t_max_y = (edge - o.y) / d.y;
    w.t_delta_y = cell_height_ / std::fabs(d.y);
  }
  w.t = t_enter;
  w.steps = 0;
  w.started = false;
  w.done = false;
  return true;
}

// The first call hands out the starting cell without moving; each later one steps over whichever
// border comes first. At an exact corner y is stepped first and x follows at the same t, so the
// walk passes through a side cell instead of jumping diagonally.
bool Collision::Walk_Next(Walk_State &w, float &t, int &cell) const {
  if (w.done) return false;
  if (w.started) {
    // A ray straight along z stays in one cell. For others the step limit is more than a full
    // crossing needs, so it only ends a walk that fails to leave the grid.
    if ((w.sx == 0 && w.sy == 0) || ++w.steps > columns_ + rows_) return w.done = true, false;
    if (w.t_max_x < w.t_max_y) {
      w.cx += w.sx;
      if (w.cx < 0 || w.cx >= columns_) return w.done = true, false;
      w.t = w.t_max_x;
      w.t_max_x += w.t_delta_x;
    } else {
      w.cy += w.sy;
      if (w.cy < 0 || w.cy >= rows_) return w.done = true, false;
      w.t = w.t_max_y;
      w.t_max_y += w.t_delta_y;
    }
  }
  w.started = true;
  t = w.t;
  cell = w.cy * columns_ + w.cx;
  return true;
}

// Collects more bricks than the rays hit, because cells ignore z and the exact position in the
// cell. Callers must follow with Box_Entry.
void Collision::Gather(const Vec3 *const *origins, int origin_count, const Vec3 &direction) {
  Begin_Gather();
  for (int i = 0; i < oversized_count_; ++i)
    Take(oversized_[i]);
  if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) {
    // No sensible line to follow: look at everything.
    for (int i = 0; i < count; ++i)
      Take(i);
    return;
  }
  for (int n = 0; n < origin_count; ++n) {
    const Vec3 &o = *origins[n];
    // All rays share one direction, so an identical origin would only walk the same cells again.
    bool repeated = false;
    for (int m = 0; m < n; ++m)
      repeated = repeated || (origins[m]->x == o.x && origins[m]->y == o.y && origins[m]->z == o.z);
    if (repeated) continue;
    Walk_State w;
    if (!Walk_Start(o, direction, w)) continue;
    float t;
    int cell;
    while (Walk_Next(w, t, cell))
      Visit_Cell(cell);
  }
}

namespace {

// Of equal distances the entry earlier in the table wins, as a scan in table order would have it.
bool Nearer(float d, int index, float best, int best_index) {
  // A negative best means nothing has been found yet. The tie rule is needed because grid cells
  // deliver bricks out of table order: at equal distance, entry 3 replaces entry 7.
  return best < 0.0f || d < best || (d == best && index < best_index);
}

} // namespace

// Marks bricks with the same stamps as Gather but judges each at once instead of listing it, so
// that the best so far can cut the walk short. The result is an index, or -1 with best at -1; best
// is a squared distance.
int Collision::Nearest_Centre(const Vec3 &reference, const Vec3 *const *origins, int origin_count,
                              const Vec3 &direction, float &best) {
  Begin_Gather();
  best = -1.0f;
  int best_index = -1;
  // A brick counts once, when the ray from any origin meets its box.
  auto consider = [&](int i, const Vec3 &origin) {
    // The stamp is set only after a hit, unlike in Take. A brick missed by one origin's ray must
    // remain open to the ray of the next.
    if (stamp_[i] == stamp_now_) return;
    const Collision_Brick &b = bricks[i];
    if (!Hits_Box(b, origin, direction)) return;
    stamp_[i] = stamp_now_;
    const float d = static_cast<float>(Distance_Squared_V(&reference, &b.centre));
    if (Nearer(d, i, best, best_index)) best = d, best_index = i;
  };
  const bool walkable = std::isfinite(direction.x) && std::isfinite(direction.y);
  // Oversized bricks come first because the cell and grid radii do not include them, so the early
  // exits below could not account for them. A best found here also shortens the walks.
  for (int n = 0; n < origin_count; ++n) {
    for (int k = 0; k < oversized_count_; ++k)
      consider(oversized_[k], *origins[n]);
    if (!walkable) {
      for (int i = 0; i < count; ++i)
        consider(i, *origins[n]);
    }
  }
  if (walkable) {
    // Turns the ray parameter into a distance: with a direction of length 5, t = 2 lies 10 units
    // out.
    const double length = std::sqrt(static_cast<double>(Vec3_Dot(direction, direction)));
    for (int n = 0; n < origin_count; ++n) {
      const Vec3 &o = *origins[n];
      bool repeated = false;
      for (int m = 0; m < n; ++m)
        repeated = repeated || (origins[m]->x == o.x && origins[m]->y == o.y && origins[m]->z == o.z);
      if (repeated) continue;
      // The reference need not be the ray's origin. A point 20 units along the ray is at least 20
      // minus this offset from the reference.
      const double offset = std::sqrt(Distance_Squared_V(&o, &reference));
      Walk_State w;
      if (!Walk_Start(o, direction, w)) continue;
      float t;
      int cell;
      while (Walk_Next(w, t, cell)) {
        if (best >= 0.0f) {
          // Whatever this ray meets from here on lies at least this far from the reference, less the size of a
          // brick; with room for rounding, a cell or the rest of the walk that cannot beat the best is passed by.
          const double reach = std::sqrt(static_cast<double>(best)) * 1.0001 + 1e-3;
          const double along = static_cast<double>(t) * length - offset;
          // Say best is 100, so reach is about 10.002, and the grid radius is 9. At along 18 the
          // walk goes on, since 18 - 9 = 9, but a cell of radius 3 is skipped, since 18 - 3 = 15.
          // At along 20 the difference is 11 and the walk ends, because t only grows.
          if (along - grid_radius_ > reach) break;
          if (along - cell_radius_[cell] > reach) continue;
        }
        for (int k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k)
          consider(cell_entries_[k], o);
      }
    }
  }
  return best_index;
}

// The point only serves to measure from; the rays start at the two origins. The distance is
// squared and runs to the brick's centre, not its surface. On a miss distance and id keep their
// old values.
int Collision::Brick_Collision(const Vec3 *point, const Vec3 *direction, const Vec3 *origin_1, const Vec3 *origin_2,
                               std::uint8_t *hit, float *distance, std::uint32_t *id) {
  if (!Count_Valid("Collision::Brick_Collision")) return 0;
  const Vec3 *origins[] = {origin_1, origin_2};
  float best;
  const int best_index = Nearest_Centre(*point, origins, 2, *direction, best);
  *hit = best_index >= 0;
  if (*hit) {
    *distance = best;
    *id = bricks[best_index].id;
  }
  return 1;
}

// Finds the nearest point on a model's surface, with the squared distance from the origin whose
// ray reached it. On a miss neither the point nor the distance is written.
int Collision::Brick_Collision_Point(const Vec3 *origin_1, const Vec3 *direction, const Vec3 *origin_2,
                                     const Vec3 *origin_3, Vec3 *hit_point, std::uint8_t *hit, float *distance) {
  if (!Count_Valid("Collision::Brick_Collision_Point")) return 0;
  const Vec3 *origins[] = {origin_1, origin_2, origin_3};
  Gather(origins, 3, *direction);
  // The first origin whose ray meets the box is the one used.
  Ordered_Candidate order[MAX_COLLISION_BRICKS];
  int n = 0;
  for (int k = 0; k < candidate_count_; ++k) {
    const int i = candidates_[k];
    const Collision_Brick &b = bricks[i];
    for (const Vec3 *origin : origins) {
      float entry;
      if (Box_Entry(b.min, b.max, *origin, *direction, entry)) {
        order[n++] = {entry, i, origin};
        break;
      }
    }
  }
  // Entries from different origins can be compared because all rays share the direction. Equal
  // entries may land in any order; Nearer settles ties by table index.
  std::sort(order, order + n, [](const Ordered_Candidate &a, const Ordered_Candidate &b) { return a.entry < b.entry; });
  const double length_squared = Vec3_Dot(*direction, *direction);
  float best = -1.0f;
  int best_index = -1;
  Vec3 best_point = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k < n; ++k) {
    // A hit on a model lies no nearer its origin than where that ray enters the box; past the best, nothing
    // later in the order can win.
    const Ordered_Candidate &c = order[k];
    // Squares the entry distance to match best. With a direction of length 2, entry 3 means 6
    // units, and 36 against a best of 25 ends the search.
    if (best >= 0.0f &&
        static_cast<double>(c.entry) * c.entry * length_squared > static_cast<double>(best) * 1.0001 + 1e-6)
      break;
    const Collision_Brick &b = bricks[c.index];
    float along = 0.0f;
    Vec3 point;
    // Only a real hit on the model counts; a box the ray merely grazes says nothing about the surface.
    if (!Ray_Intersect(b.mesh, b.world_matrix, c.origin, direction, &along, &point)) continue;
    float d = static_cast<float>(Distance_Squared_V(c.origin, &point));
    if (Nearer(d, c.index, best, best_index)) best = d, best_index = c.index, best_point = point;
  }
  *hit = best >= 0.0f;
  if (*hit) {
    *distance = best;
    *hit_point = best_point;
  }
  return 1;
}

// Distances are measured from origin_1 even when the ray that met the box began at another origin.
int Collision::Brick_Collision_Box(const Vec3 *origin_1, const Vec3 *direction, const Vec3 *origin_2,
                                   const Vec3 *origin_3, std::uint8_t *hit, float *distance, std::uint32_t *id) {
  if (!Count_Valid("Collision::Brick_Collision")) return 0;
  const Vec3 *origins[] = {origin_1, origin_2, origin_3};
  float best;
  const int best_index = Nearest_Centre(*origin_1, origins, 3, *direction, best);
  *hit = best_index >= 0;
  if (*hit) {
    *distance = best;
    *id = bricks[best_index].id;
  }
  return 1;
}

int Collision::Brick_Ray_Collision(const Vec3 *origin, const Vec3 *direction, Brick_Ray_Hit *found) {
  if (!Count_Valid("Collision::Brick_Ray_Collision")) return 0;
  const Vec3 *origins[] = {origin};
  Gather(origins, 1, *direction);
  Ordered_Candidate order[MAX_COLLISION_BRICKS];
  int n = 0;
  for (int k = 0; k < candidate_count_; ++k) {
    const int i = candidates_[k];
    float entry;
    if (Box_Entry(bricks[i].min, bricks[i].max, *origin, *direction, entry)) order[n++] = {entry, i, origin};
  }
  std::sort(order, order + n, [](const Ordered_Candidate &a, const Ordered_Candidate &b) { return a.entry < b.entry; });
  // Unlike in Brick_Collision_Point, best is the plain ray parameter and is compared with entry
  // unsquared: after a hit at 4, testing goes on until an entry exceeds 4.00041.
  float best = -1.0f;
  int best_index = -1;
  Vec3 best_point = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k < n; ++k) {
    const Ordered_Candidate &c = order[k];
    // The model's hit is no nearer along the ray than its box; a small allowance covers the rounding of the
    // model's own transform.
    if (best >= 0.0f && c.entry > best * 1.0001f + 1e-5f) break;
    const Collision_Brick &b = bricks[c.index];
    float along = 0.0f;
    Vec3 point;
    if (!Ray_Intersect(b.mesh, b.world_matrix, origin, direction, &along, &point)) continue;
    if (Nearer(along, c.index, best, best_index)) best = along, best_index = c.index, best_point = point;
  }
  found->hit = best >= 0.0f;
  if (found->hit) {
    const Collision_Brick &b = bricks[best_index];
    found->distance = best;
    found->point = best_point;
    found->id = b.id;
    found->kind = b.kind;
    found->min = b.min;
    found->max = b.max;
  }
  return 1;
}

// The final comparison uses distances between points, not ray parameters, so the scale of the
// direction does not decide the answer.
bool Collision::Brick_Obstructs_Target(const Vec3 *target, const Vec3 *origin) {
  Vec3 direction = Sub(*target, *origin);
  R3AVuzi.Normalise_Max_Component(direction.x, direction.y, direction.z);
  return Brick_Obstructs_Ray_To_Target(target, origin, &direction);
}

bool Collision::Brick_Obstructs_Ray_To_Target(const Vec3 *target, const Vec3 *origin, const Vec3 *direction) {
  Brick_Ray_Hit found;
  if (!Brick_Ray_Collision(origin, direction, &found)) {
    D3DError_Log.Error_Printf("Collision::Brick_Obstructs_Ray_To_Target - Brick_Ray_Collision FAILED");
    return false;
  }
  if (!found.hit) return false;
  // The ray runs on beyond the target, so a hit alone proves nothing. For a target 10 units away,
  // a hit at 6 obstructs (100 >= 36) and one at 12 does not. A hit exactly at the target counts as
  // obstructing.
  return Distance_Squared_V(origin, target) >= Distance_Squared_V(origin, &found.point);
}

// Moves the ray into the model's space, which costs one matrix inverse instead of transforming
// every vertex, then brings the hit back to the world. A null or empty mesh, a null matrix or one
// without an inverse counts as a miss, and the outputs stay untouched.
std::uint8_t Collision::Ray_Intersect(const CD3DFile_Mesh *mesh, const Gpu_Matrix *world_matrix, const Vec3 *origin,
                                      const Vec3 *direction, float *distance, Vec3 *hit_point) {
  const Mesh_Data *data = mesh && world_matrix ? mesh->System_Mesh() : nullptr;
  if (!data || data->vertices.empty() || data->indices.empty()) return 0;
  Gpu_Matrix inverse;
  if (!Mat_Inverse(*world_matrix, inverse)) return 0;
  const Vec3 local_origin = Vec3_Transform_Coord(*origin, inverse);
  // The direction is deliberately not normalised, so the parameter means the same in both spaces.
  // On a model scaled by 2, a surface 10 units ahead is 5 local units away, the unit direction
  // shrinks to 0.5, and the parameter is still 10.
  const Vec3 local_direction = Vec3_Transform_Normal(*direction, inverse);
  std::uint32_t face = 0;
  float u = 0.0f, v = 0.0f, along = 0.0f;
  if (!Intersect_Mesh(data->vertices.data(), data->vertex_count, data->stride, data->indices.data(), data->Face_Count(),
                      local_origin, local_direction, face, u, v, along))
    return 0;
  *distance = along;
  *hit_point = Vec3_Transform_Coord(Add(local_origin, Scale(local_direction, along)), *world_matrix);
  return 1;
}

// Runs from cheap to costly: box, box from the end of the step, then the model. Only the path
// through the model writes hit_point and distance; a true result from the box tests alone leaves
// them as they were.
bool Collision::Swept_Mesh_Hit(const Mesh_Target &target, const Vec3 *position, const Vec3 *direction, Vec3 *hit_point,
                               float *distance, float speed, float frame_time, std::uint8_t exact) {
  if (!Box_Probe(target.box_min, target.box_max, *position, *direction)) return false;
  // Looks ahead two frames of travel, given a unit direction: speed 30 and a frame of 0.02 make a
  // step of 1.2.
  const float step = 2.0f * speed * frame_time;
  const Vec3 end = Add(*position, Scale(*direction, step));
  // The box is still ahead of the end of the step: only an object already inside has reached it.
  if (Box_Probe(target.box_min, target.box_max, end, *direction))
    return Point_In_Box(&target.box_min, &target.box_max, position);
  if (!exact) return true;
  float along = 0.0f;
  Vec3 point;
  if (!Ray_Intersect(target.mesh, target.world_matrix, position, direction, &along, &point)) return false;
  // A squared distance, so it is held against the squared step: with a step of 1.2 the hit must
  // lie within 1.44.
  const double d = Distance_Squared_V(position, &point);
  if (d > static_cast<double>(step) * step) return false;
  *hit_point = point;
  *distance = static_cast<float>(d);
  return true;
}

// Chooses the face a moving point strikes and returns where its line of travel crosses that face's
// plane.
Vec3 Collision::Struck_Face(Vec3 box_min, Vec3 box_max, Vec3 position, Vec3 velocity, int *face) {
  *face = FACE_NONE;
  constexpr float kThin = 1e-9f;
  // Moving down an axis can only strike its upper face from outside, so the signs leave three
  // faces of six. A zero component is treated as moving down.
  const int y_face = velocity.y <= 0.0f ? FACE_MAX_Y : FACE_MIN_Y;
  const int x_face = velocity.x <= 0.0f ? FACE_MAX_X : FACE_MIN_X;
  const int z_face = velocity.z <= 0.0f ? FACE_MAX_Z : FACE_MIN_Z;
  // The slab of the box on one face.
  auto slab = [&](int f, Vec3 &lo, Vec3 &hi) {
    lo = box_min;
    hi = box_max;
    switch (f) {
    case FACE_MAX_Y: lo.y = box_max.y - kThin; break;
    case FACE_MIN_Y: hi.y = box_min.y + kThin; break;
    case FACE_MAX_X: lo.x = box_max.x - kThin; break;
    case FACE_MIN_X: hi.x = box_min.x + kThin; break;
    case FACE_MAX_Z: lo.z = box_max.z - kThin; break;
    case FACE_MIN_Z: hi.z = box_min.z + kThin; break;
    }
  };
  // Y is tried first when falling or level, x first when rising. The z face is never probed; it is
  // what remains when both others fail.
  const int first = velocity.y <= 0.0f ? y_face : x_face;
  const int second = velocity.y <= 0.0f ? x_face : y_face;
  int taken = z_face;
  for (int f : {first, second}) {
    Vec3 lo, hi;
    slab(f, lo, hi);
    if (Box_Probe(lo, hi, position, velocity)) {
      taken = f;
      break;
    }
  }
  // Three corners of the face taken.
  Vec3 a, b, c;
  switch (taken) {
  case FACE_MAX_Y:
  case FACE_MIN_Y: {
    float y = taken == FACE_MAX_Y ? box_max.y : box_min.y;
    a = {box_min.x, y, box_min.z}, b = {box_max.x, y, box_min.z}, c = {box_min.x, y, box_max.z};
    break;
  }
  case FACE_MAX_X:
  case FACE_MIN_X: {
    float x = taken == FACE_MAX_X ? box_max.x : box_min.x;
    a = {x, box_min.y, box_min.z}, b = {x, box_max.y, box_min.z}, c = {x, box_min.y, box_max.z};
    break;
  }
  default: {
    float z = taken == FACE_MAX_Z ? box_max.z : box_min.z;
    a = {box_min.x, box_min.y, z}, b = {box_max.x, box_min.y, z}, c = {box_min.x, box_max.y, z};
    break;
  }
  }
  // The line reaches both ways, so a plane the point has already passed is found as well. If it
  // does not cross the plane, the position comes back unchanged and face stays FACE_NONE.
  const Vec3 p0 = Sub(position, Scale(velocity, 10000.0f)), p1 = Add(position, Scale(velocity, 10000.0f));
  Vec3 point;
  if (!Plane_Intersect_Line(Plane_From_Points(a, b, c), p0, p1, point)) return position;
  *face = taken;
  return point;
}

// Works in double because squaring large floats could overflow: 1e20 squared does not fit in a
// float.
double Collision::Distance_Squared(float x1, float y1, float z1, float x2, float y2, float z2) {
  const double dx = static_cast<double>(x1) - x2, dy = static_cast<double>(y1) - y2, dz = static_cast<double>(z1) - z2;
  return dx * dx + dy * dy + dz * dz;
}

double Collision::Distance_Squared_V(const Vec3 *a, const Vec3 *b) {
  return Distance_Squared(a->x, a->y, a->z, b->x, b->y, b->z);
}

bool Collision::Point_In_Box(const Vec3 *min, const Vec3 *max, const Vec3 *point) {
  return point->x >= min->x && point->x <= max->x && point->y >= min->y && point->y <= max->y && point->z >= min->z &&
         point->z <= max->z;
}

// Touching counts as overlap: spans 0 to 1 and 1 to 2 meet.
bool Collision::Boxes_Overlap(const Vec3 *min_a, const Vec3 *max_a, const Vec3 *min_b, const Vec3 *max_b) {
  return max_a->x >= min_b->x && min_a->x <= max_b->x && max_a->y >= min_b->y && min_a->y <= max_b->y &&
         max_a->z >= min_b->z && min_a->z <= max_b->z;
}

// Replaces the box by a cube around the same centre. Its side is the largest coordinate of max
// less the smallest of min, across all axes: (0,0,10) to (2,4,12) gives half 6 and becomes
// (-5,-4,5) to (7,8,17).
int Collision::Maximise_Bounding_Box(Vec3 *min, Vec3 *max) {
  if (!min || !max) {
    D3DError_Log.Error_Printf("Collision::Maximise_Bounding_Box - v_min or v_max or both NULL");
    return 0;
  }
  const float largest = std::fmax(std::fmax(max->x, max->y), max->z);
  const float smallest = std::fmin(std::fmin(min->x, min->y), min->z);
  const float half = std::fabs(largest - smallest) / 2.0f;
  const Vec3 centre = {min->x + (max->x - min->x) / 2.0f, min->y + (max->y - min->y) / 2.0f,
                       min->z + (max->z - min->z) / 2.0f};
  *min = {centre.x - half, centre.y - half, centre.z - half};
  *max = {centre.x + half, centre.y + half, centre.z + half};
  return 1;
}
