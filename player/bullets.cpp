/*
 * Keeps the pool of live bullets and turns a kind number into a coloured, lit shot. Spawn fills a
 * local record with defaults, Apply_Kind lays the catalogue card and then the owner and mode rules
 * over it, and Enqueue_Bullet copies the result into a free slot and links it at the tail. The
 * slots' in_use marks, the linked list and count describe the same bullets, so they change
 * together on entry and removal. One_Time_Init must come before the first bullet. Zero means
 * failure; a bullet dropped because the game is paused or the pool is full still counts as
 * success.
 */
#include "player/bullets.h"

#include "frontend/finale.h"
#include "frontend/stats.h"
#include "graphics/geometric_shapes.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shadow.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/reservoir.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/asteroids.h"
#include "world/autoplay.h"
#include "world/bomber.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

Bullets D3DBullets;

namespace {

// The byte sizes serve both the allocation and the matching Free, so the two calls agree.
constexpr int kBullet_Bytes = BULLET_RESERVOIR_SIZE * static_cast<int>(sizeof(Bullet_Record));
constexpr int kAttractor_Bytes = BULLET_RESERVOIR_SIZE * static_cast<int>(sizeof(Bullet_Record *));
// Written as three ints a slot and not taken from Attractor_Group: the two must be kept in step.
constexpr int kGroup_Bytes = BULLET_RESERVOIR_SIZE * static_cast<int>(sizeof(int) * 3);
// A search this long means the count and the slots disagree; a sound reservoir finds a slot at once.
constexpr int kCircuit_Breaker = BULLET_RESERVOIR_SIZE - 1;

// The serial for the next bullet. It runs from 0 to BULLET_SERIAL_LIMIT inclusive, then starts at
// 0 again, and a bullet that is later dropped has still used one up.
std::int32_t g_serial = 0;

Gpu_Colour Colour(float r, float g, float b) { return Gpu_Colour{r, g, b, 1.0f}; }

// The kinds whose mesh takes its emissive colour from a ramp say which kind failed in their own words.
const char *Material_Failure(int kind) {
  switch (kind) {
  case 6: return "Bullets::Spawn INCENDIARY_LASER_BOMB - Colour Map FAILED";
  case 7:
  case 47:
  case 68: return "Bullets::Spawn INCENDIARY PACKET LASER - Colour Map FAILED";
  default: return "Bullets::Spawn ALIEN_LASER_0 - Colour Map FAILED";
  }
}

// A failed lookup leaves out as it was and logs the text that belongs to the kind.
int Ramp_Colour(int kind, int ramp, int index, Gpu_Colour &out) {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  if (!Colour_Map::Map_RGB(ramp, index, &r, &g, &b)) return Fail(Material_Failure(kind));
  out = Colour(r, g, b);
  return 1;
}

// Sets only the fields its look needs; the others keep what the record started with. The owner
// must already be in the record, since homing shots and bombs take different colours for a ship
// than for anyone else.
int Build_Material(Bullet_Record &b, Bullet_Kind::Material look) {
  Gpu_Material &m = b.mesh_material;
  const bool ship = Bullets::Ship_Owned(b.owner);
  const Gpu_Colour white = Colour(1.0f, 1.0f, 1.0f);
  switch (look) {
  case Bullet_Kind::NO_MATERIAL: return 1;
  case Bullet_Kind::LASER:
    m.specular = white;
    m.power = 20.0f;
    return Ramp_Colour(b.kind, 14, 115, m.emissive);
  case Bullet_Kind::HOMING:
  case Bullet_Kind::HOMING_CHILD:
    // A ship's homing shots are green, parent and child alike; for other owners the parent is
    // white and the child yellow.
    m.diffuse = ship ? Colour(0.0f, 1.0f, 0.0f) : (look == Bullet_Kind::HOMING ? white : Colour(1.0f, 1.0f, 0.0f));
    m.specular = white;
    m.power = 20.0f;
    return 1;
  case Bullet_Kind::INCENDIARY:
    m.specular = white;
    m.power = 15.0f;
    return Ramp_Colour(b.kind, 19, 0, m.emissive);
  case Bullet_Kind::DEPTH_CHARGE:
    m.specular = white;
    m.emissive = Colour(1.0f, 0.0f, 1.0f);
    m.power = 15.0f;
    return 1;
  case Bullet_Kind::BOMB:
    m.diffuse = ship ? white : Colour(0.0f, 0.0f, 1.0f);
    m.emissive = ship ? Colour(0.1f, 0.1f, 0.1f) : Colour(0.0f, 0.0f, 0.1f);
    m.power = 20.0f;
    return 1;
  case Bullet_Kind::FLARE:
    m.specular = m.emissive = white;
    m.power = 15.0f;
    return 1;
  }
  return 1;
}

int Game_Mode() { return static_cast<int>(D3DSettings.record.game_mode); }

} // namespace

