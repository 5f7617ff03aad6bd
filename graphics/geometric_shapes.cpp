// The points are worked out here at compile time, so the table lands in the program's read-only data
// exactly as a hand-typed one would, and the figures stay readable as the few numbers that shape them.
#include "graphics/geometric_shapes.h"

#include <array>
#include <cstddef>

namespace {

constexpr double kPi_Double = 3.14159265358979323846;
// The turn between successive points of a golden-angle spiral, which spreads any count evenly.
constexpr double kGolden_Angle = 2.39996322972865332;

struct P {
  double x, y, z;
};

constexpr double Wrap(double a) {
  while (a > kPi_Double)
    a -= 2.0 * kPi_Double;
  while (a < -kPi_Double)
    a += 2.0 * kPi_Double;
  return a;
}

constexpr double Sin(double a) {
  a = Wrap(a);
  double term = a, sum = a;
  for (int n = 1; n < 14; ++n) {
    term *= -a * a / ((2.0 * n) * (2.0 * n + 1.0));
    sum += term;
  }
  return sum;
}

constexpr double Cos(double a) { return Sin(a + 0.5 * kPi_Double); }

constexpr double Sqrt(double v) {
  if (v <= 0.0) return 0.0;
  double r = v > 1.0 ? v : 1.0;
  for (int i = 0; i < 60; ++i)
    r = 0.5 * (r + v / r);
  return r;
}

constexpr P Scaled_To(P p, double radius) {
  const double length = Sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return {p.x * radius / length, p.y * radius / length, p.z * radius / length};
}

template <std::size_t N> struct Points {
  std::array<float, 3 * N> f{};
  std::size_t used = 0;
  constexpr void Add(P p) {
    f[3 * used] = static_cast<float>(p.x);
    f[3 * used + 1] = static_cast<float>(p.y);
    f[3 * used + 2] = static_cast<float>(p.z);
    ++used;
  }
  constexpr bool Has(P p) const {
    for (std::size_t i = 0; i < used; ++i) {
      const double dx = f[3 * i] - p.x, dy = f[3 * i + 1] - p.y, dz = f[3 * i + 2] - p.z;
      if (dx * dx + dy * dy + dz * dz < 1e-6) return true;
    }
    return false;
  }
};

// An icosahedron standing on a vertex: the poles on the y axis and two rings of five between them, the
// lower ring turned half a step. Vertex 0 is the top.
constexpr std::array<P, 12> Icosahedron() {
  std::array<P, 12> v{};
  const double ring_y = 1.0 / Sqrt(5.0), ring_r = 2.0 / Sqrt(5.0);
  v[0] = {0.0, 1.0, 0.0};
  v[11] = {0.0, -1.0, 0.0};
  for (int k = 0; k < 5; ++k) {
    const double upper = 2.0 * kPi_Double * k / 5.0, lower = upper + kPi_Double / 5.0;
    v[1 + k] = {ring_r * Sin(upper), ring_y, ring_r * Cos(upper)};
    v[6 + k] = {ring_r * Sin(lower), -ring_y, ring_r * Cos(lower)};
  }
  return v;
}

// The twenty faces as vertex numbers, five round the top, ten round the middle, five round the bottom.
constexpr std::array<std::array<int, 3>, 20> Icosahedron_Faces() {
  std::array<std::array<int, 3>, 20> f{};
  for (int k = 0; k < 5; ++k) {
    const int u0 = 1 + k, u1 = 1 + (k + 1) % 5, l0 = 6 + k, l1 = 6 + (k + 1) % 5;
    f[k] = {0, u0, u1};
    f[5 + 2 * k] = {u0, l0, u1};
    f[6 + 2 * k] = {u1, l0, l1};
    f[15 + k] = {11, l1, l0};
  }
  return f;
}

// Every face divided into 4 x 4 small triangles and the grid pushed out onto the sphere: 162 distinct
// points, the top first.
constexpr Points<162> Icosphere() {
  Points<162> s;
  const auto v = Icosahedron();
  for (const auto &face : Icosahedron_Faces()) {
    const P a = v[face[0]], b = v[face[1]], c = v[face[2]];
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; i + j <= 4; ++j) {
        const double wb = i / 4.0, wc = j / 4.0, wa = 1.0 - wb - wc;
        const P p = Scaled_To(
            {wa * a.x + wb * b.x + wc * c.x, wa * a.y + wb * b.y + wc * c.y, wa * a.z + wb * b.z + wc * c.z}, 5.0);
        if (!s.Has(p)) s.Add(p);
      }
  }
  return s;
}

// A spiky ball: the twelve corners of an icosahedron reach out to 3.46, the thirty edge middles sit in
// at 1.82.
constexpr Points<42> Star() {
  Points<42> s;
  const auto v = Icosahedron();
  for (const P &p : v)
    s.Add(Scaled_To(p, 3.46));
  for (int i = 0; i < 12; ++i)
    for (int j = i + 1; j < 12; ++j) {
      const double dx = v[i].x - v[j].x, dy = v[i].y - v[j].y, dz = v[i].z - v[j].z;
      // Neighbouring corners of a unit icosahedron are about 1.05 apart; the next nearest, 1.70.
      if (dx * dx + dy * dy + dz * dz < 1.2 * 1.2)
        s.Add(Scaled_To({v[i].x + v[j].x, v[i].y + v[j].y, v[i].z + v[j].z}, 1.82));
    }
  return s;
}

