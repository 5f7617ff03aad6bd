/*
 * Keeps the live emitters on a linked list inside a fixed pool and makes neighbouring emitters
 * shoot beams at each other. An owner spawns a field, keeps its id and calls Move every frame;
 * Frame_Move lets only moved fields fire and stop beams, then clears the flag, so a field whose
 * owner falls silent goes idle. The live count decides both whether fields fire and whether the
 * hum plays, so additions and removals have to go through the enqueue and dequeue methods.
 */
#include "world/force_field.h"

#include "graphics/camera.h"
#include "graphics/lights.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/reservoir.h"
#include "shell/sage.h"
#include "sound/sfx.h"
#include "world/bricks/bricks.h"
#include "world/turret.h"

#include <cfloat>
#include <cmath>
#include <cstring>

Force_Field D3DForce_Field;

namespace {

using Force_Field_Pool = Reservoir<Force_Field_Record, FORCE_FIELD_POOL>;

// Compared with squared distances, so the real reach is about 0.87 units.
constexpr float kBeam_End = 0.75f; // squared

} // namespace

int Force_Field::One_Time_Init() {
  TRACE_METHOD("Force_Field::One_Time_Init");
  pool = static_cast<Force_Field_Record *>(
      R3AVuzi.Malloc(FORCE_FIELD_POOL * static_cast<int>(sizeof(Force_Field_Record))));
  if (!pool) return Fail("Force_Field::One_Time_Init - R3AVuzi.Malloc FAILED");
  std::memset(static_cast<void *>(pool), 0, FORCE_FIELD_POOL * sizeof(Force_Field_Record));
  cursor = 0;
  head = tail = nullptr;
  count = 0;
  return 1;
}

int Force_Field::Cleanup() {
  TRACE_METHOD("Force_Field::Cleanup");
  // The list's records live inside the pool, so they are released before its memory goes.
  Remove_All();
  if (pool) R3AVuzi.Free(pool, FORCE_FIELD_POOL * sizeof(Force_Field_Record));
  pool = nullptr;
  return 1;
}

int Force_Field::Enqueue_Force_Field(const Force_Field_Record &record) {
  if (!pool) return Fail("Force_Fields::Enqueue_Force_Field(): NULL Force_Field");
  int probes = 0;
  Force_Field_Record *slot = Force_Field_Pool::Find_Free_After(pool, cursor, probes);
  // A full pool drops the record yet reports success; Spawn notices by looking the id up
  // afterwards.
  if (!slot) return 1;
  if (probes > 10) D3DError_Log.Log_Printf("Force_Fields::Enqueue_Force_Field circuit breaker %d", probes);
  Force_Field_Pool::Take(*slot, record, head, tail);
  count += 1;
  return 1;
}

int Force_Field::Dequeue_Force_Field(Force_Field_Record *f) {
  if (!f) return Fail("Force_Fields::Dequeue_Force_Field NULL Force_Field");
  if (f->light_slot != -1) D3DLights.Release_Light(f->light_slot);
  // Clearing the slot number keeps a light that may since have gone to someone else from being
  // released twice.
  f->light_slot = -1;
  Force_Field_Pool::Give_Back(f, head, tail);
  if (count > 0) count -= 1;
  // One emitter alone closes no fence.
  if (count == 1 && !D3DSfx.Stop_Looping(SFX_FORCE_FIELD))
    return Fail("Force_Fields::Dequeue_Force_Field - Sfx.Stop_Looping FAILED");
  return 1;
}

int Force_Field::Remove_All() {
  while (head)
    if (!Dequeue_Force_Field(head)) return 0;
  // Covers the case where the list was already empty and no removal had reason to stop the hum.
  D3DSfx.Stop_Looping(SFX_FORCE_FIELD);
  return 1;
}

Force_Field_Record *Force_Field::Find(int id) {
  for (Force_Field_Record *f = head; f; f = f->next)
    if (f->id == id) return f;
  return nullptr;
}

int Force_Field::Remove_By_Id(int id) {
  Force_Field_Record *f = Find(id);
  return f ? Dequeue_Force_Field(f) : 0;
}

int Force_Field::Move(int id, const Vec3 &position) {
  Force_Field_Record *f = Find(id);
  // Zero tells the owner that its field is gone; Brick_Force_Field relies on this.
  if (!f) return 0;
  f->position = position;
  f->moved = 1;
  return 1;
}

int Force_Field::Next_Id() {
  // Tries each of the 10000 ids at most once, starting from the counter and skipping those still
  // live. After 910000 the counter returns to 900001, and -1 means every id is taken.
  for (int tries = 0; tries <= FORCE_FIELD_LAST_ID - FORCE_FIELD_FIRST_ID; ++tries) {
    const int id = id_counter;
    id_counter = id_counter >= FORCE_FIELD_LAST_ID ? FORCE_FIELD_FIRST_ID : id_counter + 1;
    if (!Find(id)) return id;
  }
  return -1;
}

