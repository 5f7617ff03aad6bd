/*
 * Keeps cubes orbiting each reactor brick and blows one up when the level's count of power cubes
 * falls. Brick_Reactor ties a brick to its record: it spawns one at first, then passes on position
 * and energy. Frame_Move works out each record's world box, has Atoms turn and draw the cubes when
 * the box is in view, and removes the record when its value is gone. Atoms calls Degrade while a
 * record holds more cubes than D3DBricks.num_power_cubes. Records live in a fixed pool, are linked
 * through head and tail while in use, and are found by their owner's id.
 */
#include "world/reactor.h"

#include "effects/effect_random.h"
#include "effects/rings.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/reservoir.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/bricks/bricks.h"
#include "world/turret.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

Reactor D3DReactor;

namespace {

using Reactor_Pool = Reservoir<Reactor_Record, REACTOR_SLOTS>;

constexpr float kOrbit_Radius = 3.0f;
constexpr float kOrbit_Rate = 2.5f; // radians per second
constexpr float kAtom_Life = 20.0f;

float Reactor_Spread() { return Effect_Spread(); }

} // namespace

int Reactor::One_Time_Init() {
  TRACE_METHOD("Reactor::One_Time_Init");
  slots = static_cast<Reactor_Record *>(R3AVuzi.Malloc(REACTOR_SLOTS * static_cast<int>(sizeof(Reactor_Record))));
  if (!slots) return Fail("Reactor::One_Time_Init - R3AVuzi.Malloc FAILED");
  std::memset(static_cast<void *>(slots), 0, REACTOR_SLOTS * sizeof(Reactor_Record));
  cursor = 0;
  head = tail = nullptr;
  count = 0;
  return 1;
}

int Reactor::Cleanup() {
  TRACE_METHOD("Reactor::Cleanup");
  Remove_All();
  if (slots) R3AVuzi.Free(slots, REACTOR_SLOTS * sizeof(Reactor_Record));
  slots = nullptr;
  return 1;
}

int Reactor::Enqueue_Reactor(const Reactor_Record &record) {
  if (!slots) return Fail("Reactors::Enqueue_Reactor NULL Reactor");
  int probes = 0;
  Reactor_Record *slot = Reactor_Pool::Find_Free_After(slots, cursor, probes);
  if (!slot) return 1;
  if (probes > 10) D3DError_Log.Log_Printf("Reactors::Enqueue_Reactor circuit breaker %d", probes);
  Reactor_Pool::Take(*slot, record, head, tail);
  count += 1;
  return 1;
}

int Reactor::Dequeue_Reactor(Reactor_Record *r) {
  if (!r) return Fail("Reactors::Dequeue_Reactor NULL Reactor");
  Reactor_Pool::Give_Back(r, head, tail);
  if (count > 0) count -= 1;
  return 1;
}

int Reactor::Remove_All() {
  while (head)
    if (!Dequeue_Reactor(head)) return 0;
  return 1;
}

Reactor_Record *Reactor::Find(int owner) {
  for (Reactor_Record *r = head; r; r = r->next)
    if (r->owner == owner) return r;
  return nullptr;
}

int Reactor::Remove_By_Owner(int owner) {
  Reactor_Record *r = Find(owner);
  return r ? Dequeue_Reactor(r) : 0;
}

int Reactor::Set_Position(int owner, const Vec3 &position, float value) {
  Reactor_Record *r = Find(owner);
  if (!r) return 0;
  r->position = position;
  r->value = value;
  return 1;
}