// A dome over the xz plane, points spread evenly by a golden-angle spiral from the rim (y 0, radius
// `rim`) to the crown (y `height`).
template <std::size_t N> constexpr Points<N> Dome(double rim, double height) {
  Points<N> s;
  for (std::size_t i = 0; i < N; ++i) {
    const double h = static_cast<double>(i) / (N - 1), r = rim * Sqrt(1.0 - h * h), a = kGolden_Angle * i;
    s.Add({r * Cos(a), height * h, r * Sin(a)});
  }
  return s;
}

// A ring about the y axis, 25 stations round and 8 round the tube; the tube is flattened a little so
// it stays within 1.9 of the middle plane.
constexpr Points<200> Torus() {
  Points<200> s;
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 8; ++j) {
      const double u = 2.0 * kPi_Double * i / 25.0, w = 2.0 * kPi_Double * j / 8.0, r = 5.0 + 2.0 * Cos(w);
      s.Add({r * Cos(u), 1.9 * Sin(w), r * Sin(u)});
    }
  return s;
}

// Both poles, then eight circles of latitude of fourteen points each.
constexpr Points<114> Globe() {
  Points<114> s;
  s.Add({0.0, 5.0, 0.0});
  s.Add({0.0, -5.0, 0.0});
  for (int ring = 1; ring <= 8; ++ring) {
    const double polar = kPi_Double * ring / 9.0;
    for (int k = 0; k < 14; ++k) {
      const double a = 2.0 * kPi_Double * k / 14.0;
      s.Add({5.0 * Sin(polar) * Cos(a), 5.0 * Cos(polar), 5.0 * Sin(polar) * Sin(a)});
    }
  }
  return s;
}

// A spire: a spiral climbing from a base 2.5 across to the point at y 5.
constexpr Points<198> Spire() {
  Points<198> s;
  for (std::size_t i = 0; i < 198; ++i) {
    const double h = i / 197.0, r = 2.5 * (1.0 - h), a = kGolden_Angle * i;
    s.Add({r * Cos(a), 5.0 * h, r * Sin(a)});
  }
  return s;
}

// A lumpy, lopsided blob: directions spread over the sphere, each pushed out to a radius between 0.9
// and 12.4 by a mix of waves, so the burst it shapes has arms and hollows.
constexpr Points<300> Blob() {
  Points<300> s;
  for (std::size_t i = 0; i < 300; ++i) {
    const double y = 1.0 - 2.0 * (i + 0.5) / 300.0, ring = Sqrt(1.0 - y * y), a = kGolden_Angle * i;
    const double wave = Sin(3.0 * a) * Cos(2.0 * kPi_Double * y) + 0.5 * Sin(5.0 * y + a);
    const double r = 0.9 + 11.5 * (wave + 1.5) / 3.0;
    s.Add({r * ring * Cos(a), r * y, r * ring * Sin(a)});
  }
  return s;
}

// The top point, then twelve circles of 23 points working down; the last circle stops short of the
// bottom pole so that no point repeats.
constexpr Points<277> Rings_From_Top() {
  Points<277> s;
  s.Add({0.0, 5.0, 0.0});
  for (int ring = 1; ring <= 12; ++ring) {
    const double polar = kPi_Double * ring / 13.0;
    for (int k = 0; k < 23; ++k) {
      const double a = 2.0 * kPi_Double * k / 23.0;
      s.Add({5.0 * Sin(polar) * Cos(a), 5.0 * Cos(polar), 5.0 * Sin(polar) * Sin(a)});
    }
  }
  return s;
}

constexpr auto kShape_0 = Icosphere();
constexpr auto kShape_1 = Dome<230>(6.02, 5.0);
constexpr auto kShape_2 = Star();
constexpr auto kShape_3 = Dome<128>(4.0, 5.16);
constexpr auto kShape_4 = Torus();
constexpr auto kShape_5 = Globe();
constexpr auto kShape_6 = Spire();
constexpr auto kShape_7 = Blob();
constexpr auto kShape_8 = Rings_From_Top();

static_assert(kShape_0.used == 162 && kShape_2.used == 42, "a figure lost points to the duplicate check");

template <std::size_t N> constexpr Geometric_Shape Entry(const Points<N> &s) {
  return {static_cast<std::int32_t>(s.f.size()), s.f.data()};
}

} // namespace

const Geometric_Shape Geometric_Shapes[kNum_Geometric_Shapes] = {
    Entry(kShape_0), Entry(kShape_1), Entry(kShape_2), Entry(kShape_3), Entry(kShape_4),
    Entry(kShape_5), Entry(kShape_6), Entry(kShape_7), Entry(kShape_8),
};
