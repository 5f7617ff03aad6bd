#include "graphics/collision.h"

#include "graphics/mesh.h"
#include "shell/error_log.h"
#include "shell/sage.h"

#include <cmath>

Collision D3DCollision;

namespace {

Vec3 Add(const Vec3 &a, const Vec3 &b) { return Vec3_Add(a, b); }
Vec3 Sub(const Vec3 &a, const Vec3 &b) { return Vec3_Subtract(a, b); }
Vec3 Scale(const Vec3 &a, float s) { return Vec3_Scale(a, s); }
bool Box_Probe(const Vec3 &lo, const Vec3 &hi, const Vec3 &origin, const Vec3 &direction) {
  return Box_Bound_Probe(lo, hi, origin, direction);
}

} // namespace

int Collision::Reset() {
  count = 0;
  return 1;
}

int Collision::Spawn_Brick(std::uint32_t id, const Gpu_Matrix *world_matrix, const CD3DFile_Mesh *mesh,
                           const Vec3 *centre, const Vec3 *min, const Vec3 *max, std::uint32_t kind) {
  // The last slot stays empty, so the table never holds more than 999.
  if (count < 0 || count >= MAX_COLLISION_BRICKS - 1) {
    D3DError_Log.Error_Printf("Collision::Spawn_Brick - Reservoir Overflow %d range 0..%d", count,
                              MAX_COLLISION_BRICKS);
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
  return 1;
}

bool Collision::Count_Valid(const char *caller) const {
  if (count >= 0 && count < MAX_COLLISION_BRICKS) return true;
  D3DError_Log.Error_Printf("%s - Reservoir_Position %d >= MAX_COLLISION_BRICKS %d", caller, count,
                            MAX_COLLISION_BRICKS);
  return false;
}

int Collision::Brick_Collision(float x, float y, float z, float dx, float dy, float dz, float ax, float ay, float az,
                               float bx, float by, float bz, std::uint8_t *hit, float *distance, std::uint32_t *id) {
  if (!Count_Valid("Collision::Brick_Collision")) return 0;
  const Vec3 direction = {dx, dy, dz}, origin_1 = {ax, ay, az}, origin_2 = {bx, by, bz};
  float best = -1.0f;
  for (int i = 0; i < count; ++i) {
    const Collision_Brick &b = bricks[i];
    if (!Box_Probe(b.min, b.max, origin_1, direction) && !Box_Probe(b.min, b.max, origin_2, direction)) continue;
    float d = static_cast<float>(Distance_Squared(x, y, z, b.centre.x, b.centre.y, b.centre.z));
    if (best < 0.0f || d < best) {
      best = d;
      *id = b.id;
    }
  }
  *hit = best >= 0.0f;
  if (*hit) *distance = best;
  return 1;
}

int Collision::Brick_Collision_Point(const Vec3 *origin_1, const Vec3 *direction, const Vec3 *origin_2,
                                     const Vec3 *origin_3, Vec3 *hit_point, std::uint8_t *hit, float *distance) {
  if (!Count_Valid("Collision::Brick_Collision_Point")) return 0;
  float best = -1.0f;
  for (int i = 0; i < count; ++i) {
    const Collision_Brick &b = bricks[i];
    const Vec3 *origin = Box_Probe(b.min, b.max, *origin_1, *direction)   ? origin_1
                         : Box_Probe(b.min, b.max, *origin_2, *direction) ? origin_2
                         : Box_Probe(b.min, b.max, *origin_3, *direction) ? origin_3
                                                                          : nullptr;
    if (!origin) continue;
    float along = 0.0f;
    Vec3 point;
    // Only a real hit on the model counts; a box the ray merely grazes says nothing about the surface.
    if (!Ray_Intersect(b.mesh, b.world_matrix, origin, direction, &along, &point)) continue;
    float d = static_cast<float>(Distance_Squared_V(origin, &point));
    if (best < 0.0f || d < best) {
      best = d;
      *hit_point = point;
    }
  }
  *hit = best >= 0.0f;
  if (*hit) *distance = best;
  return 1;
}

int Collision::Brick_Collision_Box(const Vec3 *origin_1, const Vec3 *direction, const Vec3 *origin_2,
                                   const Vec3 *origin_3, std::uint8_t *hit, float *distance, std::uint32_t *id) {
  if (!Count_Valid("Collision::Brick_Collision")) return 0;
  float best = -1.0f;
  for (int i = 0; i < count; ++i) {
    const Collision_Brick &b = bricks[i];
    if (!Box_Probe(b.min, b.max, *origin_1, *direction) && !Box_Probe(b.min, b.max, *origin_2, *direction) &&
        !Box_Probe(b.min, b.max, *origin_3, *direction))
      continue;
    float d = static_cast<float>(Distance_Squared_V(origin_1, &b.centre));
    if (best < 0.0f || d < best) {
      best = d;
      *id = b.id;
    }
  }
  *hit = best >= 0.0f;
  if (*hit) *distance = best;
  return 1;
}

int Collision::Brick_Ray_Collision(const Vec3 *origin, const Vec3 *direction, Vec3 *hit_point, Vec3 *min, Vec3 *max,
                                   std::uint8_t *hit, float *distance, std::uint32_t *id, std::uint32_t *kind) {
  if (!Count_Valid("Collision::Brick_Ray_Collision")) return 0;
  float best = -1.0f;
  Vec3 best_point = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < count; ++i) {
    const Collision_Brick &b = bricks[i];
    if (!Box_Probe(b.min, b.max, *origin, *direction)) continue;
    float along = 0.0f;
    Vec3 point;
    if (!Ray_Intersect(b.mesh, b.world_matrix, origin, direction, &along, &point)) continue;
    if (best < 0.0f || along < best) {
      best = along;
      best_point = point;
      *id = b.id;
      *kind = b.kind;
      *min = b.min;
      *max = b.max;
    }
  }
  *hit = best >= 0.0f;
  if (*hit) {
    *distance = best;
    *hit_point = best_point;
  }
  return 1;
}

