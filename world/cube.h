// The power cubes' look: each cube brick is drawn as a glowing core, a middle shell, a spinning outer
// shell in the brick's own colours and a turning aura. The cubes' count and positions belong to the bricks.
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

class Gpu_Device;

constexpr int CUBE_SLOTS = 8;

struct Cube_Slot {
  // The queue keeps pointers to these until the frame is drawn.
  Gpu_Material inner, middle, outer;
  float spin; // degrees
  Gpu_Matrix inner_matrix, outer_matrix, aura_matrix;
};

class Cube {
public:
  Cube_Slot slots[CUBE_SLOTS] = {};

  // One cube brick's meshes for this frame, in its slot (the cube's index among the level's cubes).
  int Render(Gpu_Device *device, int index, const Gpu_Material &material, const Vec3 &position, const Vec3 &scale,
             const Vec3 &box_min, const Vec3 &box_max, float frame_time);
};

extern Cube D3DCube;
