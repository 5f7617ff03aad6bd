/*
 * Keeps the linked list of live aliens with its counters, and answers questions about it.
 * Enqueue_Alien copies a record into a pool block, links it at the tail and raises counters;
 * Dequeue_Alien lowers them, gives back what the alien holds and frees the block. The counters
 * stay true only if records come and go through that pair. Killing is separate from removal:
 * Kill_Visible_Aliens changes energy and leaves the list as it is. The queries at the end are
 * const and either walk from head or test one record handed to them.
 */
#include "world/aliens/aliens.h"

#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "player/bullets.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/linked_list.h"
#include "shell/sage.h"
#include "world/aliens/aliens_internal.h"

#include <cmath>
#include <cstring>
#include <new>

Aliens D3DAliens;

int Aliens::One_Time_Init() {
  TRACE_METHOD("Aliens::One_Time_Init");
  return 1;
}

int Aliens::Cleanup() {
  TRACE_METHOD("Aliens::Cleanup");
  return Dequeue_All_Aliens();
}

// The record is copied, so the caller's own stays separate and later edits must go through made,
// which is null on failure. map_aliens and parked_bosses are not raised here.
int Aliens::Enqueue_Alien(const Alien_Record &record, Alien_Record **made) {
  if (made) *made = nullptr;
  void *block = R3AVuzi.Malloc(static_cast<int>(sizeof(Alien_Record)));
  if (!block) {
    D3DError_Log.Error_Printf("Aliens::Enqueue_Alien():R3AVuzi.Malloc FAILED");
    return 0;
  }
  Alien_Record *a = new (block) Alien_Record(record);
  a->born_in_walk = walking;
  List_Link_Tail(head, tail, a);
  count += 1;
  if (a->boss) bosses += 1;
  // Counted here and in Dequeue_Alien alike, so the count cannot drift from the Mambas alive.
  if (a->model == ALIENS_BLACK_MAMBA_MODEL) black_mambas += 1;
  if (a->model == ALIENS_BLACK_MAMBA_MODEL) D3DStats.Count_Total(STATS_PAIR_MAMBAS);
  if (a->boss) D3DStats.Count_Total(STATS_PAIR_BOSSES);
  if (made) *made = a;
  return 1;
}

// Clearing the flag makes a second call harmless to map_aliens. The parked count goes by the
// current behaviour, so call this while a boss is still ALIEN_PARKED, before giving it another
// behaviour.
int Aliens::Leave_Map_Count(Alien_Record &a) {
  if (a.counted_as_map) {
    a.counted_as_map = 0;
    if (map_aliens > 0) map_aliens -= 1;
  }
  if (a.boss && a.behaviour == ALIEN_PARKED && parked_bosses > 0) parked_bosses -= 1;
  return 1;
}

// The record is gone afterwards, so a caller walking the list must fetch next beforehand. The
// counters and accessories come first because they read fields of the record.
int Aliens::Dequeue_Alien(Alien_Record *a) {
  if (!a) {
    D3DError_Log.Error_Printf("Aliens::Dequeue_Alien NULL alien");
    return 0;
  }
  if (a->model == ALIENS_BLACK_MAMBA_MODEL && black_mambas > 0) black_mambas -= 1;
  Leave_Map_Count(*a);
  if (a->boss && bosses > 0) bosses -= 1;
  Remove_Accessories(*a);
  if (a->light_id != -1) D3DLights.Release_Light(a->light_id);
  List_Unlink(head, tail, a);
  // The record was built with placement new, so its destructor is run by hand before the block
  // goes back with the size it was asked for.
  a->~Alien_Record();
  R3AVuzi.Free(a, sizeof(Alien_Record));
  count -= 1;
  return 1;
}

int Aliens::Dequeue_All_Aliens() {
  int result = 1;
  // Each successful Dequeue_Alien unlinks the head, which moves head on and lets the loop end.
  while (head) {
    if (!Dequeue_Alien(head)) {
      result = 0;
      break;
    }
  }
  head = tail = nullptr;
  count = 0;
  bosses = 0;
  map_aliens = 0;
  parked_bosses = 0;
  black_mambas = 0;
  black_mamba_clock = 0.0f;
  boss_refused = 0;
  // A new level counts its raiders from nothing; a restart inside the level carries on where it was.
  if (!D3DRewind.restart_valid) black_mamba_serial = 0;
  return result;
}

int Aliens::Kill_Visible_Aliens(int player, std::uint8_t force) {
  for (Alien_Record *a = head; a; a = a->next) {
    // Already dying: it pays once, when its own death comes.
    if (a->energy <= 0.0f || !D3DCamera.Box_Visible(a->world_min, a->world_max)) continue;
    // Without force a boss only loses half its energy, 80 becoming 40, and pays no score.
    if (a->boss && !force) {
      a->energy *= 0.5f;
      continue;
    }
    a->energy = 0.0f;
    a->killer = player;
    if (player >= 0 && player < PLAYER_COUNT) D3DPlayer.Add_Score(player, a->score_value);
    Raise_Alert(player);
  }
  return 1;
}

bool Aliens::Is_Alien_Alive(int id) const {
  for (const Alien_Record *a = head; a; a = a->next)
    if (a->id == id) return a->energy >= 0.0f;
  return false;
}

