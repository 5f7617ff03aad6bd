// An index of the bullets' paths over the play-field, rebuilt at the end of each bullets frame, for the
// modules that test every bullet against each of their things.
#include "player/bullets.h"

#include "shell/error_log.h"
#include "shell/sage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Cells of about a brick's size; a path that spans more cells than this is looked at by every query.
constexpr float kCell_Size = 4.0f;
// Past these counts the cells are stretched, not multiplied: 64 columns of 4 cover a width of 256,
// and a width of 400 gets 64 columns of 6.25.
constexpr int kMax_Columns = 64, kMax_Rows = 256, kMax_Cells = kMax_Columns * kMax_Rows;
// This also sizes the entries array: no slot is placed in more than 16 cells, so it cannot
// overflow.
constexpr int kMax_Cells_Per_Path = 16;

// Boxes twice the travel of one frame. The reach must match the one in Path_Meets_Box, or a query
// could leave out a bullet which that test would accept.
void Path_Box(const Bullet_Record &b, float frame_time, Vec3 &lo, Vec3 &hi) {
  const float reach = 2.0f * frame_time * b.speed;
  const Vec3 end = Vec3_Add(b.position, Vec3_Scale(b.direction, reach));
  lo = Vec3{std::min(b.position.x, end.x), std::min(b.position.y, end.y), std::min(b.position.z, end.z)};
  hi = Vec3{std::max(b.position.x, end.x), std::max(b.position.y, end.y), std::max(b.position.z, end.z)};
}

// Boxes that only touch count as overlapping.
bool Overlap(const Vec3 &a_lo, const Vec3 &a_hi, const Vec3 &b_lo, const Vec3 &b_hi) {
  return a_lo.x <= b_hi.x && a_hi.x >= b_lo.x && a_lo.y <= b_hi.y && a_hi.y >= b_lo.y && a_lo.z <= b_hi.z &&
         a_hi.z >= b_lo.z;
}

bool Inside(const Vec3 &p, const Vec3 &lo, const Vec3 &hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

} // namespace

// A grid over x and y that stores slot numbers, not pointers. Cell i holds entries[cell_start[i]]
// up to, but not including, entries[cell_start[i + 1]]. Bullets that do not suit the grid go to
// wide and those spawned after the build to late, and a query looks through both lists in full.
struct Bullets::Path_Index {
  bool valid;
  float frame_time;
  float x0, y0, cell_width, cell_height;
  int columns, rows;
  // Bullets from this ordinal on were spawned after the index was built.
  std::uint32_t first_late_ordinal;
  std::int32_t cell_start[kMax_Cells + 1];
  // Used twice in a build: first as the count of each cell, then as the place for its next entry.
  std::int32_t cell_fill[kMax_Cells];
  std::int32_t entries[BULLET_RESERVOIR_SIZE * kMax_Cells_Per_Path];
  std::int32_t wide[BULLET_RESERVOIR_SIZE];
  std::int32_t wide_count;
  std::int32_t late[BULLET_RESERVOIR_SIZE];
  std::int32_t late_count;
  // Per slot: the ordinal it held and its path box when indexed, and the query that last saw it.
  std::uint32_t ordinal[BULLET_RESERVOIR_SIZE];
  Vec3 lo[BULLET_RESERVOIR_SIZE], hi[BULLET_RESERVOIR_SIZE];
  std::uint32_t stamp[BULLET_RESERVOIR_SIZE];
  std::uint32_t stamp_now;
  Bullet_Record *found[BULLET_RESERVOIR_SIZE];

  // Positions outside the grid fall into its edge cells. The conversion to int needs a finite
  // value, which is why the build checks for that first.
  int Column(float x) const { return std::clamp(static_cast<int>((x - x0) / cell_width), 0, columns - 1); }
  int Row(float y) const { return std::clamp(static_cast<int>((y - y0) / cell_height), 0, rows - 1); }
};