bool Collision::Brick_Obstructs_Target(const Vec3 *target, const Vec3 *origin) {
  Vec3 direction = Sub(*target, *origin);
  R3AVuzi.Normalise_Max_Component(direction.x, direction.y, direction.z);
  return Brick_Obstructs_Ray_To_Target(target, origin, &direction);
}

bool Collision::Brick_Obstructs_Ray_To_Target(const Vec3 *target, const Vec3 *origin, const Vec3 *direction) {
  Vec3 point, lo, hi;
  std::uint8_t hit = 0;
  float distance = 0.0f;
  std::uint32_t id = 0, kind = 0;
  if (!Brick_Ray_Collision(origin, direction, &point, &lo, &hi, &hit, &distance, &id, &kind)) {
    D3DError_Log.Error_Printf("Collision::Brick_Obstructs_Ray_To_Target - Brick_Ray_Collision FAILED");
    return false;
  }
  if (!hit) return false;
  return Distance_Squared_V(origin, target) >= Distance_Squared_V(origin, &point);
}

std::uint8_t Collision::Ray_Intersect(const CD3DFile_Mesh *mesh, const Gpu_Matrix *world_matrix, const Vec3 *origin,
                                      const Vec3 *direction, float *distance, Vec3 *hit_point) {
  const Mesh_Data *data = mesh && world_matrix ? mesh->System_Mesh() : nullptr;
  if (!data || data->vertices.empty() || data->indices.empty()) return 0;
  Gpu_Matrix inverse;
  if (!Mat_Inverse(*world_matrix, inverse)) return 0;
  const Vec3 local_origin = Vec3_Transform_Coord(*origin, inverse);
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

bool Collision::Swept_Mesh_Hit(const CD3DFile_Mesh *mesh, const Gpu_Matrix *world_matrix, const Vec3 *box_min,
                               const Vec3 *box_max, const Vec3 *position, const Vec3 *direction, Vec3 *hit_point,
                               float *distance, float speed, float frame_time, std::uint8_t exact) {
  if (!Box_Probe(*box_min, *box_max, *position, *direction)) return false;
  const float step = 2.0f * speed * frame_time;
  const Vec3 end = Add(*position, Scale(*direction, step));
  // The box is still ahead of the end of the step: only an object already inside has reached it.
  if (Box_Probe(*box_min, *box_max, end, *direction)) return Point_In_Box(box_min, box_max, position);
  if (!exact) return true;
  float along = 0.0f;
  Vec3 point;
  if (!Ray_Intersect(mesh, world_matrix, position, direction, &along, &point)) return false;
  const double d = Distance_Squared_V(position, &point);
  if (d > static_cast<double>(step) * step) return false;
  *hit_point = point;
  *distance = static_cast<float>(d);
  return true;
}

Vec3 Collision::Struck_Face(Vec3 box_min, Vec3 box_max, Vec3 position, Vec3 velocity, int *face) {
  *face = FACE_NONE;
  constexpr float kThin = 1e-9f;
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
  const Vec3 p0 = Sub(position, Scale(velocity, 10000.0f)), p1 = Add(position, Scale(velocity, 10000.0f));
  Vec3 point;
  if (!Plane_Intersect_Line(Plane_From_Points(a, b, c), p0, p1, point)) return position;
  *face = taken;
  return point;
}

double Collision::Distance_Squared(float x1, float y1, float z1, float x2, float y2, float z2) {
  const double dx = static_cast<double>(x1) - x2, dy = static_cast<double>(y1) - y2, dz = static_cast<double>(z1) - z2;
  return dx * dx + dy * dy + dz * dz;
}

double Collision::Distance_Squared_V(const Vec3 *a, const Vec3 *b) {
  return Distance_Squared(a->x, a->y, a->z, b->x, b->y, b->z);
}

bool Collision::Point_In_Box(const Vec3 *min, const Vec3 *max, const Vec3 *point) {
  return point->x >= min->x && point->x <= max->x && point->y >= min->y && point->y <= max->y &&
         point->z >= min->z && point->z <= max->z;
}

bool Collision::Boxes_Overlap(const Vec3 *min_a, const Vec3 *max_a, const Vec3 *min_b, const Vec3 *max_b) {
  return max_a->x >= min_b->x && min_a->x <= max_b->x && max_a->y >= min_b->y && min_a->y <= max_b->y &&
         max_a->z >= min_b->z && min_a->z <= max_b->z;
}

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