int Reactor::Spawn(int mesh, int owner, const Gpu_Material &material, const Vec3 &scale, const Vec3 &position, int *id,
                   std::uint8_t shadow) {
  if (!D3DMesh.GetMesh(mesh)) return Fail("Reactor::Spawn - NULL Mesh");
  Reactor_Record r;
  std::memset(static_cast<void *>(&r), 0, sizeof r);
  if (!D3DMesh.Get_Bounding_Box(mesh, &r.mesh_min, &r.mesh_max))
    return Fail("Reactors::Spawn - D3DMesh.Get_Bounding_Box FAILED");
  r.owner = owner;
  r.position = position;
  r.value = 1.0f;
  r.scale = scale;
  r.material = material;
  r.shadow = shadow;
  // Full to begin with: the first frame brings the count down to the cubes the level holds.
  r.atom_count = REACTOR_ATOMS;
  // Cubes scale with the reactor's width but stay at 0.025 or above: a scale of 1 gives 0.2, while
  // 0.1 would give 0.02 and is raised.
  const float size = std::fmax(0.2f * scale.x, 0.025f);
  for (int k = 0; k < REACTOR_ATOMS; ++k) {
    Reactor_Atom &a = r.atoms[k];
    a.position = position;
    a.orbit = Vec3{1.0f, 1.0f, 0.0f};
    a.scale = size;
    a.live = kAtom_Life;
    // Spaces the cubes 45 degrees apart: cube 0 starts at 0, cube 2 at 90.
    a.angle = static_cast<float>(k) * 3.14159265358979f / 4.0f;
  }
  // Enqueue_Reactor returns 1 even when the pool is full, so only a raised count proves that a
  // slot was taken. Slot 0 gives id 1, which keeps 0 free to mean that the brick has not asked
  // yet.
  const int before = count;
  if (!Enqueue_Reactor(r)) return Fail("Reactors::Spawn - Enqueue_Reactor FAILED");
  // The slot's place in the ring is its id; a full ring gives none, and the brick does not ask again.
  if (id) *id = count > before ? static_cast<int>(tail - slots) + 1 : -2;
  return 1;
}

// Driven by reactor_id: 0 asks for a record, above 0 feeds it the brick's position and energy, and
// below 0 does nothing. -2 comes from a full pool and -1 from a record that has gone, so a spent
// reactor is not spawned again.
int Reactor::Brick_Reactor(Brick_Record &b) {
  if (b.reactor_id < 0) return 1;
  if (b.reactor_id == 0) {
    int id = 0;
    if (!Spawn(b.reactor_mesh, b.unique_id, b.material_1, b.scale, b.position, &id, b.shadow))
      return Fail("Bricks::Frame_Move - Reactor.Spawn FAILED");
    b.reactor_id = id;
    return 1;
  }
  if (!Set_Position(b.unique_id, b.position, b.energy)) b.reactor_id = -1;
  return 1;
}

int Reactor::Degrade(int owner) {
  Reactor_Record *r = Find(owner);
  if (!r) return 0;
  // Picks the last cube shown: with 5 it is index 4. A count of 0 would give -1, so the index is
  // held at 0.
  int index = (r->atom_count < REACTOR_ATOMS ? r->atom_count : REACTOR_ATOMS) - 1;
  if (index < 0) index = 0;
  Reactor_Atom &a = r->atoms[index];
  const Vec3 &p = a.position;
  if (!D3DRings.Spawn({.kind = 31, .size = 0.1f, .colour_map = 17, .colour_index = 202, .position = p}))
    return Fail("Atoms::Degrade - Rings.Spawn FAILED");
  for (int i = 0; i < 6; ++i) {
    const Vec3 at{p.x + Reactor_Spread() * 0.25f, p.y + Reactor_Spread() * 0.25f, p.z + Reactor_Spread() * 0.25f};
    const Vec3 d{Reactor_Spread() * 0.15f, Reactor_Spread() * 0.15f, Reactor_Spread() * 0.15f};
    if (!D3DFixture_Shots.Bullet(40, 0, std::rand() % 360, 1.5f, 0.0f, at, d))
      return Fail("Atoms::Degrade - Bullets.Spawn FAILED");
  }
  if (!D3DFixture_Shots.Bullet(34, 0, 0, 0.5f, 0.0f, p,
                               Vec3{Reactor_Spread() * 0.1f, Reactor_Spread() * 0.1f, Reactor_Spread() * 0.1f}))
    return Fail("Atoms::Degrade Spawn FAILED");
  if (!D3DSfx.Play(SFX_ALIEN_EXPLOSION_1 + std::rand() % 3, p.x, p.y, p.z))
    return Fail("Atoms::Degrade - D3DSfx.Play(ALIEN_EXPLOSION_SOUND) FAILED");
  int cubes = D3DBricks.num_power_cubes;
  // Takes over the cube count in one step, held between 0 and REACTOR_ATOMS. A drop from 5 to 3
  // therefore sets off one burst, not two; so does the first frame in view, from the full count,
  // if the level holds fewer.
  r->atom_count = cubes < 0 ? 0 : cubes > REACTOR_ATOMS ? REACTOR_ATOMS : cubes;
  return 1;
}