// Builds the grid in two passes over the live list, once to count and once to place. It holds
// until the next call, with Note_Late_Spawn adding the bullets spawned in between.
int Bullets::Index_Live_Bullets(float frame_time) {
  if (!reservoir) return 1;
  if (!index_) return 1;
  Path_Index &x = *index_;
  x.valid = false;
  x.frame_time = frame_time;
  x.wide_count = x.late_count = 0;
  // Taken from the running counter, so it separates the bullets indexed here from those spawned
  // later, even in a reused slot.
  x.first_late_ordinal = next_ordinal_;
  // An empty list still gives a valid grid of one empty cell, so bullets spawned afterwards are
  // recorded as late ones.
  if (!head) {
    x.columns = x.rows = 1;
    x.x0 = x.y0 = 0.0f;
    x.cell_width = x.cell_height = kCell_Size;
    x.cell_start[0] = x.cell_start[1] = 0;
    x.valid = true;
    return 1;
  }
  // Only x and y shape the grid. Depth is checked in the query, against each path's own box.
  Vec3 all_lo{1e30f, 1e30f, 1e30f}, all_hi{-1e30f, -1e30f, -1e30f};
  for (const Bullet_Record *b = head; b; b = b->next) {
    const int s = static_cast<int>(b - reservoir);
    Path_Box(*b, frame_time, x.lo[s], x.hi[s]);
    x.ordinal[s] = b->ordinal;
    all_lo.x = std::min(all_lo.x, x.lo[s].x);
    all_lo.y = std::min(all_lo.y, x.lo[s].y);
    all_hi.x = std::max(all_hi.x, x.hi[s].x);
    all_hi.y = std::max(all_hi.y, x.hi[s].y);
  }
  // Paths that are not numbers go where every query looks.
  if (!std::isfinite(all_lo.x) || !std::isfinite(all_lo.y) || !std::isfinite(all_hi.x) || !std::isfinite(all_hi.y))
    all_lo = all_hi = Vec3{0.0f, 0.0f, 0.0f};
  // At least one cell wide and high, so a lone resting bullet does not lead to a division by zero.
  // A width of 10 gives 3 columns of about 3.33.
  const float width = std::max(all_hi.x - all_lo.x, kCell_Size), height = std::max(all_hi.y - all_lo.y, kCell_Size);
  x.columns = std::clamp(static_cast<int>(std::ceil(width / kCell_Size)), 1, kMax_Columns);
  x.rows = std::clamp(static_cast<int>(std::ceil(height / kCell_Size)), 1, kMax_Rows);
  x.x0 = all_lo.x;
  x.y0 = all_lo.y;
  x.cell_width = width / static_cast<float>(x.columns);
  x.cell_height = height / static_cast<float>(x.rows);
  const int cells = x.columns * x.rows;
  std::fill(x.cell_fill, x.cell_fill + cells, 0);
  // Gives the cells a path covers and says whether it belongs in the grid: 5 by 3 cells fit the
  // limit of 16, while 5 by 4 make the path wide. After a false result the four bounds must not be
  // used.
  auto spans = [&](int s, int &c0, int &c1, int &r0, int &r1) {
    const Vec3 &lo = x.lo[s], &hi = x.hi[s];
    if (!(std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y))) return false;
    c0 = x.Column(lo.x), c1 = x.Column(hi.x), r0 = x.Row(lo.y), r1 = x.Row(hi.y);
    return (c1 - c0 + 1) * (r1 - r0 + 1) <= kMax_Cells_Per_Path;
  };
  // Count, then place: each cell's bullets lie together, in list order.
  for (const Bullet_Record *b = head; b; b = b->next) {
    const int s = static_cast<int>(b - reservoir);
    int c0, c1, r0, r1;
    if (!spans(s, c0, c1, r0, r1)) {
      x.wide[x.wide_count++] = s;
      continue;
    }
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        ++x.cell_fill[r * x.columns + c];
  }
  // Running sums turn counts into places. Counts of 2, 0 and 3 give starts of 0, 2, 2 and 5, and
  // each cell_fill is set to its cell's start for the second pass.
  x.cell_start[0] = 0;
  for (int i = 0; i < cells; ++i) {
    x.cell_start[i + 1] = x.cell_start[i] + x.cell_fill[i];
    x.cell_fill[i] = x.cell_start[i];
  }
  for (const Bullet_Record *b = head; b; b = b->next) {
    const int s = static_cast<int>(b - reservoir);
    int c0, c1, r0, r1;
    // Wide paths were listed in the first pass and have no room counted for them, so both passes
    // must come to the same answer.
    if (!spans(s, c0, c1, r0, r1)) continue;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        x.entries[x.cell_fill[r * x.columns + c]++] = s;
  }
  x.valid = true;
  return 1;
}