// A second call returns at once and leaves the live bullets alone.
int Bullets::One_Time_Init() {
  TRACE_METHOD("Bullets::One_Time_Init");
  if (reservoir) return 1;
  // Zeroed lazily by the system: only the pages of slots that bullets reach cost memory.
  reservoir = static_cast<Bullet_Record *>(R3AVuzi.Calloc(kBullet_Bytes));
  // Unlike the reservoir, these two blocks are not zeroed: nothing may be read from them before it
  // is written.
  attractors_ = static_cast<Bullet_Record **>(R3AVuzi.Malloc(kAttractor_Bytes));
  groups_ = static_cast<Attractor_Group *>(R3AVuzi.Malloc(kGroup_Bytes));
  if (!reservoir || !attractors_ || !groups_ || !Allocate_Index()) {
    // Cleanup tests each pointer, so it copes with a half-finished set-up, and it leaves reservoir
    // null so that a later call can try again.
    Cleanup();
    return Fail("Bullets::One_Time_Init - R3AVuzi.Malloc FAILED");
  }
  cursor = 0;
  head = tail = nullptr;
  count = 0;
  return 1;
}

int Bullets::Cleanup() {
  TRACE_METHOD("Bullets::Cleanup");
  int ok = 1;
  // The bullets go first, because their records hold the light slots and shadow edge lists that
  // must be given back. A failure here is remembered for the return value, but the memory is freed
  // all the same.
  if (reservoir && !Dequeue_All_Bullets()) ok = Fail("Bullets::Cleanup - Dequeue_All_Bullets FAILED");
  if (reservoir) R3AVuzi.Free(reservoir, kBullet_Bytes);
  if (attractors_) R3AVuzi.Free(attractors_, kAttractor_Bytes);
  if (groups_) R3AVuzi.Free(groups_, kGroup_Bytes);
  Free_Index();
  reservoir = nullptr;
  attractors_ = nullptr;
  groups_ = nullptr;
  cursor = 0;
  head = tail = nullptr;
  count = 0;
  return ok;
}

