/*
 * Draws one cube brick by queueing four meshes that share a position but differ in matrix and
 * material. Each call rebuilds the materials and matrices in the brick's slot, and only the spin
 * angle carries over from the frame before. The queued entries point into that slot, so two bricks
 * given the same index in one frame would both be drawn with the second one's data. The caller's
 * two box corners are also passed on by address and have to live as long as the queue needs them.
 */
#include "world/cube.h"

#include "graphics/asset_ids.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"

#include <cmath>

Cube D3DCube;

namespace {

// One full turn takes 3.6 seconds; a frame of 0.02 s adds 2 degrees.
constexpr float kSpin_Rate = 100.0f; // degrees per second
constexpr float kAura_Scale = 8.5f;

// Alpha is left alone, so a dimmer copy is no more see-through than its source.
Gpu_Colour Scaled(const Gpu_Colour &c, float k) { return Gpu_Colour{c.r * k, c.g * k, c.b * k, c.a}; }

} // namespace

int Cube::Render(Gpu_Device *, int index, const Gpu_Material &material, const Vec3 &p, const Vec3 &scale,
                 const Vec3 &box_min, const Vec3 &box_max, float frame_time) {
  // The index is checked before the slot is touched, because a bad one would write outside the
  // array.
  if (index < 0 || index >= CUBE_SLOTS) {
    D3DError_Log.Error_Printf("Cube::Render - INVALID cube id %d", index);
    return 0;
  }
  Cube_Slot &s = slots[index];
  // The core glows in the brick's highlight colour; the middle shell in a dimmer copy of it.
  const Gpu_Colour glow = material.specular;
  s.inner = Gpu_Material{glow, glow, glow, Gpu_Colour{0.0f, 0.0f, 0.0f, 1.0f}, 20.0f};
  s.middle = Gpu_Material{Scaled(glow, 0.5f), Scaled(glow, 0.5f), Scaled(glow, 0.25f),
                          Gpu_Colour{0.0f, 0.0f, 0.0f, 1.0f}, 20.0f};
  s.outer = material;
  // Wrapping keeps the angle small however long the game runs: 359 degrees plus 5 gives 364,
  // stored as 4.
  s.spin = std::fmod(s.spin + kSpin_Rate * frame_time, 360.0f);
  // fmod keeps the sign of its input, so a negative frame time could leave -3, which becomes 357
  // here.
  if (s.spin < 0.0f) s.spin += 360.0f;

  const Gpu_Matrix at = Mat_Translation(p.x, p.y, p.z);
  const Gpu_Matrix turn = Mat_Rotation_Z(s.spin * kDegrees);
  // Scale comes first and translation last, so the cube is sized and turned about its own centre
  // before it is moved into place. This matrix has no turn: the frame and glass meshes stand
  // still.
  s.inner_matrix = Mat_Multiply(Mat_Scaling(scale.x, scale.y, scale.z), at);
  s.outer_matrix = Mat_Multiply(Mat_Multiply(Mat_Scaling(scale.x, scale.y, scale.z), turn), at);
  s.aura_matrix = Mat_Multiply(
      Mat_Multiply(Mat_Scaling(kAura_Scale * scale.x, kAura_Scale * scale.y, kAura_Scale * scale.z), turn), at);
  const float n = D3DGlobals.near_plane, f = D3DGlobals.far_plane;
  D3DRender.Enqueue_Mesh({.mesh_number = MESH_POWER_CUBE_FRAME,
                          .mesh = D3DMesh.GetMesh(MESH_POWER_CUBE_FRAME),
                          .world = &s.inner_matrix,
                          .position = p,
                          .box_min = &box_min,
                          .box_max = &box_max,
                          .material = &s.inner,
                          .fog = 1,
                          .fog_start = n,
                          .fog_end = f});
  D3DRender.Enqueue_Mesh({.mesh_number = MESH_POWER_CUBE_GLASS,
                          .mesh = D3DMesh.GetMesh(MESH_POWER_CUBE_GLASS),
                          .world = &s.inner_matrix,
                          .position = p,
                          .box_min = &box_min,
                          .box_max = &box_max,
                          .material = &s.middle,
                          .fog = 1,
                          .fog_start = n,
                          .fog_end = f});
  // This mesh turns and wears the brick's own material, unlike the two before it.
  D3DRender.Enqueue_Mesh({.mesh_number = MESH_POWER_CUBE_CORE,
                          .mesh = D3DMesh.GetMesh(MESH_POWER_CUBE_CORE),
                          .world = &s.outer_matrix,
                          .position = p,
                          .box_min = &box_min,
                          .box_max = &box_max,
                          .material = &s.outer,
                          .fog = 1,
                          .fog_start = n,
                          .fog_end = f});
  // The aura shares the outer material and spin, and is the one mesh of the four queued as
  // transparent.
  D3DRender.Enqueue_Mesh({.mesh_number = MESH_LETTER_MESH_R,
                          .mesh = D3DMesh.GetMesh(MESH_LETTER_MESH_R),
                          .world = &s.aura_matrix,
                          .position = p,
                          .box_min = &box_min,
                          .box_max = &box_max,
                          .transparent = 1,
                          .material = &s.outer,
                          .fog = 1,
                          .fog_start = n,
                          .fog_end = f});
  return 1;
}