// Fills out with bullets whose path box meets the given box and returns how many. These are
// candidates only, and without a valid index the box is not looked at, so the caller still has to
// test each bullet.
int Bullets::Gather_Bullets_Near_Box(const Vec3 &box_min, const Vec3 &box_max, Bullet_Record **out, int capacity) {
  if (!reservoir || !out || capacity <= 0) return 0;
  int n = 0;
  if (!index_ || !index_->valid) {
    // No index: every live bullet.
    for (Bullet_Record *b = head; b && n < capacity; b = b->next)
      out[n++] = b;
    return n;
  }
  Path_Index &x = *index_;
  // Each query has its own number, so seen marks need no clearing. When the counter wraps to zero,
  // the old marks are wiped so that none can match a new number.
  if (++x.stamp_now == 0) {
    std::fill(std::begin(x.stamp), std::end(x.stamp), 0u);
    x.stamp_now = 1;
  }
  int found = 0;
  // A slot counts once per query, and only for the record it held when indexed.
  auto consider = [&](int s) {
    Bullet_Record &b = reservoir[s];
    // A slot freed and taken again holds another ordinal, so the newcomer is not judged by the old
    // bullet's box.
    if (!b.in_use || b.ordinal != x.ordinal[s] || x.stamp[s] == x.stamp_now) return;
    x.stamp[s] = x.stamp_now;
    if (Overlap(x.lo[s], x.hi[s], box_min, box_max)) x.found[found++] = &b;
  };
  if (box_max.x >= x.x0 && box_max.y >= x.y0 && box_min.x <= x.x0 + x.cell_width * static_cast<float>(x.columns) &&
      box_min.y <= x.y0 + x.cell_height * static_cast<float>(x.rows)) {
    const int c0 = x.Column(box_min.x), c1 = x.Column(box_max.x), r0 = x.Row(box_min.y), r1 = x.Row(box_max.y);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const int cell = r * x.columns + c;
        for (int e = x.cell_start[cell]; e < x.cell_start[cell + 1]; ++e)
          consider(x.entries[e]);
      }
  }
  for (int i = 0; i < x.wide_count; ++i)
    consider(x.wide[i]);
  // Spawned since the index: by their paths now.
  for (int i = 0; i < x.late_count; ++i) {
    const int s = x.late[i];
    Bullet_Record &b = reservoir[s];
    // A slot is listed twice if its late bullet went and another took its place; the stamp lets it
    // in once. With one entry per slot at most, found cannot overflow.
    if (!b.in_use || b.ordinal < x.first_late_ordinal || x.stamp[s] == x.stamp_now) continue;
    x.stamp[s] = x.stamp_now;
    Vec3 lo, hi;
    Path_Box(b, x.frame_time, lo, hi);
    if (Overlap(lo, hi, box_min, box_max)) x.found[found++] = &b;
  }
  // Cells, wide and late lists yield a mixed order, and sorting by ordinal restores the order of
  // spawning. When capacity is short, the oldest bullets are kept.
  std::sort(x.found, x.found + found,
            [](const Bullet_Record *a, const Bullet_Record *b) { return a->ordinal < b->ordinal; });
  n = std::min(found, capacity);
  std::copy(x.found, x.found + n, out);
  return n;
}

// The box must lie ahead of the start, and the end must be inside it or past it. With a box from y
// 2 to 3 and a bullet at 0 heading up, a reach of 5 leaves the box behind and meets it, while a
// reach of 1 still has it ahead and does not.
bool Bullets::Path_Meets_Box(const Bullet_Record &b, const Vec3 &box_min, const Vec3 &box_max, float frame_time) {
  if (!Box_Bound_Probe(box_min, box_max, b.position, b.direction)) return false;
  const Vec3 end = Vec3_Add(b.position, Vec3_Scale(b.direction, 2.0f * frame_time * b.speed));
  return Inside(end, box_min, box_max) || !Box_Bound_Probe(box_min, box_max, end, b.direction);
}

// Records the slot of a bullet spawned since the index was built. The bullet must lie in the
// reservoir, as its slot is the distance from the start of it.
void Bullets::Note_Late_Spawn(const Bullet_Record &b) {
  if (!index_ || !index_->valid) return;
  Path_Index &x = *index_;
  // More spawns than slots since the index (bullets that came and went): every query walks the list instead.
  if (x.late_count == BULLET_RESERVOIR_SIZE) {
    x.valid = false;
    return;
  }
  x.late[x.late_count++] = static_cast<std::int32_t>(&b - reservoir);
}

// A second call keeps the block already there. Zeroing leaves valid false, so queries walk the
// list until the first build, and sets all stamps below the first query number.
int Bullets::Allocate_Index() {
  if (index_) return 1;
  index_ = static_cast<Path_Index *>(R3AVuzi.Malloc(static_cast<int>(sizeof(Path_Index))));
  if (!index_) return 0;
  std::memset(static_cast<void *>(index_), 0, sizeof(Path_Index));
  return 1;
}

// Clearing the pointer makes a second call harmless and sends later queries back to walking the
// list.
void Bullets::Free_Index() {
  if (index_) R3AVuzi.Free(index_, static_cast<std::uint32_t>(sizeof(Path_Index)));
  index_ = nullptr;
}