// Has three outcomes: 1 with stored set to the slot, 1 with stored null when the bullet was
// dropped, and 0 on failure. A caller that wants to touch the bullet must test the pointer, not
// only the return value.
int Bullets::Enqueue_Bullet(const Bullet_Record &record, Bullet_Record **stored) {
  if (stored) *stored = nullptr;
  if (!reservoir) return Fail("Bullets::Enqueue_Bullet - NO Reservoir");
  // Full, or waiting for the clear that a failed search asked for: the bullet is dropped.
  if (count >= BULLET_RESERVOIR_SIZE || clear_requested_) return 1;
  if (cursor < 0 || cursor >= BULLET_RESERVOIR_SIZE) {
    D3DError_Log.Error_Printf("Bullets::Enqueue_Bullet INVALID Reservoir Position %d", cursor);
    return 0;
  }
  int probes = 0;
  if (!Reservoir<Bullet_Record, BULLET_RESERVOIR_SIZE>::Find_Free_After(reservoir, cursor, probes)) {
    // Every slot is linked although the count says otherwise: the list is the truth, so start again from
    // nothing. Never in the middle of a walk of the list: the walk finishes first and the next frame clears.
    D3DError_Log.Error_Printf("Bullets::Enqueue_Bullet - circuit_breaker >= BULLET_RESERVOIR_SIZE-1 - CLEARING ALL "
                              "BULLETS");
    if (walking_) {
      clear_requested_ = true;
      return 1;
    }
    // The bullet that set off the clear is dropped along with the rest, so stored stays null.
    ++circuit_breaker_clears;
    if (!Dequeue_All_Bullets()) return Fail("Bullets::Enqueue_Bullet - Dequeue_All_Bullets FAILED");
    if (!D3DRender.Clear_Queues()) return Fail("Bullets::Enqueue_Bullet - D3DRender.Clear_Queues FAILED");
    return 1;
  }
  // A long search that still found a slot is worth a line in the log, not the loss of every bullet.
  if (probes >= kCircuit_Breaker) D3DError_Log.Log_Printf("Bullets::Enqueue_Bullet circuit breaker %d", probes);
  Bullet_Record &slot = reservoir[cursor];
  // The copy overwrites the whole slot, its links and in_use included, so the mark, the ordinal
  // and the linking must come after it.
  slot = record;
  slot.in_use = 1;
  slot.ordinal = next_ordinal_++;
  if (slot.attracts) attractors_dirty_ = true;
  List_Link_Tail<Bullet_Record, &Bullet_Record::next, &Bullet_Record::previous>(head, tail, &slot);
  ++count;
  Note_Late_Spawn(slot);
  if (stored) *stored = &slot;
  return 1;
}

// Gives back what the bullet holds, then unlinks it. A slot that is not in use returns early, so a
// second call cannot lower count twice. If the edge list cannot be cleaned up, the bullet stays
// linked and counted.
int Bullets::Dequeue_Bullet(Bullet_Record *b) {
  if (!b) return Fail("Bullets::Dequeue_Bullet NULL bullet");
  if (!b->in_use) return 1;
  if (b->has_edge_list) {
    if (!D3DShadow.Cleanup_Edge_List(b->shadow_edge_list))
      return Fail("Bullets::Dequeue_Brick - D3DShadow.Cleanup_Edge_List FAILED");
    b->has_edge_list = 0;
  }
  b->active = 0;
  if (b->light_slot >= 0) {
    D3DLights.Release_Light(b->light_slot);
    // With -1 in place the same light cannot be released a second time.
    b->light_slot = -1;
  }
  List_Unlink<Bullet_Record, &Bullet_Record::next, &Bullet_Record::previous>(head, tail, b);
  b->in_use = 0;
  --count;
  return 1;
}

int Bullets::Dequeue_All_Bullets() {
  Bullet_Record *b = head;
  while (b) {
    // Read before the bullet is unlinked, as its links may not be relied on afterwards.
    Bullet_Record *next = b->next;
    if (!Dequeue_Bullet(b)) return Fail("Bullets::Dequeue_All_Bullets - Dequeue_Bullet FAILED");
    b = next;
  }
  // When count and list disagreed, the decrements alone need not end at zero; setting it here
  // brings them back together.
  head = tail = nullptr;
  count = 0;
  return 1;
}

int Bullets::Play_Sound(int id, float x, float y, float z) { return D3DSfx.Play(id, x, y, z); }

// The pairs follow no arithmetic (10 gives 37, 11 gives 36), so a new alien type needs its own
// case or it fires kind 34.
int Bullets::Alien_Bullet_Kind(int alien_type) {
  switch (alien_type) {
  case 4: return 35;
  case 10: return 37;
  case 11: return 36;
  case 15: return 40;
  case 17: return 38;
  case 25: return 39;
  default: return 34;
  }
}

