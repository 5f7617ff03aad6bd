#include "platform/maths.h"

#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace {

// GLM stores columns; a column-major matrix for column vectors has the same memory as the
// row-major matrix for row vectors, so the copy is direct.
Gpu_Matrix From_Glm(const glm::mat4 &g) {
  Gpu_Matrix m;
  std::memcpy(m.m, &g[0][0], sizeof m.m);
  return m;
}

glm::mat4 To_Glm(const Gpu_Matrix &m) {
  glm::mat4 g;
  std::memcpy(&g[0][0], m.m, sizeof m.m);
  return g;
}

} // namespace

Gpu_Matrix Mat_Identity() { return From_Glm(glm::mat4(1.0f)); }

Gpu_Matrix Mat_Scaling(float x, float y, float z) { return From_Glm(glm::scale(glm::mat4(1.0f), glm::vec3(x, y, z))); }

Gpu_Matrix Mat_Translation(float x, float y, float z) {
  return From_Glm(glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)));
}

Gpu_Matrix Mat_Rotation_Axis(const Vec3 &axis, float angle) {
  glm::vec3 a(axis.x, axis.y, axis.z);
  if (glm::dot(a, a) == 0.0f) return Mat_Identity();
  return From_Glm(glm::rotate(glm::mat4(1.0f), angle, glm::normalize(a)));
}

Gpu_Matrix Mat_Multiply(const Gpu_Matrix &a, const Gpu_Matrix &b) {
  // Row vectors: v * (a * b); with GLM's column vectors that is (B * A) * v.
  return From_Glm(To_Glm(b) * To_Glm(a));
}

Vec3 Vec3_Transform_Coord(const Vec3 &v, const Gpu_Matrix &m) {
  glm::vec4 r = To_Glm(m) * glm::vec4(v.x, v.y, v.z, 1.0f);
  float w = r.w != 0.0f ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}
