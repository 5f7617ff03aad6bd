// Matrix and vector helpers with Direct3D's conventions: left-handed, row vectors (v * M),
// so a matrix built here is what the game's transforms expect, element for element.
#pragma once
#include "platform/gpu.h"

struct Vec3 {
  float x, y, z;
};

Gpu_Matrix Mat_Identity();
Gpu_Matrix Mat_Scaling(float x, float y, float z);
Gpu_Matrix Mat_Translation(float x, float y, float z);
// Rotation by angle (radians) about an axis; a zero axis gives the identity.
Gpu_Matrix Mat_Rotation_Axis(const Vec3 &axis, float angle);
// a then b: v * (a * b) == (v * a) * b.
Gpu_Matrix Mat_Multiply(const Gpu_Matrix &a, const Gpu_Matrix &b);
Vec3 Vec3_Transform_Coord(const Vec3 &v, const Gpu_Matrix &m);