// The order matters: defaults, card, owner rules, then the values derived from them, and storing
// last. While the game is paused nothing is made, yet the call succeeds with spawned null.
int Bullets::Spawn(int kind, int owner, int colour_index, float size, float strength_factor, Vec3 at, Vec3 direction,
                   Bullet_Record **spawned) {
  if (spawned) *spawned = nullptr;
  if (D3DGlobals.paused) return 1;
  if (kind == BULLET_TWIN_LASER) {
    // Two lasers on the same path that fall harder than one.
    for (int i = 0; i < 2; ++i) {
      Bullet_Record *made = nullptr;
      // Spawned as a plain laser so that the laser's card and strength rules apply; the kind is
      // changed afterwards in the stored slot. When both are stored, spawned points to the second.
      if (!Spawn(BULLET_LASER, owner, colour_index, size, strength_factor, at, direction, &made))
        return Fail("Bullets::Spawn Recursive Spawn FAILED");
      if (made) {
        made->kind = BULLET_TWIN_LASER;
        made->gravity_factor = 5.0f;
        if (spawned) *spawned = made;
      }
    }
    return 1;
  }

  Bullet_Record b{};
  b.serial = g_serial;
  if (++g_serial > BULLET_SERIAL_LIMIT) g_serial = 0;
  b.position = at;
  b.direction = direction;
  b.kind = kind;
  b.owner = owner;
  b.colour_index = colour_index;
  b.size = b.trail_start_scale = size;
  static_assert(sizeof D3DStats.elapsed == sizeof b.spawn_clock);
  // Copies the clock's bits rather than converting its value; the assertion above holds the two
  // fields to one size.
  std::memcpy(&b.spawn_clock, &D3DStats.elapsed, sizeof b.spawn_clock);
  b.active = 1;
  b.sprite_texture = b.trail_texture = 19;
  b.max_direction_length = 0.45f;
  b.spin_rate = 10.0f;
  b.draw_sprite = b.billboard = b.additive = b.smokes = 1;
  b.smoke_type = 15;
  b.incendiary_smoke_type = 4;
  b.bursts_left = 1;
  b.lifespan = 2.0f;
  b.shrink_rate = 0.25f;
  b.gravity_factor = 0.575f;
  b.light_slot = -1;
  // Here -1 means not chosen; after the card is applied, what is still -1 takes the bullet's final
  // ramp and index.
  b.base_ramp = b.base_index = -1;
  b.tail_ring_spin = 200.0f;
  b.brick_hit_sound = SFX_HULL_HIT;
  b.mesh_spin_axis = Vec3{0.0f, 1.0f, 0.0f};
  // Only a starting value: a card that says ON or OFF replaces it.
  b.gravity = Players_Side(owner) && kind != 24 ? 1 : 0;
  // The owner is an index into players only when Ship_Owned says so; the test must come before the
  // access.
  if (Ship_Owned(owner)) b.bounce = D3DPlayer.players[owner].bounce;

  // Guards the index into Bullet_Kinds. An unknown kind still flies with the defaults, and only
  // the first one is logged.
  if (kind >= 0 && kind < BULLET_KINDS) {
    if (!Apply_Kind(b, owner, colour_index, size)) return 0;
  } else if (!bad_kind_logged_) {
    bad_kind_logged_ = true;
    D3DError_Log.Log_Printf("Bullets::Spawn - kind %d has no card: defaults only", kind);
  }

  // Must follow Apply_Kind, since both the card and the owner rules can make this a mesh bullet.
  if (b.mesh_bullet) {
    b.mesh = D3DMesh.GetMesh(b.mesh_id);
    if (!D3DMesh.Get_Bounding_Box(b.mesh_id, &b.mesh_box_min, &b.mesh_box_max))
      return Fail("Bullets::Spawn - D3DMesh.Get_Bounding_Box FAILED");
  } else {
    b.mesh = nullptr;
  }
  if (!Colour_Map::Map_RGB(b.colour_ramp, b.colour_index, &b.red, &b.green, &b.blue))
    return Fail("Bullets::Spawn Map RGB FAILED");
  if (b.base_ramp == -1) b.base_ramp = b.colour_ramp;
  if (b.base_index == -1) b.base_index = b.colour_index;
  // The fraction is cut off: strength 5 with a factor of 0.5 gives 2, and 1 with the same factor
  // gives 0.
  b.strength = static_cast<std::int32_t>(static_cast<float>(b.strength) * strength_factor);
  if (b.strength < 0) b.strength = 0;
  if (Ship_Owned(owner) && D3DPlayer.players[owner].slow_bullets_time > 0.0f && kind != BULLET_BOMB) b.speed *= 0.5f;
  if (b.trail_length > BULLET_TRAIL_LIMIT) b.trail_length = BULLET_TRAIL_LIMIT;
  b.trail_length_copy = b.trail_length;
  b.mesh_scale_copy = b.mesh_scale;
  for (Vec3 &t : b.trail_directions)
    t = direction;
  if (b.has_light) {
    // The range goes by the size the caller passed, not by b.size, which the card may have
    // replaced: size 2 gives 40, or 100 in attract play.
    const bool attract = D3DPlayer.Attract_Play();
    b.light_slot = D3DLights.Request_Light({.position = at,
                                            .map = b.colour_ramp,
                                            .index = b.colour_index,
                                            .range = size * (attract ? 50.0f : 20.0f),
                                            .attenuation1 = attract ? 0.1f : 0.5f});
  }
  Bullet_Record *stored = nullptr;
  // The light is requested first so that the stored copy carries its slot. Until a copy is stored
  // no bullet owns that light, so both the failed and the dropped case must release it here.
  if (!Enqueue_Bullet(b, &stored)) {
    if (b.light_slot >= 0) D3DLights.Release_Light(b.light_slot);
    return Fail("Bullets::Spawn - Enqueue_Bullet FAILED");
  }
  // A dropped bullet gives its light back.
  if (!stored && b.light_slot >= 0) D3DLights.Release_Light(b.light_slot);
  if (spawned) *spawned = stored;
  return 1;
}