int Reactor::Atoms(Reactor_Record &r, float dt) {
  const int shown = r.atom_count < REACTOR_ATOMS ? r.atom_count : REACTOR_ATOMS;
  const std::uint8_t shadow = r.shadow && D3DSettings.record.shadows ? 1 : 0;
  for (int k = 0; k < shown; ++k) {
    Reactor_Atom &a = r.atoms[k];
    if (a.live <= 0.0f) continue;
    a.angle += kOrbit_Rate * dt;
    // Angle 0 puts a cube 3 units up in y from the centre; a growing angle carries it towards
    // positive x first.
    a.position = Vec3{r.position.x + kOrbit_Radius * a.orbit.x * std::sin(a.angle),
                      r.position.y + kOrbit_Radius * a.orbit.y * std::cos(a.angle), r.position.z};
    a.pose =
        Mat_Multiply(Mat_Scaling(a.scale, a.scale, a.scale), Mat_Translation(a.position.x, a.position.y, a.position.z));
    D3DRender.Enqueue_Mesh({.mesh_number = MESH_BRICK_REACTOR_0,
                            .mesh = D3DMesh.GetMesh(MESH_BRICK_REACTOR_0),
                            .world = &a.pose,
                            .position = a.position,
                            .box_min = &r.world_min,
                            .box_max = &r.world_max,
                            .material = &r.material,
                            .shadow = shadow,
                            .fog = 1,
                            .fog_start = D3DGlobals.near_plane,
                            .fog_end = D3DGlobals.far_plane});
  }
  // The count follows the power cubes downwards only: a rise in their number brings no atom back.
  if (r.atom_count > D3DBricks.num_power_cubes && !Degrade(r.owner)) return Fail("Reactor::Atoms() - Degrade FAILED");
  return 1;
}

int Reactor::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Reactor::Frame_Move");
  const float dt = D3DGlobals.paused ? 0.0f : frame_time;
  Reactor_Record *next = nullptr;
  for (Reactor_Record *r = head; r; r = next) {
    // Saved first, because the record may be given back to the pool at the end of this pass.
    next = r->next;
    r->world = Mat_Multiply(Mat_Scaling(r->scale.x, r->scale.y, r->scale.z),
                            Mat_Translation(r->position.x, r->position.y, r->position.z));
    Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < 8; ++i) {
      // The bits of i choose the corner: 5 takes max x, min y and max z. Taking the smallest and
      // largest of all eight after the transform keeps lo at or below hi even with a negative
      // scale.
      const Vec3 c{(i & 1) ? r->mesh_max.x : r->mesh_min.x, (i & 2) ? r->mesh_max.y : r->mesh_min.y,
                   (i & 4) ? r->mesh_max.z : r->mesh_min.z};
      const Vec3 w = Vec3_Transform_Coord(c, r->world);
      lo = Vec3{std::fmin(lo.x, w.x), std::fmin(lo.y, w.y), std::fmin(lo.z, w.z)};
      hi = Vec3{std::fmax(hi.x, w.x), std::fmax(hi.y, w.y), std::fmax(hi.z, w.z)};
    }
    r->world_min = lo;
    r->world_max = hi;
    // Out of view the cubes neither turn nor burst; a fall in the power cubes shows when the
    // reactor comes back into view.
    if (D3DCamera.Box_Visible(lo, hi)) {
      if (!Atoms(*r, dt)) return Fail("Reactor::Frame Move - Atoms FAILED");
      // One bit of the random number is set about half the time, so under an overhead camera a
      // shot leaves on roughly every second frame, and none while paused.
      if (D3DCamera.overhead && dt > 0.0f && (std::rand() & 2)) {
        if (!D3DFixture_Shots.Bullet(10, r->owner, 19, 1.0f, 1.0f, r->position,
                                     Vec3{Reactor_Spread(), Reactor_Spread(), Reactor_Spread()}))
          return Fail("Reactor::Frame_Move - Bullets.Spawn FAILED");
      }
    }
    // Tested after drawing, so a reactor whose value has run out may still be shown once before it
    // goes.
    if (!r->in_use || r->value <= 0.0f) {
      if (!Dequeue_Reactor(r)) return 0;
    }
  }
  return 1;
}
