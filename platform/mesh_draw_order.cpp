#include "platform/mesh_draw_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

// The face order is the linear-speed greedy method published by Tom Forsyth ("Linear-Speed Vertex Cache
// Optimisation", 2006): every vertex scores by its place in a simulated cache and by how many of its faces
// are still to be drawn, every face by the sum of its corners, and the best face next to the cache is drawn
// next. It suits any cache size from about 12 up, so no device's size needs to be known.
namespace {

constexpr int kCache_Size = 32; // the cache the scores model
constexpr float kCache_Decay_Power = 1.5f;
constexpr float kLast_Face_Score = 0.75f;
constexpr float kValence_Boost_Scale = 2.0f;
constexpr float kValence_Boost_Power = 0.5f;
constexpr int kValence_Table = 64;
// Faces looked at, from the first not yet drawn, when nothing next to the cache is left.
constexpr std::uint32_t kFallback_Search = 4096;
// The most faces one vertex may have for its run to be reordered.
constexpr std::uint32_t kMax_Valence = 1024;

// Two faces closer to one plane than this share it: the angle between them under about 0.8 degrees and
// every corner within a thousandth of the model's size of the other's plane. Generous on purpose: a pair
// held in file order costs a little cache, a pair let loose may change which of them shows.
constexpr double kSame_Plane_Cosine = 0.9999;
constexpr double kSame_Plane_Distance = 1.0e-3;
// Faces that only touch along an edge or at a corner do not overlap.
constexpr double kTouch = 1.0e-6;

struct Score_Table {
  float cache[kCache_Size];
  float valence[kValence_Table];
  Score_Table() {
    for (int i = 0; i < kCache_Size; ++i) {
      // The last face's three corners score alike: the order they went in is not worth guessing.
      cache[i] = i < 3 ? kLast_Face_Score
                       : std::pow(1.0f - static_cast<float>(i - 3) / static_cast<float>(kCache_Size - 3),
                                  kCache_Decay_Power);
    }
    valence[0] = 0.0f;
    for (int i = 1; i < kValence_Table; ++i)
      valence[i] = kValence_Boost_Scale * std::pow(static_cast<float>(i), -kValence_Boost_Power);
  }
};

float Vertex_Score(int cache_position, std::uint32_t faces_left) {
  static const Score_Table table;
  if (faces_left == 0) return -1.0f;
  float score = cache_position >= 0 ? table.cache[cache_position] : 0.0f;
  return score + (faces_left < kValence_Table ? table.valence[faces_left]
                                              : kValence_Boost_Scale * std::pow(static_cast<float>(faces_left),
                                                                                -kValence_Boost_Power));
}

struct Vec3d {
  double x, y, z;
};
Vec3d Sub(const Vec3d &a, const Vec3d &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Vec3d &a, const Vec3d &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3d Cross(const Vec3d &a, const Vec3d &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3d Position(const Mesh_Data &m, std::uint32_t vertex) {
  float p[3];
  std::memcpy(p, &m.vertices[static_cast<std::size_t>(vertex) * m.stride], sizeof p);
  return {p[0], p[1], p[2]};
}

// Whether two triangles in one plane (dropping the axis `drop`) share some area: separating axes along
// every edge's perpendicular; touching within `touch` counts as apart.
bool Overlap_In_Plane(const Vec3d a3[3], const Vec3d b3[3], int drop, double touch) {
  auto flat = [drop](const Vec3d &p) {
    return drop == 0 ? std::array<double, 2>{p.y, p.z}
           : drop == 1 ? std::array<double, 2>{p.z, p.x}
                       : std::array<double, 2>{p.x, p.y};
  };
  std::array<double, 2> a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = flat(a3[k]);
    b[k] = flat(b3[k]);
  }
  for (int side = 0; side < 2; ++side) {
    const std::array<double, 2> *t = side ? b : a;
    for (int k = 0; k < 3; ++k) {
      double ax = -(t[(k + 1) % 3][1] - t[k][1]), ay = t[(k + 1) % 3][0] - t[k][0];
      const double len = std::sqrt(ax * ax + ay * ay);
      if (len == 0.0) continue;
      ax /= len;
      ay /= len;
      double lo_a = 1e300, hi_a = -1e300, lo_b = 1e300, hi_b = -1e300;
      for (int i = 0; i < 3; ++i) {
        const double pa = a[i][0] * ax + a[i][1] * ay, pb = b[i][0] * ax + b[i][1] * ay;
        lo_a = std::min(lo_a, pa);
        hi_a = std::max(hi_a, pa);
        lo_b = std::min(lo_b, pb);
        hi_b = std::max(hi_b, pb);
      }
      if (hi_a <= lo_b + touch || hi_b <= lo_a + touch) return false;
    }
  }
  return true;
}

// Whether the segment a-b meets the triangle t (unit normal n, `offset` from the origin along it), counting
// a touch within `eps` as a meeting.
bool Segment_Meets(const Vec3d &a, const Vec3d &b, const Vec3d t[3], const Vec3d &n, double offset, double eps) {
  const double da = Dot(n, a) - offset, db = Dot(n, b) - offset;
  if ((da > eps && db > eps) || (da < -eps && db < -eps)) return false;
  auto inside = [&](const Vec3d &p) {
    for (int k = 0; k < 3; ++k) {
      const Vec3d e = Sub(t[(k + 1) % 3], t[k]);
      if (Dot(Cross(e, Sub(p, t[k])), n) < -eps * std::sqrt(Dot(e, e))) return false;
    }
    return true;
  };
  if (std::fabs(da - db) <= eps) // along the plane
    return inside(a) || inside(b) || inside({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
  const double at = std::clamp(da / (da - db), 0.0, 1.0);
  return inside({a.x + (b.x - a.x) * at, a.y + (b.y - a.y) * at, a.z + (b.z - a.z) * at});
}

std::uint32_t Find(std::vector<std::uint32_t> &parent, std::uint32_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// The run's faces (numbered 0..count-1 from `first`) that must keep their file order among themselves,
// as chains: next[f] is the face that waits for f, waiting[f] is set while f has one to wait for. False
// when the faces are too crowded to be searched in the time a model may take (a crafted file): the run
// then keeps its file order whole.
bool Same_Plane_Chains(const Mesh_Data &m, std::uint32_t first, std::uint32_t count, double size,
                       std::vector<std::int32_t> &next, std::vector<std::uint8_t> &waiting, std::uint32_t &pinned) {
  pinned = 0;
  next.assign(count, -1);
  waiting.assign(count, 0);
  struct Plane {
    Vec3d normal;
    double offset; // along the normal, from the origin
    Vec3d lo, hi;  // the face's box, grown by the distance that still counts as in the plane
    std::uint32_t face;
  };
  std::vector<Plane> planes;
  planes.reserve(count);
  std::vector<std::array<Vec3d, 3>> corners(count);
  const double min_area2 = 1e-24 * size * size * size * size;
  const double distance = kSame_Plane_Distance * size, touch = kTouch * size;
  for (std::uint32_t f = 0; f < count; ++f) {
    for (int k = 0; k < 3; ++k) corners[f][k] = Position(m, m.indices[(first + f) * 3u + static_cast<unsigned>(k)]);
    Vec3d n = Cross(Sub(corners[f][1], corners[f][0]), Sub(corners[f][2], corners[f][0]));
    const double area2 = Dot(n, n);
    if (!(area2 > min_area2)) continue; // no area: covers no pixel
    const double len = std::sqrt(area2);
    n = {n.x / len, n.y / len, n.z / len};
    Plane p{n, Dot(n, corners[f][0]), corners[f][0], corners[f][0], f};
    for (const Vec3d &c : corners[f]) {
      p.lo = {std::min(p.lo.x, c.x), std::min(p.lo.y, c.y), std::min(p.lo.z, c.z)};
      p.hi = {std::max(p.hi.x, c.x), std::max(p.hi.y, c.y), std::max(p.hi.z, c.z)};
    }
    p.lo = {p.lo.x - distance, p.lo.y - distance, p.lo.z - distance};
    p.hi = {p.hi.x + distance, p.hi.y + distance, p.hi.z + distance};
    planes.push_back(p);
  }
  // Faces that overlap have overlapping boxes: sorted along the run's longest side, each face meets only
  // those whose box starts before its own ends there.
  Vec3d run_lo{1e300, 1e300, 1e300}, run_hi{-1e300, -1e300, -1e300};
  for (const Plane &p : planes) {
    run_lo = {std::min(run_lo.x, p.lo.x), std::min(run_lo.y, p.lo.y), std::min(run_lo.z, p.lo.z)};
    run_hi = {std::max(run_hi.x, p.hi.x), std::max(run_hi.y, p.hi.y), std::max(run_hi.z, p.hi.z)};
  }
  const double along_x = run_hi.x - run_lo.x, along_y = run_hi.y - run_lo.y, along_z = run_hi.z - run_lo.z;
  const int axis = along_x >= along_y && along_x >= along_z ? 0 : along_y >= along_z ? 1 : 2;
  auto start = [axis](const Plane &p) { return axis == 0 ? p.lo.x : axis == 1 ? p.lo.y : p.lo.z; };
  auto end = [axis](const Plane &p) { return axis == 0 ? p.hi.x : axis == 1 ? p.hi.y : p.hi.z; };
  std::sort(planes.begin(), planes.end(), [&start](const Plane &a, const Plane &b) {
    return start(a) != start(b) ? start(a) < start(b) : a.face < b.face;
  });
  std::vector<std::uint32_t> parent(count);
  std::iota(parent.begin(), parent.end(), 0u);
  bool any = false;
  // The game's models meet about 70 boxes per face on average.
  std::uint64_t budget = 200u * std::uint64_t{count} + 100000u;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const Plane &p = planes[i];
    const Vec3d &n = p.normal;
    const int drop = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z) ? 0
                     : std::fabs(n.y) >= std::fabs(n.z)                                  ? 1
                                                                                         : 2;
    for (std::size_t j = i + 1; j < planes.size() && start(planes[j]) <= end(p); ++j) {
      if (--budget == 0) return false;
      const Plane &q = planes[j];
      if (q.lo.x > p.hi.x || q.hi.x < p.lo.x || q.lo.y > p.hi.y || q.hi.y < p.lo.y || q.lo.z > p.hi.z ||
          q.hi.z < p.lo.z)
        continue;
      const Vec3d *a = corners[p.face].data(), *b = corners[q.face].data();
      if (std::fabs(Dot(n, q.normal)) >= kSame_Plane_Cosine) {
        // In one plane, facing either way.
        bool on_plane = true;
        for (int k = 0; k < 3 && on_plane; ++k) on_plane = std::fabs(Dot(n, b[k]) - p.offset) <= distance;
        if (!on_plane || !Overlap_In_Plane(a, b, drop, touch)) continue;
      } else {
        // Faces that cut through or touch each other are at one depth along the line where they meet.
        // Wholly on one side of the other's plane, they cannot.
        auto one_side = [touch](const Vec3d &normal, double offset, const Vec3d *t) {
          const double d0 = Dot(normal, t[0]) - offset, d1 = Dot(normal, t[1]) - offset,
                       d2 = Dot(normal, t[2]) - offset;
          return (d0 > touch && d1 > touch && d2 > touch) || (d0 < -touch && d1 < -touch && d2 < -touch);
        };
        if (one_side(n, p.offset, b) || one_side(q.normal, q.offset, a)) continue;
        // Neighbours in the surface meet at their shared corners only.
        bool neighbours = false;
        for (int k = 0; k < 9 && !neighbours; ++k)
          neighbours = a[k / 3].x == b[k % 3].x && a[k / 3].y == b[k % 3].y && a[k / 3].z == b[k % 3].z;
        if (neighbours) continue;
        bool meet = false;
        for (int k = 0; k < 3 && !meet; ++k)
          meet = Segment_Meets(a[k], a[(k + 1) % 3], b, q.normal, q.offset, touch) ||
                 Segment_Meets(b[k], b[(k + 1) % 3], a, n, p.offset, touch);
        if (!meet) continue;
      }
      parent[Find(parent, p.face)] = Find(parent, q.face);
      any = true;
    }
  }
  if (!any) return true;
  std::vector<std::int32_t> last(count, -1), size_of(count, 0);
  for (std::uint32_t f = 0; f < count; ++f) ++size_of[Find(parent, f)];
  for (std::uint32_t f = 0; f < count; ++f) {
    const std::uint32_t root = Find(parent, f);
    if (size_of[root] < 2) continue;
    ++pinned;
    if (last[root] >= 0) {
      next[static_cast<std::uint32_t>(last[root])] = static_cast<std::int32_t>(f);
      waiting[f] = 1;
    }
    last[root] = static_cast<std::int32_t>(f);
  }
  return true;
}

// The run's faces in the cache's order, as face numbers 0..count-1 from `first`. `local` maps the model's
// vertices to the run's (all -1 on entry and on return).
std::vector<std::uint32_t> Cache_Order(const Mesh_Data &m, std::uint32_t first, std::uint32_t count,
                                       const std::vector<std::int32_t> &next, std::vector<std::uint8_t> waiting,
                                       std::vector<std::int32_t> &local) {
  std::vector<std::uint32_t> corner(count * 3u);
  std::vector<std::uint32_t> model_vertex;
  for (std::uint32_t i = 0; i < count * 3u; ++i) {
    const std::uint16_t v = m.indices[first * 3u + i];
    if (local[v] < 0) {
      local[v] = static_cast<std::int32_t>(model_vertex.size());
      model_vertex.push_back(v);
    }
    corner[i] = static_cast<std::uint32_t>(local[v]);
  }
  for (std::uint32_t v : model_vertex) local[v] = -1;
  const std::uint32_t vertex_count = static_cast<std::uint32_t>(model_vertex.size());

  // Each vertex's faces still to draw come first in its span of `faces_at`.
  std::vector<std::uint32_t> span(vertex_count + 1, 0), left(vertex_count, 0), faces_at(count * 3u);
  for (std::uint32_t c : corner) ++span[c + 1];
  for (std::uint32_t v = 0; v < vertex_count; ++v) span[v + 1] += span[v];
  for (std::uint32_t i = 0; i < count * 3u; ++i) faces_at[span[corner[i]] + left[corner[i]]++] = i / 3;
  // Every face drawn rescores the faces around the cache's vertices: a vertex shared by thousands of faces
  // (a crafted file) would make that as long as the model. Such a run keeps its file order.
  for (std::uint32_t v = 0; v < vertex_count; ++v)
    if (left[v] > kMax_Valence) {
      std::vector<std::uint32_t> as_is(count);
      std::iota(as_is.begin(), as_is.end(), 0u);
      return as_is;
    }

  std::vector<int> cache_position(vertex_count, -1);
  std::vector<float> vertex_score(vertex_count), face_score(count);
  for (std::uint32_t v = 0; v < vertex_count; ++v) vertex_score[v] = Vertex_Score(-1, left[v]);
  auto rescore = [&](std::uint32_t f) {
    face_score[f] = vertex_score[corner[f * 3]] + vertex_score[corner[f * 3 + 1]] + vertex_score[corner[f * 3 + 2]];
  };
  std::int64_t best = -1;
  float best_score = -1e30f;
  for (std::uint32_t f = 0; f < count; ++f) {
    rescore(f);
    if (!waiting[f] && face_score[f] > best_score) {
      best_score = face_score[f];
      best = f;
    }
  }

  std::vector<std::uint8_t> drawn(count, 0);
  std::vector<std::uint32_t> order;
  order.reserve(count);
  std::array<std::uint32_t, kCache_Size + 3> cache{}, cache_next{};
  int cache_length = 0;
  std::uint32_t cursor = 0;
  while (order.size() < count) {
    if (best < 0) {
      // Nothing left next to the cache: the best face anywhere, which is one at the edge of what has
      // been drawn or at a corner of the model (a face in the middle would start an island). The first
      // face not yet drawn never waits, since the faces it would wait for come before it.
      while (drawn[cursor]) ++cursor;
      best = cursor;
      best_score = face_score[cursor];
      // A model of many loose faces would make this search as long as the model for every face.
      const std::uint32_t search_end = count - cursor > kFallback_Search ? cursor + kFallback_Search : count;
      for (std::uint32_t g = cursor + 1; g < search_end; ++g)
        if (!drawn[g] && !waiting[g] && face_score[g] > best_score) {
          best_score = face_score[g];
          best = g;
        }
    }
    const std::uint32_t f = static_cast<std::uint32_t>(best);
    drawn[f] = 1;
    order.push_back(f);
    if (next[f] >= 0) waiting[static_cast<std::uint32_t>(next[f])] = 0;

    int length = 0;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = corner[f * 3 + static_cast<unsigned>(k)];
      // Off the vertex's list of faces to draw (once per corner, so a face that uses a vertex twice
      // comes off twice).
      for (std::uint32_t i = span[v]; i < span[v] + left[v]; ++i)
        if (faces_at[i] == f) {
          std::swap(faces_at[i], faces_at[span[v] + left[v] - 1]);
          --left[v];
          break;
        }
      if (std::find(cache_next.begin(), cache_next.begin() + length, v) == cache_next.begin() + length)
        cache_next[static_cast<std::size_t>(length++)] = v;
    }
    for (int i = 0; i < cache_length; ++i) {
      const std::uint32_t v = cache[static_cast<std::size_t>(i)];
      if (std::find(cache_next.begin(), cache_next.begin() + length, v) == cache_next.begin() + length)
        cache_next[static_cast<std::size_t>(length++)] = v;
    }
    for (int i = 0; i < length; ++i) {
      const std::uint32_t v = cache_next[static_cast<std::size_t>(i)];
      cache_position[v] = i < kCache_Size ? i : -1;
      vertex_score[v] = Vertex_Score(cache_position[v], left[v]);
    }
    for (int i = 0; i < length; ++i) {
      const std::uint32_t v = cache_next[static_cast<std::size_t>(i)];
      for (std::uint32_t k = span[v]; k < span[v] + left[v]; ++k) rescore(faces_at[k]);
    }
    best = -1;
    best_score = -1e30f;
    cache_length = std::min(length, kCache_Size);
    for (int i = 0; i < cache_length; ++i) {
      const std::uint32_t v = cache_next[static_cast<std::size_t>(i)];
      cache[static_cast<std::size_t>(i)] = v;
      for (std::uint32_t k = span[v]; k < span[v] + left[v]; ++k) {
        const std::uint32_t g = faces_at[k];
        if (!waiting[g] && (face_score[g] > best_score || (face_score[g] == best_score && g < best))) {
          best_score = face_score[g];
          best = g;
        }
      }
    }
  }
  return order;
}

} // namespace

Mesh_Draw_Order_Report Mesh_Order_For_Vertex_Cache(Mesh_Data &mesh) {
  Mesh_Draw_Order_Report report;
  mesh.draw_vertices.clear();
  mesh.draw_indices.clear();
  const std::uint32_t faces = mesh.Face_Count();
  if (faces == 0 || mesh.vertex_count == 0 || mesh.vertex_count > 65536u || mesh.stride < 12 ||
      mesh.indices.size() != std::size_t{faces} * 3u ||
      mesh.vertices.size() < std::size_t{mesh.vertex_count} * mesh.stride)
    return report;
  for (std::uint16_t i : mesh.indices)
    if (i >= mesh.vertex_count) return report;
  // Subsets must be separate runs of faces inside the model; faces outside every run keep their place.
  std::vector<const Mesh_Subset *> runs;
  for (const Mesh_Subset &s : mesh.subsets)
    if (s.face_count) runs.push_back(&s);
  std::sort(runs.begin(), runs.end(), [](const Mesh_Subset *a, const Mesh_Subset *b) {
    return a->face_start < b->face_start;
  });
  std::uint64_t end = 0;
  for (const Mesh_Subset *s : runs) {
    if (s->face_start < end || std::uint64_t{s->face_start} + s->face_count > faces) return report;
    end = std::uint64_t{s->face_start} + s->face_count;
  }

  Vec3d lo = Position(mesh, 0), hi = lo;
  for (std::uint32_t v = 1; v < mesh.vertex_count; ++v) {
    const Vec3d p = Position(mesh, v);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  if (!std::isfinite(size)) return report;
  if (size <= 0.0) size = 1.0;

  std::vector<std::uint32_t> face_order(faces);
  std::iota(face_order.begin(), face_order.end(), 0u);
  std::vector<std::int32_t> local(mesh.vertex_count, -1), next;
  std::vector<std::uint8_t> waiting;
  for (const Mesh_Subset *s : runs) {
    std::uint32_t pinned = 0;
    if (!Same_Plane_Chains(mesh, s->face_start, s->face_count, size, next, waiting, pinned)) {
      report.pinned_faces += s->face_count;
      continue;
    }
    report.pinned_faces += pinned;
    const std::vector<std::uint32_t> order = Cache_Order(mesh, s->face_start, s->face_count, next, waiting, local);
    for (std::uint32_t i = 0; i < s->face_count; ++i) face_order[s->face_start + i] = s->face_start + order[i];
  }

  // Vertices numbered in the order the cache's faces first use them.
  std::vector<std::int32_t> renumber(mesh.vertex_count, -1);
  mesh.draw_vertices.reserve(mesh.vertex_count);
  for (std::uint32_t f : face_order)
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t v = mesh.indices[f * 3u + static_cast<unsigned>(k)];
      if (renumber[v] < 0) {
        renumber[v] = static_cast<std::int32_t>(mesh.draw_vertices.size());
        mesh.draw_vertices.push_back(v);
      }
    }
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v)
    if (renumber[v] < 0) {
      renumber[v] = static_cast<std::int32_t>(mesh.draw_vertices.size());
      mesh.draw_vertices.push_back(static_cast<std::uint16_t>(v));
    }
  mesh.draw_indices.reserve(mesh.indices.size() * 2);
  for (std::uint32_t f : face_order)
    for (int k = 0; k < 3; ++k)
      mesh.draw_indices.push_back(static_cast<std::uint16_t>(renumber[mesh.indices[f * 3u + static_cast<unsigned>(k)]]));
  for (std::uint16_t i : mesh.indices) mesh.draw_indices.push_back(static_cast<std::uint16_t>(renumber[i]));