// The zero vector stands for no position: an unknown id and a retreating alien both give it.
Vec3 Aliens::Get_Alien_Position(int id) const {
  for (const Alien_Record *a = head; a; a = a->next)
    if (a->id == id) return a->behaviour == ALIEN_RETREAT ? Vec3{0.0f, 0.0f, 0.0f} : a->position;
  return Vec3{0.0f, 0.0f, 0.0f};
}

Vec3 Aliens::Direction_To_Player(const Vec3 &point, int player) const {
  if (player < 0 || player >= PLAYER_COUNT) return Vec3{0.0f, 0.0f, 0.0f};
  const Player_Record &p = D3DPlayer.players[player];
  if (!p.active || Game_State::Stats_Showing_Or_Pending()) return Vec3{0.0f, 0.0f, 0.0f};
  float x = p.position.x - point.x, y = p.position.y - point.y, z = p.position.z - point.z;
  R3AVuzi.Normalise_Max_Component(x, y, z);
  return Vec3{x, y, z};
}

// Only aliens with some red emissive qualify. Squared distances are enough for ranking, the
// earlier alien wins a tie, and position is untouched when nothing is found.
bool Aliens::Nearest_Targetable_Alien(int player, Vec3 &position) const {
  if (player < 0 || player >= PLAYER_COUNT) return false;
  const Vec3 &ship = D3DPlayer.players[player].position;
  bool found = false;
  double best = 0.0;
  for (const Alien_Record *a = head; a; a = a->next) {
    if (a->material.emissive.r <= 0.0f) continue;
    const double d2 = Collision::Distance_Squared_V(&a->position, &ship);
    if (!found || d2 < best) {
      found = true;
      best = d2;
      position = a->position;
    }
  }
  return found;
}

int Aliens::Tail_Segment_Hit(const Alien_Record &a, const Vec3 &point, float radius_factor, int *slot) const {
  const int drawn = a.segments > a.tail_count ? a.segments : a.tail_count;
  // Keeps the count within the matrices held per alien: 0 becomes 1 and 5 becomes 3.
  const int segments = drawn < 1 ? 1 : drawn > ALIENS_MAX_SEGMENTS ? ALIENS_MAX_SEGMENTS : drawn;
  float radius = Aliens_Hit_Scale(a) * 75.0f;
  if (radius < 1.0f) radius = 1.0f;
  // A shrink of zero or less counts as 1, which keeps the division below valid. With a shrink of
  // 2, a radius of 80 goes 80, 40, 20 along the tail.
  const float shrink = a.segment_shrink > 0.0f ? a.segment_shrink : 1.0f;
  for (int i = 0; i < segments; ++i) {
    const int at = Aliens_Ring_Slot(a.tail_cursor, i);
    const Vec3 &p = i == 0 ? a.position : a.tail_ring[at];
    if (Collision::Distance_Squared_V(&p, &point) < radius * radius_factor) {
      if (slot) *slot = at;
      return 1;
    }
    radius /= shrink;
  }
  if (slot) *slot = -1;
  return 0;
}

int Aliens::Ray_Hits_Tail_Segment(const Alien_Record &a, const Vec3 &origin, const Vec3 &direction, float speed,
                                  float frame_time, Vec3 *hit_point, int *slot) const {
  if (slot) *slot = -1;
  const int drawn = a.segments > a.tail_count ? a.segments : a.tail_count;
  const int segments = drawn < 1 ? 1 : drawn > ALIENS_MAX_SEGMENTS ? ALIENS_MAX_SEGMENTS : drawn;
  // The ray covers two frames of travel: speed 100 at 0.02 s gives 4 units for a unit direction.
  const float reach = 2.0f * speed * frame_time;
  const Vec3 end{origin.x + direction.x * reach, origin.y + direction.y * reach, origin.z + direction.z * reach};
  // The box test spares the costlier mesh tests, so the alien's world box must be up to date.
  if (!Box_Bound_Probe(a.world_min, a.world_max, origin, direction)) return 0;
  const bool origin_inside = Collision::Point_In_Box(&a.world_min, &a.world_max, &origin);
  if (Collision::Point_In_Box(&a.world_min, &a.world_max, &end) && !origin_inside) return 0;
  const float length = Vec3_Length(Vec3_Subtract(end, origin));
  CD3DFile_Mesh *mesh = D3DMesh.GetMesh(Aliens_Mesh_Number(a.model));
  if (!mesh) return 0;
  for (int i = 0; i < segments; ++i) {
    float distance = 0.0f;
    Vec3 hit{0.0f, 0.0f, 0.0f};
    // Segments are tried in index order and the first hit within reach is returned, even if a
    // later one is nearer. hit_point is written only on a hit.
    if (Collision::Ray_Intersect(mesh, &a.segment_matrix[i], &origin, &direction, &distance, &hit) &&
        distance < length) {
      if (hit_point) *hit_point = hit;
      if (slot) *slot = Aliens_Ring_Slot(a.tail_cursor, i);
      return 1;
    }
  }
  return 0;
}

float Aliens::Attack_Range_Factor() const { return Aliens_Radar_Factor(); }
