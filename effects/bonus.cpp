/*
 * Turns a scored value into a row of digit sprites that drift towards the viewer. Spawn builds a
 * record, splits the value into digits and passes it to Enqueue_Bonus, which places it in a fixed
 * pool and links it into the list between head and tail. Frame_Move walks that list each frame,
 * moves the records, retires finished ones and queues the rest as sprites. One_Time_Init must run
 * first, since without the pool a spawn is silently dropped.
 */
#include "effects/bonus.h"

#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/reservoir.h"
#include "shell/sage.h"

#include <cstdio>
#include <cstring>

Bonus D3DBonus;

namespace {

using Pool = Reservoir<Bonus_Record, BONUS_RESERVOIR_SIZE>;

constexpr std::size_t kReservoir_Bytes = sizeof(Bonus_Record) * BONUS_RESERVOIR_SIZE;
constexpr float kSpeed = 7.5f;
constexpr float kDigit_Spacing = 1.25f; // digit widths between neighbouring digits
constexpr int kAlpha_Pass = 2;
// A pop-up has room for nine digits; a billion and above would not fit.
constexpr int kTen_Digits = 1000000000;

} // namespace

// The pool is allocated once and reused on later calls. Clearing it also wipes the links inside
// the records, so the list and cursor are reset with it.
int Bonus::One_Time_Init() {
  TRACE_METHOD("Bonus::One_Time_Init");
  if (!reservoir) {
    reservoir = static_cast<Bonus_Record *>(R3AVuzi.Malloc(static_cast<int>(kReservoir_Bytes)));
    if (!reservoir) {
      D3DError_Log.Error_Printf("Bonus::One_Time_Init - R3AVuzi.Malloc FAILED");
      return 0;
    }
  }
  std::memset(static_cast<void *>(reservoir), 0, kReservoir_Bytes);
  head = tail = nullptr;
  num_bonuses = cursor = 0;
  return 1;
}

int Bonus::Cleanup() {
  TRACE_METHOD("Bonus::Cleanup");
  // The list's nodes live inside the pool, so they are unlinked before its memory goes.
  Dequeue_All_Bonuses();
  if (reservoir) R3AVuzi.Free(reservoir, static_cast<std::uint32_t>(kReservoir_Bytes));
  reservoir = nullptr;
  return 1;
}

int Bonus::Spawn(int value, int colour_map, int colour_index, float digit_size, int kept_value, const Vec3 &position) {
  // A value outside 1 to 999,999,999 shows nothing but still counts as success.
  if (value < 1 || value >= kTen_Digits) return 1;
  Bonus_Record b;
  std::memset(static_cast<void *>(&b), 0, sizeof b);
  b.position = position;
  b.direction = {0.0f, 0.0f, -1.0f};
  b.value = value;
  b.speed = kSpeed;
  b.size = digit_size;
  b.brightness = 1.0f;
  b.kept_value = kept_value;
  if (!Colour_Map::Map_RGB(colour_map, colour_index, &b.colour[0], &b.colour[1], &b.colour[2])) {
    D3DError_Log.Error_Printf("Bonus::Spawn - Map_RGB FAILED");
    return 0;
  }
  std::memcpy(b.colour_copy, b.colour, sizeof b.colour);
  char text[12];
  std::snprintf(text, sizeof text, "%d", value);
  // Splits the number most significant digit first: 250 gives 2, 5, 0 and a digit_count of 3.
  for (const char *c = text; *c && b.digit_count < BONUS_MAX_DIGITS; ++c)
    b.digits[b.digit_count++] = *c - '0';
  if (!Enqueue_Bonus(b)) {
    D3DError_Log.Error_Printf("Bonus::Spawn - Enqueue Bonus FAILED");
    return 0;
  }
  return 1;
}

int Bonus::Enqueue_Bonus(const Bonus_Record &bonus) {
  if (!reservoir) return 1;
  if (cursor < 0 || cursor > BONUS_RESERVOIR_SIZE - 1) {
    D3DError_Log.Error_Printf("Bonus::Enqueue_Bonus INVALID Reservoir Position %d", cursor);
    return 0;
  }
  int probes = 0;
  Bonus_Record *slot = Pool::Find_Free_After(reservoir, cursor, probes);
  // A full pool drops the pop-up without reporting failure.
  if (!slot) return 1;
  if (probes > BONUS_CIRCUIT_BREAKER) D3DError_Log.Log_Printf("Bonuses::Enqueue_Bonus circuit breaker %d", probes);
  Pool::Take(*slot, bonus, head, tail);
  num_bonuses += 1;
  return 1;
}

int Bonus::Dequeue_Bonus(Bonus_Record *bonus) {
  if (!bonus) {
    D3DError_Log.Error_Printf("Bonuses::Dequeue_Bonus NULL bonus");
    return 0;
  }
  Pool::Give_Back(bonus, head, tail);
  if (num_bonuses > 0) num_bonuses -= 1;
  return 1;
}

int Bonus::Dequeue_All_Bonuses() {
  // Ends only because each removal moves head on to another record.
  while (head)
    Dequeue_Bonus(head);
  return 1;
}

int Bonus::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Bonus::Frame_Move");
  for (Bonus_Record *b = head, *next; b; b = next) {
    // Read before the record can be given back, which may change its links.
    next = b->next;
    b->position = Vec3_Add(b->position, Vec3_Scale(b->direction, b->speed * frame_time));
    // The point tested is the first digit's, so the whole number is retired together.
    if (b->position.z < D3DCamera.eye.z || !D3DCamera.Point_Visible_V(b->position) || b->brightness <= 0.01f) {
      Dequeue_Bonus(b);
      continue;
    }
    for (int i = 0; i < b->digit_count && i < BONUS_MAX_DIGITS; ++i) {
      int texture = b->digits[i] + TEXTURE_LETTER_0;
      texture = texture < TEXTURE_LETTER_0 ? TEXTURE_LETTER_0 : texture > TEXTURE_LETTER_9 ? TEXTURE_LETTER_9 : texture;
      // Digits run to the right from the position: with size 2 they stand at x + 0, x + 2.5 and x
      // + 5.
      D3DRender.Enqueue_Sprite(
          {.pass = kAlpha_Pass,
           .position = {b->position.x + b->size * kDigit_Spacing * static_cast<float>(i), b->position.y, b->position.z},
           .scale = {b->size, b->size, b->size},
           .colour = {b->colour[0], b->colour[1], b->colour[2]},
           .texture = texture,
           .billboard = 1,
           .zoom_depth = 1,
           .aspect_height = 1});
    }
  }
  return 1;
}
