// Force-field emitters, carried by bricks and by aliens. Each emitter keeps firing beam bullets at the
// nearest other one; the beams bend toward the emitter whose id they carry and end at the next emitter,
// so that two emitters close a fence of bullets between them. While two or more live a hum plays.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;
struct Brick_Record;

constexpr int FORCE_FIELD_POOL = 100;
// More live fields than this and a spawn is quietly refused.
constexpr int FORCE_FIELD_MAX_LIVE = 98;
constexpr int FORCE_FIELD_FIRST_ID = 900001;
constexpr int FORCE_FIELD_LAST_ID = 910000;
// A bullet whose owner is at least this belongs to a force field.
constexpr int FORCE_FIELD_OWNERS = 900000;

struct Force_Field_Record {
  Vec3 position;
  int id;
  std::uint8_t in_use;
  int owner, owner_value;
  int light_slot, handle; // -1 none
  float fire_timer, fire_interval;
  int bullet_kind;
  std::uint8_t moved; // the owner moved it this frame
  Force_Field_Record *next, *prev;
};

class Force_Field {
public:
  Force_Field_Record *pool = nullptr;
  int cursor = 0;
  Force_Field_Record *head = nullptr, *tail = nullptr;
  int count = 0;
  int id_counter = FORCE_FIELD_FIRST_ID;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Spawn(int owner, int owner_value, const Vec3 &position, int *id);
  int Enqueue_Force_Field(const Force_Field_Record &record);
  int Dequeue_Force_Field(Force_Field_Record *field);
  int Move(int id, const Vec3 &position);
  int Remove_By_Id(int id);
  int Remove_All();
  Force_Field_Record *Find(int id);

  // The bricks' side of an emitter brick: the field is asked for once, then moved with the brick; a
  // field that has gone leaves the brick's id at -1.
  int Brick_Force_Field(Brick_Record &brick);

  int Fire(Force_Field_Record &f, float frame_time);

  // A beam's pull toward the field whose id it carries; with that field gone the beam ends. Works on any
  // bullet record with `homing_target_id`, `position`, `direction` and `active`.
  template <class Bullet> int Attract_Bullet(Bullet *b) {
    if (!b) return 1;
    if (!Pull(b->homing_target_id, b->position, b->direction)) b->active = 0;
    return 1;
  }
  // Ends every beam of another field within reach of this one, along a bullet list linked by `next`.
  template <class Bullet> static int End_Beams_At(Bullet *list, const Force_Field_Record &f) {
    for (Bullet *b = list; b; b = b->next)
      if (b->owner >= FORCE_FIELD_OWNERS && b->owner != f.id && Reached(b->position, f)) b->active = 0;
    return 1;
  }
  // False when no field has the id.
  bool Pull(int field_id, const Vec3 &position, Vec3 &direction);
  static bool Reached(const Vec3 &position, const Force_Field_Record &f);

private:
  int Next_Id();
};

extern Force_Field D3DForce_Field;
