#include "effects/debris.h"

#include "effects/effect_random.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>
#include <cstdlib>

Debris D3DDebris;

namespace {

// Particles are born across the whole play-field and between 20 and 80 units ahead of the scroll
// line, whichever way it runs.
constexpr float kHalf_Width = 42.5f;
constexpr float kAhead_Min = 20.0f;
constexpr int kAhead_Spread = 60;
// In depth they spread from just behind the ship's plane to well in front of the structures, so the
// field shows some parallax against the level.
constexpr float kNearest_Z = -12.0f;
constexpr int kDepth_Spread = 3000; // hundredths
// A slow fall down the screen, so the dust seems to hang in space as the scroll passes it.
constexpr int kMax_Speed = 200; // hundredths of a unit per second

bool Scrolling_Forwards() { return D3DWarp.speed >= 0.0f; }

} // namespace

int Debris::One_Time_Init() {
  TRACE_METHOD("Debris::One_Time_Init");
  clock = 0.0;
  period = -1.0;
  return 1;
}

int Debris::Cleanup() {
  TRACE_METHOD("Debris::Cleanup");
  return Dequeue_All_Dust();
}

Dust *Debris::Enqueue_Dust(const Dust &dust) {
  Dust *node = list.Append(dust);
  if (!node && !malloc_said_) {
    malloc_said_ = true;
    D3DError_Log.Log_Printf("Debris::Enqueue_Dust():R3AVuzi.Malloc FAILED - no more dust this run");
  }
  return node;
}

int Debris::Dequeue_Dust(Dust *dust) {
  if (!dust) return Fail("Debris::Dequeue_Dust NULL dust");
  list.Remove(dust);
  return 1;
}

int Debris::Dequeue_All_Dust() {
  list.Clear();
  return 1;
}

void Debris::Random_Dust(Dust &d) const {
  const float ahead = kAhead_Min + static_cast<float>(std::rand() % kAhead_Spread);
  d.position.x = static_cast<float>(std::rand() % 8500) * 0.01f - kHalf_Width;
  d.position.y = Scrolling_Forwards() ? D3DWarp.distance + ahead : D3DWarp.distance - ahead;
  d.position.z = kNearest_Z + static_cast<float>(std::rand() % kDepth_Spread) * 0.01f;
  d.direction = {0.0f, -1.0f, 0.0f};
  d.size = static_cast<float>(std::rand() % 71) * 0.01f + 0.3f;
  d.speed = static_cast<float>(std::rand() % kMax_Speed) * 0.01f;
  d.rate = Effect_Spread() * 100.0f;
  d.brightness = static_cast<float>(std::rand() % 100) * 0.001f + 0.1f;
  d.texture = TEXTURE_DEBRIS_0;
}

int Debris::Generate_Random_Dust() {
  Dust d{};
  Random_Dust(d);
  // A full allocator leaves the field as it is: scenery never ends the game.
  Enqueue_Dust(d);
  return 1;
}

int Debris::Fetch_Wanted() {
  int count = 0; // stays 0 when the level has no zones
  if (!D3DZones.Num_Debris(count)) count = 0;
  wanted = std::clamp(count, 0, DEBRIS_MAX);
  return wanted;
}

int Debris::Enqueue_All_Debris() {
  Fetch_Wanted();
  while (list.count < wanted) {
    const int before = list.count;
    if (!Generate_Random_Dust()) return Fail("Debris::Enqueue_All_Debris - Generate_Random_Dust() FAILED");
    if (list.count == before) break; // the allocator is full
  }
  return 1;
}

int Debris::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Debris::Frame_Move");
  const float dt = D3DGlobals.paused ? 0.0f : frame_time;
  clock += dt;
  if (clock > period) {
    clock = 0.0;
    Fetch_Wanted();
    period = 0.0;
  }
  if (list.count < wanted && !Generate_Random_Dust()) return Fail("Debris::Frame Move - Generate_Random_Dust() FAILED");

  const bool forwards = Scrolling_Forwards();
  const std::uint8_t billboard = D3DCamera.overhead ? 1 : 0;
  for (Dust *d = list.head; d;) {
    Dust *next = d->next;
    d->position.x += dt * d->speed * d->direction.x;
    d->position.y += dt * d->speed * d->direction.y;
    d->position.z += dt * d->speed * d->direction.z;
    // Dust waiting ahead of the view counts as seen, so it is not re-placed before the scroll reaches it.
    const bool seen = forwards ? D3DCamera.Point_Visible_No_Top(d->position.x, d->position.y, d->position.z)
                               : d->position.y <= D3DWarp.distance + kAhead_Min + kAhead_Spread;
    if (seen) {
      const float c = d->brightness;
      D3DRender.Enqueue_Sprite({.pass = 2,
                                .position = d->position,
                                .scale = {d->size, d->size, d->size},
                                .colour = {c, c, c},
                                .texture = d->texture,
                                .billboard = billboard});
    } else if (list.count <= wanted) {
      Random_Dust(*d);
    } else if (!Dequeue_Dust(d)) {
      return Fail("Debris::Frame Move - Dequeue_Dust FAILED");
    }
    d = next;
  }
  return 1;
}