namespace {

// The catalogue's fields, in their fixed order: the spin and the burst count draw from the random
// generator, and replays depend on the order of the draws.
void Copy_Kind_Fields(Bullet_Record &b, const Bullet_Kind &k, bool players_side, int colour_index, float size) {
  // Texture 0 on the card means no sprite is drawn; sprite_texture then keeps its default.
  b.draw_sprite = k.sprite_texture ? 1 : 0;
  if (k.sprite_texture) b.sprite_texture = k.sprite_texture;
  if (k.sprite_size > 0.0f) b.size = k.sprite_size;
  if (k.mesh_id >= 0) {
    b.mesh_bullet = 1;
    b.mesh_id = k.mesh_id;
    // With the flag set, size 2 and a card scale of 0.5 give 1.0; without it the card's 0.5 stands
    // whatever the size.
    b.mesh_scale = k.mesh_scale_by_size ? size * k.mesh_scale : k.mesh_scale;
  }
  b.speed = k.speed;
  b.strength = k.strength;
  b.lifespan = k.lifespan;
  b.colour_ramp = k.ramp;
  // A negative index on the card leaves the choice to the caller's colour.
  b.colour_index = k.ramp_index >= 0 ? k.ramp_index : colour_index;
  b.trail_length = k.trail_length;
  b.trail_divisor = k.trail_divisor;
  b.explosion_ramp = k.explosion_ramp;
  b.smoke_ramp = k.smoke_ramp;
  if (k.gravity == Bullet_Kind::ON) b.gravity = 1;
  if (k.gravity == Bullet_Kind::OFF) b.gravity = 0;
  if (k.gravity_factor >= 0.0f) b.gravity_factor = k.gravity_factor;
  b.rides_scroll = k.scroll == Bullet_Kind::EVERY_OWNER || (k.scroll == Bullet_Kind::PLAYERS_SIDE && players_side);
  if (k.alpha) b.additive = 0;
  if (k.no_billboard) b.billboard = 0;
  b.shrinks = k.shrinks;
  if (k.shrink_rate > 0.0f) b.shrink_rate = k.shrink_rate;
  if (k.no_smoke) b.smokes = 0;
  if (k.smoke_type) b.smoke_type = k.smoke_type;
  if (k.max_direction > 0.0f) b.max_direction_length = k.max_direction;
  if (k.attraction != 0.0f) {
    b.attracts = 1;
    b.attraction_weight = k.attraction;
  }
  // The starting angle, 0 to 359 whole degrees, is drawn only for kinds that spin; drawing it for
  // others would shift every later random number.
  if (k.spin != 0.0f) {
    b.rotate_sprite = 1;
    b.sprite_axis = Vec3{0.0f, 0.0f, 1.0f};
    b.spin_rate = k.spin;
    b.sprite_angle = static_cast<float>(std::rand() % 360);
  }
  if (k.glow_texture) {
    b.glow = 1;
    b.glow_texture = k.glow_texture;
    b.glow_ramp = k.glow_ramp;
    b.glow_index = k.glow_index >= 0 ? k.glow_index : colour_index;
    // The sign carries a choice: -1.5 at size 2 gives a glow of 3.0 that does not rotate, while
    // 1.5 is taken as it is and rotates.
    b.glow_scale = k.glow_scale < 0.0f ? size * -k.glow_scale : k.glow_scale;
    b.glow_rotates = k.glow_scale < 0.0f ? 0 : 1;
  }
  b.has_light = k.light;
  if (k.incendiary) {
    b.incendiary = 1;
    b.fuse_time = k.fuse;
    // A count of 8 with a spread of 5 gives 8 to 12. A spread of 0 draws nothing, which also
    // avoids a division by zero.
    b.burst_count = k.burst_count + (k.burst_spread > 0 ? std::rand() % k.burst_spread : 0);
    b.burst_kind = k.burst_kind;
    b.burst_pattern = k.burst_pattern;
    b.burst_size = size * k.burst_size_factor + k.burst_size_add;
    // One wave: the fuse runs out once and the bullet bursts and ends.
    b.burst_waves = 1;
  }
  b.trail_colour_cycles = k.trail_colour_cycles;
  b.trail_colour_step = k.trail_colour_step;
  b.shadow = k.shadow;
}

// What the owner, the game mode and the moment decide.
void Apply_Owner_And_Mode(Bullet_Record &b, int owner, bool players_side, bool ship, int mode) {
  // Runs after the card's fields are copied, so what is set here wins.
  switch (b.kind) {
  case BULLET_LASER:
    // On the players' side autoplay gives 5 before the mode is looked at; modes 1 and 2 give 3 and
    // the others 4. Any other owner's laser has strength 0.
    b.strength = players_side ? (D3DAutoplay.on ? 5 : (mode == 1 || mode == 2 ? 3 : 4)) : 0;
    b.lifespan = D3DCamera.overhead ? 2.0f : (D3DBomber.fly_in ? 1.15f : 0.85f);
    break;
  case BULLET_HOMING:
  case BULLET_HOMING_CHILD:
    if (b.kind == BULLET_HOMING) {
      b.strength = mode == 2 ? 3 : (mode == 1 ? 2 : 1);
      // Gives 5.0 to 13.9 in steps of 0.1; the child below gets 1.0 to 4.9.
      b.lifespan = 5.0f + static_cast<float>(std::rand() % 90) * 0.1f;
      b.homes_on_player = 1;
      b.target_player = D3DPlayer.Pick_Target_Player();
    } else {
      b.strength = mode == 2 ? 2 : 1;
      b.lifespan = 1.0f + static_cast<float>(std::rand() % 40) * 0.1f;
    }
    if (ship) b.colour_index = 180;
    break;
  case BULLET_SHIELD:
    // A running finale overrides the owner's own colour.
    b.colour_ramp = D3DFinale.running ? 14 : (owner == 0 ? 13 : 29);
    b.explosion_ramp = b.glow_ramp = b.colour_ramp;
    break;
  case BULLET_ASTEROID_SEEKER:
    if (D3DPlayer.Attract_Play()) {
      b.lifespan = 45.0f;
      b.mesh_bullet = 1;
      b.mesh_id = 29;
      b.mesh_scale = 0.01f;
      b.has_light = 1;
    }
    break;
  case 16:
    if (mode == 2) b.speed = 20.0f;
    break;
  case BULLET_SHRAPNEL:
    if (!players_side) {
      b.strength = 5;
      b.colour_ramp = 26;
      b.colour_index = 3;
      b.glow_ramp = 26;
      b.glow_index = 309;
    }
    break;
  case BULLET_BOUNCER: b.bounce = 1; break;
  case 24: b.explosion_ramp = b.smoke_ramp = owner == 1 ? 32 : 37; break;
  // Takes the burst count already rolled from the card, so it depends on Copy_Kind_Fields having
  // run; Spawn's strength factor is applied to it later.
  case 32: b.strength = b.burst_count; break;
  case BULLET_HEALER: b.brick_hit_sound = SFX_EJECT_CREDIT; break;
  case BULLET_SPARKLER: b.colour_index = std::rand() % 360; break;
  case BULLET_BOMB:
    b.speed = ship ? 75.0f : 25.0f;
    b.colour_ramp = b.explosion_ramp = ship ? 47 : 27;
    b.rides_scroll = ship && D3DAsteroids.storm;
    break;
  case BULLET_FLARE: {
    // The capsule points along its flight.
    b.mesh_tilt_axis = Vec3{0.0f, 0.0f, 1.0f};
    // Degrees from straight up: direction (0, 1) gives 0, (1, 0) gives -90 and (-1, 0) gives 90.
    b.mesh_tilt_angle = std::atan2(-b.direction.x, b.direction.y) * 57.29578f;
    break;
  }
  default: break;
  }
}

} // namespace