int Force_Field::Spawn(int owner, int owner_value, const Vec3 &position, int *id) {
  // With 98 live one more still gets in, so spawning stops at 99. A refusal returns 1 and leaves
  // the caller's id untouched, which is why callers should preset it to 0.
  if (count > FORCE_FIELD_MAX_LIVE) return 1;
  Force_Field_Record f;
  std::memset(static_cast<void *>(&f), 0, sizeof f);
  f.position = position;
  f.id = Next_Id();
  if (f.id < 0) return 1;
  f.in_use = 1;
  f.owner = owner;
  f.owner_value = owner_value;
  f.light_slot = f.handle = -1;
  f.bullet_kind = 22;
  // At most 40 beams a second, and never more than one per frame.
  f.fire_interval = 0.025f;
  // The new field is not counted yet, so a count of 1 means this is the second one and the hum
  // starts now. If the sound fails, the field is not added.
  if (count == 1 && !D3DPlayer.Attract_Play() && !D3DSfx.Play(SFX_FORCE_FIELD, true, 1.0f, 0.0f))
    return Fail("Force_Fields::Spawn - Sfx.Play FAILED");
  if (!Enqueue_Force_Field(f)) return Fail("Force_Fields::Spawn - Enqueue_Force_Field FAILED");
  if (id && Find(f.id)) *id = f.id;
  return 1;
}

int Force_Field::Brick_Force_Field(Brick_Record &b) {
  // Negative ids are final: -2 was refused and -1 has lost its field, so neither brick asks again.
  if (b.force_field_id < 0) return 1;
  if (b.force_field_id == 0) {
    int id = 0;
    if (!Spawn(b.unique_id, b.value, b.position, &id)) return Fail("Bricks::Frame_Move - Force Field.Spawn FAILED");
    // A full pool refuses it for good, rather than being asked again every frame.
    b.force_field_id = id == 0 ? -2 : id;
    if (id == 0) return 1;
  }
  // A field spawned just above is moved at once too, which sets its flag so that it can take part
  // in the next Frame_Move.
  if (!Move(b.force_field_id, b.position)) b.force_field_id = -1;
  return 1;
}

bool Force_Field::Reached(const Vec3 &position, const Force_Field_Record &f) {
  return Distance_Squared(position, f.position) < kBeam_End;
}

bool Force_Field::Pull(int field_id, const Vec3 &position, Vec3 &direction) {
  const Force_Field_Record *f = Find(field_id);
  if (!f) return false;
  const Vec3 d = Vec3_Subtract(position, f->position);
  const float length = Vec3_Length(d);
  // A beam sitting on its field has no way to turn; the field ends it at its next collision.
  if (length < 1e-6f) return true;
  // The offset runs from field to beam, so subtracting its unit vector adds one unit toward the
  // field. A beam 4 units to the right with direction (0, 5, 0) leaves with (-1, 5, 0); the result
  // is not normalised.
  direction = Vec3_Subtract(direction, Vec3_Scale(d, 1.0f / length));
  return true;
}

int Force_Field::Fire(Force_Field_Record &f, float dt) {
  // The timer runs down even while firing is impossible, so a field can shoot as soon as a partner
  // appears.
  f.fire_timer = std::fmax(f.fire_timer - dt, 0.0f);
  if (count < 2 || D3DBricks.speed_factor <= 0.01f || f.fire_timer > 0.0f) return 1;
  f.fire_timer = f.fire_interval;
  const Force_Field_Record *nearest = nullptr;
  float best = FLT_MAX;
  for (const Force_Field_Record *o = head; o; o = o->next) {
    if (o->id == f.id) continue;
    const float d2 = Distance_Squared(o->position, f.position);
    if (d2 < best) best = d2, nearest = o;
  }
  if (!nearest) return 1;
  const Vec3 d = Vec3_Subtract(nearest->position, f.position);
  const float length = Vec3_Length(d);
  // Two emitters on one spot have no line between them.
  if (length < 1e-6f) return 1;
  // The beam starts with a direction of length 5 whatever the gap. It carries this field's id and
  // the target's, by which Pull finds the field to bend toward.
  if (!D3DFixture_Shots.Homing(f.bullet_kind, f.id, nearest->id, 100, 0.8f, 1.0f, f.position,
                               Vec3_Scale(d, 5.0f / length)))
    return Fail("Force_Field::Fire Spawn FAILED");
  return 1;
}

int Force_Field::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Force_Field::Frame_Move");
  const Vec3 &eye = D3DCamera.eye;
  const Force_Field_Record *nearest = nullptr;
  float best = FLT_MAX;
  Force_Field_Record *next = nullptr;
  for (Force_Field_Record *f = head; f; f = next) {
    // Read before the body runs, since the record may be given back below.
    next = f->next;
    const float d2 = Distance_Squared(f->position, eye);
    if (d2 < best) best = d2, nearest = f;
    if (f->moved) {
      // A freeze stops new beams only; those already flying still end at this field.
      if (!D3DFreeze.frozen && !Fire(*f, frame_time)) return Fail("Force_Field::Frame Move - Fire FAILED");
      // The beams of other fields end at this one.
      if (!End_Beams_At(D3DBullets.head, *f)) return Fail("Force_Field::Frame Move - Collision FAILED");
    }
    f->moved = 0;
    if (!f->in_use) {
      // The sound position must not come from a record that is about to return to the pool.
      if (nearest == f) nearest = nullptr, best = FLT_MAX;
      if (!Dequeue_Force_Field(f)) return 0;
    }
  }
  // The hum is heard from the emitter nearest the camera.
  if (count > 1 && nearest)
    D3DSfx.Volume(SFX_FORCE_FIELD, nearest->position.x, nearest->position.y, nearest->position.z);
  return 1;
}