  for (Mesh_Subset &s : mesh.subsets) {
    s.drawn_vertex_start = s.drawn_vertex_count = 0;
    if (!s.face_count) continue;
    std::uint32_t first = 0xFFFFFFFFu, last = 0;
    for (std::uint32_t k = s.face_start * 3u; k < (s.face_start + s.face_count) * 3u; ++k) {
      first = std::min<std::uint32_t>(first, mesh.draw_indices[k]);
      last = std::max<std::uint32_t>(last, mesh.draw_indices[k]);
    }
    s.drawn_vertex_start = first;
    s.drawn_vertex_count = last - first + 1;
  }
  report.ordered = true;
  return report;
}

double Mesh_Cache_Miss_Ratio(const std::uint16_t *indices, std::size_t count, std::uint32_t cache_size,
                             Vertex_Cache_Kind kind) {
  if (!indices || count < 3 || cache_size == 0) return 0.0;
  std::vector<std::uint16_t> cache; // front: the newest entry
  cache.reserve(cache_size + 1);
  std::size_t misses = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto at = std::find(cache.begin(), cache.end(), indices[i]);
    if (at != cache.end()) {
      if (kind == VERTEX_CACHE_LRU) std::rotate(cache.begin(), at, at + 1);
      continue;
    }
    ++misses;
    cache.insert(cache.begin(), indices[i]);
    if (cache.size() > cache_size) cache.pop_back();
  }
  return static_cast<double>(misses) / static_cast<double>(count / 3);
}