// The kind must already lie within the catalogue; Spawn checks that. A failed material ends the
// spawn before any light has been requested.
int Bullets::Apply_Kind(Bullet_Record &b, int owner, int colour_index, float size) {
  const Bullet_Kind &k = Bullet_Kinds[b.kind];
  const bool players_side = Players_Side(owner), ship = Ship_Owned(owner);
  const int mode = Game_Mode();

  Copy_Kind_Fields(b, k, players_side, colour_index, size);
  Apply_Owner_And_Mode(b, owner, players_side, ship, mode);
  // The shield's glow follows the caller's colour, whatever index the card chose.
  if (b.kind == BULLET_SHIELD) b.glow_index = colour_index;
  return Build_Material(b, k.material);
}

int Bullets::Spawn_Homing(int kind, int owner, int homing_target_id, int colour_index, float size,
                          float strength_factor, Vec3 at, Vec3 direction) {
  Bullet_Record *made = nullptr;
  if (!Spawn(kind, owner, colour_index, size, strength_factor, at, direction, &made))
    return Fail("Bullets::Spawn_Homing - Spawn FAILED");
  // The target is written into the stored slot after the spawn; a dropped bullet has none, and
  // that is no failure.
  if (made) made->homing_target_id = homing_target_id;
  return 1;
}

int Bullets::Geometric_Bullet(int shape, int kind, int owner, int colour_index, float size, Vec3 at, float scale) {
  if (shape < 0 || shape >= kNum_Geometric_Shapes) {
    D3DError_Log.Error_Printf("Bullet::Geometric_Bullet - INVALID shape %d expected [0..%d]", shape,
                              kNum_Geometric_Shapes);
    return 0;
  }
  const Geometric_Shape &s = Geometric_Shapes[shape];
  return Spawn_On_Points(s.points, s.float_count, kind, owner, colour_index, size, at, scale);
}

// Fires one bullet per vertex, all from the same place, with the scaled vertex as its direction.
// Three floats make a vertex and a remainder is ignored: 8 floats give 2. Null points fire
// nothing, but the sound still plays.
int Bullets::Spawn_On_Points(const float *points, int float_count, int kind, int owner, int colour_index, float size,
                             Vec3 at, float scale) {
  const int vertices = points ? float_count / 3 : 0;
  for (int i = 0; i < vertices; ++i) {
    const float *v = points + i * 3;
    if (v[0] + v[1] + v[2] == 0.0f) continue;
    // Stepped before use, so the first bullet has the colour after the caller's: from 358 the
    // bullets get 359, 0, 1. A skipped vertex uses up no colour.
    if (++colour_index >= 360) colour_index = 0;
    if (!Spawn(kind, owner, colour_index, size, 1.0f, at, {v[0] * scale, v[1] * scale, v[2] * scale}))
      return Fail("Bullets.Geometric Bullet - Bullets.Spawn FAILED");
  }
  // One sound serves the whole burst, played at its centre after the last bullet.
  if (!Play_Sound(SFX_SMART_BOMB, at.x, at.y, at.z)) return Fail("Bullets.Geometric Bullet - D3DSfx.Play FAILED");
  return 1;
}
