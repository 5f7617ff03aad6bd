/*
 * Runs the rocks and power spheres of the overhead field, from creation to break-up, and ends an
 * asteroid storm when its time is over. Map objects, the random generator and shattering rocks
 * each fill a local record that is appended to one linked list. Frame_Move walks that list once a
 * frame: collisions, age and bullets merely lower a rock's energy, and the walk then either draws
 * the rock or, at zero energy, plays out its destruction and removes it. The counts by which new
 * rocks are limited are refreshed at the end of that walk, so during a frame they still show the
 * one before.
 */
#include "world/asteroids.h"

#include "effects/effect_random.h"
#include "graphics/asset_ids.h"

#include "effects/bonus.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "effects/vapours.h"
#include "frontend/controls.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/secret.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/heap_list.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/level_format.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

Asteroids D3DAsteroids;

namespace {

// Compared with the zone's own quota, before the scroll speed caps it.
constexpr float kStorm_Quota = 90.0f;
constexpr float kStorm_Length = 180.0f;
constexpr float kMap_Toughness = 40.0f;
// Read on the same clock as kStorm_Length, so the second ending comes 10 after the first, not 190
// after it.
constexpr float kStorm_Overtime = 190.0f;
constexpr float kStorm_Retry = 10.0f;
constexpr float kStorm_Text_Seconds = 3.0f;
constexpr int kStorm_Bonus = 10000;
constexpr float kAlien_Ram_Reach = 0.5f; // squared

// Gives -100 to 99.6 in steps of 0.4, in degrees, as Draw turns the angle into radians. A draw of
// 400 gives (40 - 25) * 4 = 60.
float Spin_Rate() { return (static_cast<float>(std::rand() % 500) * 0.1f - 25.0f) * 4.0f; }

// Relies on the sphere models having the highest numbers; a rock model added after them would be
// treated as a sphere.
bool Is_Sphere(int model) { return model >= ASTEROID_POWERUP_SPHERE; }

// The colour channel of a power sphere: red for the medipak, green for gold, blue for powerups.
int Sphere_Channel(int model) {
  if (model == ASTEROID_MEDIPAK_SPHERE) return 0;
  if (model == ASTEROID_GOLD_SPHERE) return 1;
  return 2;
}

// Alpha is set to 1, so a see-through material has to lower it afterwards, as Sphere_Materials
// does for the glass.
Gpu_Colour Channel_Colour(int channel, float value) {
  Gpu_Colour c{0.0f, 0.0f, 0.0f, 1.0f};
  (channel == 0 ? c.r : channel == 1 ? c.g : c.b) = value;
  return c;
}

} // namespace

int Asteroids::Weapon_Points(float point_size) {
  const int points = static_cast<int>(point_size * 2500.0f) / 10 * 10;
  return points < 10 ? 10 : points;
}

int Asteroids::One_Time_Init() {
  TRACE_METHOD("Asteroids::One_Time_Init");
  return 1;
}

int Asteroids::Cleanup() {
  TRACE_METHOD("Asteroids::Cleanup");
  return Dequeue_All_Asteroids();
}

// The new record becomes the tail, which is how Shatter reaches the piece it has just added. The
// record passed in can be a local of the caller.
int Asteroids::Enqueue_Asteroid(const Asteroid_Record &record) {
  if (!Heap_Append(head, tail, listed, record)) return Fail("Asteroids::Enqueue_Asteroid():R3AVuzi.Malloc FAILED");
  return 1;
}

// The light goes back first, because its slot number is kept in the record that is about to be
// removed. The pointer must not be used after this call.
int Asteroids::Dequeue_Asteroid(Asteroid_Record *a) {
  if (!a) return Fail("Asteroids::Dequeue_Asteroid NULL asteroid");
  if (a->light_slot != -1) D3DLights.Release_Light(a->light_slot);
  Heap_Remove(head, tail, listed, a);
  return 1;
}

int Asteroids::Dequeue_All_Asteroids() {
  while (head)
    if (!Dequeue_Asteroid(head)) return 0;
  // Without this the figures of the emptied list would stand until the next full Frame_Move.
  // Clearing the latch lets a later storm run through its ending from the start.
  count = map_count = visible_map_count = power_spheres = 0;
  storm_end_latch = 0;
  return 1;
}

int Asteroids::Dequeue_Map_Asteroids() {
  for (Asteroid_Record *a = head, *next; a; a = next) {
    // The successor is read first, since the current record may be gone by the end of this step.
    next = a->next;
    if (a->map_placed && !Dequeue_Asteroid(a)) return 0;
  }
  return 1;
}

// The box stored here is in mesh space; Construct_Bounding_Box scales and moves it into the world
// each frame. A result of 0 means that the box could not be had, and the spawners then give up
// before the rock is listed.
int Asteroids::Fill_Mesh(Asteroid_Record &a, int mesh_number) {
  a.mesh_number = mesh_number;
  a.mesh = D3DMesh.GetMesh(mesh_number);
  if (!D3DMesh.Get_Bounding_Box(mesh_number, &a.mesh_box_min, &a.mesh_box_max)) return 0;
  return Collision::Maximise_Bounding_Box(&a.mesh_box_min, &a.mesh_box_max);
}

// A generated sphere gets a grey frame and half-transparent tinted glass; otherwise the frame
// takes the tint and the glass keeps its cleared material. The core's diffuse colour matters
// beyond drawing, as Lights derives the sphere's light from it.
void Asteroids::Sphere_Materials(Asteroid_Record &a, bool generated) {
  const int c = Sphere_Channel(a.model);
  a.core_material = {};
  a.glass_material = {};
  a.frame_material = {};
  a.core_material.diffuse = Channel_Colour(c, 1.0f);
  a.core_material.specular = Channel_Colour(c, 1.0f);
  if (generated) {
    a.frame_material.diffuse = {0.75f, 0.75f, 0.75f, 1.0f};
    a.frame_material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    a.glass_material.diffuse = Channel_Colour(c, 0.75f);
    a.glass_material.diffuse.a = 0.5f;
    a.glass_material.specular = Channel_Colour(c, 0.5625f);
  } else {
    a.frame_material.diffuse = Channel_Colour(c, 0.5f);
    a.frame_material.specular = Channel_Colour(c, 0.25f);
  }
  a.core_material.power = a.glass_material.power = a.frame_material.power = 20.0f;
}

int Asteroids::Spawn(int model, float x, float y, float z, float vx, float vy, float vz, float size) {
  if (model < 0 || model >= ASTEROID_MODELS) {
    D3DError_Log.Error_Printf("Asteroids::Spawn - INVALID type %d [range 0..%d]", model, ASTEROID_MODELS - 1);
    return 0;
  }
  // A full field is no error: the call returns 1 and adds nothing. Since count is refreshed only
  // by Frame_Move, several pieces spawned in the same frame are all measured against the same
  // number.
  if (count > ASTEROID_SPAWN_LIMIT) return 1;
  Asteroid_Record a{};
  a.model = model;
  a.position = {x, y, z};
  a.velocity = {vx, vy, vz};
  a.spin_axis = {Effect_Spread(), Effect_Spread(), Effect_Spread()};
  a.spin_rate = Spin_Rate();
  a.size = a.point_size = size;
  a.scale = {size, size, size};
  // Energy and ram strength grow with size, so size 0.5 has 24 energy and rams for 6.25. The
  // shrinking rock has a fixed, tiny ram strength instead.
  a.energy = size * 48.0f;
  a.ram_strength = model == ASTEROID_SHRINKING_ROCK ? 0.05f : size * 12.5f;
  // Worth 2400 times the size, held between 1000 and 5000: size 0.2 would give 480 and is raised
  // to 1000, while size 0.5 gives 1200.
  a.value = std::clamp((a.scale.x + a.scale.y) * 1200.0f, 1000.0f, 5000.0f);
  a.size_squared = size * size;
  a.radius = size * 3.5f;
  a.speed_factor = 2.0f;
  a.colour_ramp = 14;
  a.lifespan = 120.0f;
  a.shield_toughness = -1.0f;
  a.light_slot = -1;
  a.world_matrix = Mat_Identity();
  if (Is_Sphere(model)) Sphere_Materials(a, false);
  // The spheres share one mesh for their box and collision, whatever they carry, while a rock's
  // mesh number follows from its model.
  if (!Fill_Mesh(a, Is_Sphere(model) ? MESH_POWER_SPHERE : ASTEROID_FIRST_MESH + model)) return 0;
  if (!Enqueue_Asteroid(a)) return Fail("Asteroids::Spawn - Enqueue_Asteroid FAILED");
  if (!tail) return Fail("Asteroids::Spawn - NULL Tail");
  D3DStats.Count_Total(STATS_PAIR_ASTEROIDS);
  return 1;
}

int Asteroids::Spawn_From_Map(int model, const Vec3 &position, const Vec3 &scale, float value, float energy,
                              float speed_factor) {
  if (model < 0 || model >= ASTEROID_MODELS) {
    D3DError_Log.Error_Printf("Asteroids::Spawn_From_Map - INVALID type %d [range 0..%d]", model, ASTEROID_MODELS - 1);
    return 0;
  }
  (void)value;
  Asteroid_Record a{};
  a.model = model;
  a.position = position;
  a.scale = scale;
  a.size = a.point_size = scale.x;
  a.radius = scale.x * 3.5f;
  a.size_squared = scale.x * scale.y;
  // A level may give the energy; one that does not takes it from the rock's size. (A given energy used to
  // leave the rock with none, so it broke up on its first frame.)
  a.energy = energy > 0.0f ? energy : scale.x * scale.y * 5.0f + 1.0f;
  // Map rocks may be stretched, so energy and ram strength use width times height, while size and
  // radius take the width alone. A scale of 2 by 3 rams for 3 and, with no energy given, starts
  // with 31.
  a.ram_strength = scale.x * scale.y * 0.5f;
  a.value = std::clamp((scale.x + scale.y) * 1000.0f, 1000.0f, 5000.0f);
  a.speed_factor = speed_factor > 0.0f ? speed_factor : 3.0f;
  // A lifespan this long does not run out in play, so a map rock stays until it is destroyed. The
  // shrinking rock is the exception, with 10 to 19.
  a.lifespan = 100000000.0f;
  if (model == ASTEROID_SHRINKING_ROCK) {
    a.lifespan = 10.0f + static_cast<float>(std::rand() % 10);
    a.ram_strength = 0.05f;
  }
  // Map rocks drift down the field, against the scroll, at -1 to -0.801, and Frame_Move multiplies
  // that by the speed factor.
  a.velocity = {0.0f, static_cast<float>(std::rand() % 200) * 0.001f - 1.0f, 0.0f};
  a.spin_axis = {Effect_Spread(), Effect_Spread(), Effect_Spread()};
  a.spin_rate = Spin_Rate();
  a.map_placed = 1;
  a.colour_ramp = 14;
  a.shield_toughness = model >= ASTEROID_SHRINKING_ROCK ? kMap_Toughness : -1.0f;
  a.light_slot = -1;
  a.world_matrix = Mat_Identity();
  // Map-placed spheres look like the generated ones.
  if (Is_Sphere(model)) Sphere_Materials(a, true);
  if (!Fill_Mesh(a, Is_Sphere(model) ? MESH_POWER_SPHERE : ASTEROID_FIRST_MESH + model)) return 0;
  if (!Enqueue_Asteroid(a)) return Fail("Asteroids::Spawn_From_Map - Enqueue_Asteroid FAILED");
  if (!tail) return Fail("Asteroids::Spawn_From_Map - NULL Tail");
  D3DStats.level_counters[3] += 1;
  D3DStats.Count_Total(STATS_PAIR_ASTEROIDS);
  return 1;
}

// A map object's type is a mesh number, so the first asteroid mesh is subtracted to get the model.
// A type that is no asteroid falls outside the model range, and Spawn_From_Map logs and refuses
// it.
int Asteroids::Spawn_From_Map_Object(const Level_Map_Object &o) {
  return Spawn_From_Map(o.type - ASTEROID_FIRST_MESH, {o.position.x, o.position.y, o.position.z},
                        {o.scale.x, o.scale.y, o.scale.z}, o.points, o.energy, o.motion_rate);
}

int Asteroids::Generate_Random_Asteroid() {
  Asteroid_Record a{};
  const float render_distance = D3DSettings.record.render_distance;
  a.position.x = Effect_Spread() * 50.0f;
  // Placed ahead of the scroll line by a share of the render distance, so a longer view also moves
  // the new rocks further out.
  a.position.y = (Effect_Spread() + 2.0f) * render_distance + D3DWarp.distance;
  float z = Effect_Spread() * (D3DCamera.overhead ? 40.0f : 10.0f);
  // Heights near the ships' plane are flattened onto it, and so is one in five of the others: 4
  // becomes 0, while -5 mostly stays. The second draw is made only when the height lies outside
  // the band, so reordering the test would shift the random numbers that follow.
  if ((z > -3.0f && z < 7.0f) || std::rand() % 5 == 0) z = 0.0f;
  a.position.z = z;
  a.speed_factor = 2.0f;
  a.lifespan = 120.0f;
  a.light_slot = -1;
  a.spin_axis = {Effect_Spread(), Effect_Spread(), Effect_Spread()};
  a.spin_rate = Spin_Rate();
  // Once two spheres are in play the draw is limited to the three lowest model numbers, away from
  // the spheres at the top of the range.
  a.model = power_spheres >= 2 ? std::rand() % 3 : std::rand() % 6;
  // The generator makes no shrinking rocks; that draw counts as a second chance for ROCK_A.
  if (a.model == ASTEROID_SHRINKING_ROCK) a.model = ASTEROID_ROCK_A;
  float size;
  if (Is_Sphere(a.model)) {
    size = 0.045f;
  } else if (D3DCamera.overhead) {
    // In the overhead view one rock in five may be large, from 0.05 up to 1.849, while the rest
    // stop at 0.849.
    size = std::rand() % 5 == 0 ? static_cast<float>(std::rand() % 1800) * 0.001f + 0.05f
                                : static_cast<float>(std::rand() % 800) * 0.001f + 0.05f;
  } else {
    size = static_cast<float>(std::rand() % 600) * 0.001f + 0.05f;
  }
  a.size = a.point_size = size;
  a.scale = {size, size, size};
  a.energy = size * 30.0f;
  a.value = std::clamp((a.scale.x + a.scale.y) * 1200.0f, 1000.0f, 5000.0f);
  a.radius = size * 3.5f;
  a.size_squared = size * size;
  a.ram_strength = size * 12.5f;
  a.colour_ramp = 14;
  a.shield_toughness = -1.0f;
  a.world_matrix = Mat_Identity();
  if (Is_Sphere(a.model)) Sphere_Materials(a, true);
  if (!Fill_Mesh(a, Is_Sphere(a.model) ? MESH_POWER_SPHERE : ASTEROID_FIRST_MESH + a.model)) return 0;
  if (!Enqueue_Asteroid(a)) return 0;
  D3DStats.Count_Total(STATS_PAIR_ASTEROIDS);
  return 1;
}

// The box follows the position and point_size but not the spin, so it serves as a quick first test
// before the exact ray test against the mesh.
int Asteroids::Construct_Bounding_Box(Asteroid_Record &a) {
  a.world_box_min = Vec3_Add(Vec3_Scale(a.mesh_box_min, a.point_size), a.position);
  a.world_box_max = Vec3_Add(Vec3_Scale(a.mesh_box_max, a.point_size), a.position);
  return 1;
}

int Asteroids::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("Asteroids::Frame_Move");
  if (!D3DCamera.overhead) return 1;
  int zone_quota = 0;
  if (!D3DZones.Num_Asteroids(zone_quota)) zone_quota = 0;
  // The storm is judged by the zone's full quota and the cap comes after: a zone asking for 100 at
  // scroll speed 40 is a storm, yet keeps only 40 rocks in play.
  storm = static_cast<float>(zone_quota) >= kStorm_Quota;
  quota = std::min(zone_quota, static_cast<int>(D3DPlayer.scroll_speed));

  int live = 0, placed = 0, placed_visible = 0, spheres = 0;
  const float scroll = D3DWarp.distance;
  for (Asteroid_Record *a = head, *next; a; a = next) {
    // Taken before anything can remove this rock. Pieces from Shatter go to the end of the list,
    // so they are met later in this same walk unless the rock that broke was the last one.
    next = a->next;
    ++live;
    if (a->map_placed) ++placed;
    if (Is_Sphere(a->model)) {
      ++spheres;
      Lights(*a, 0);
    }
    // Built before the move, so the collision and visibility tests of this frame use the box of
    // the position the rock had at its start.
    Construct_Bounding_Box(*a);
    if (!D3DGlobals.paused) a->position = Vec3_Add(a->position, Vec3_Scale(a->velocity, a->speed_factor * frame_time));
    a->spin_angle += a->spin_rate * frame_time;
    if (!Bounce(*a)) return 0;
    if (!Collision(*a, frame_time)) return 0;
    if (a->model == ASTEROID_SHRINKING_ROCK) {
      if (!D3DExplosions.Explode(EXPLOSION_SPARKS, 1, a->colour_ramp, a->size * 2.0f, a->position)) return 0;
      D3DVapours.Spawn(1, a->size * 10.0f, 14, 37, a->position, {a->position.x, a->position.y, a->position.z - 1.0f});
    }
    Lifespan(*a, frame_time);

    if (a->energy > 0.0f) {
      const bool visible = D3DCamera.Box_Visible(a->world_box_min, a->world_box_max);
      const bool gone = a->position.y < scroll - 40.0f || (a->position.y < scroll - 160.0f && !visible);
      // Left behind by the scroll, a rock is dropped without explosion or score. Map rocks are
      // exempt, and a sphere that still holds a light waits until Lights has given the slot back.
      if (!a->map_placed && gone && a->light_slot == -1) {
        if (!Dequeue_Asteroid(a)) return 0;
        continue;
      }
      if (visible) {
        if (!Draw(*a)) return 0;
        if (a->map_placed) ++placed_visible;
      }
      continue;
    }
    // Destroyed reads the position, size and model, so it has to run before the record is removed.
    if (!Destroyed(*a)) return 0;
    if (!Dequeue_Asteroid(a)) return 0;
  }
  // Rocks removed during this walk are still included, so their places are free only from the next
  // frame on.
  count = live;
  map_count = placed;
  visible_map_count = placed_visible;
  power_spheres = spheres;
  // At most one rock is generated a frame, so an empty field fills up gradually instead of all at
  // once.
  if (count < quota && !Generate_Random_Asteroid()) return 0;
  if (!Side_Sprites()) return 0;
  return Storm_End(frame_time);
}

int Asteroids::Draw(Asteroid_Record &a) {
  // The factor turns degrees into radians. The matrix is rebuilt only here, for visible rocks, and
  // Collision runs earlier in the frame, so its ray test uses the matrix of the last time the rock
  // was drawn.
  R3AVuzi.Build_World_Matrix(&a.world_matrix, a.scale, 1, a.spin_axis, a.spin_angle * 0.017453292f, a.position);
  const std::uint8_t fog = D3DCamera.overhead;
  if (Is_Sphere(a.model)) return Render_Power_Sphere(a, fog);
  a.mesh = D3DMesh.GetMesh(a.mesh_number);
  D3DRender.Enqueue_Mesh({.mesh_number = a.mesh_number,
                          .mesh = a.mesh,
                          .world = &a.world_matrix,
                          .position = a.position,
                          .box_min = &a.world_box_min,
                          .box_max = &a.world_box_max,
                          .specular_power = 20.0f,
                          .shadow = D3DGlobals.shadows,
                          .fog = fog,
                          .fog_start = D3DGlobals.near_plane,
                          .fog_end = D3DGlobals.far_plane});
  return 1;
}

int Asteroids::Render_Power_Sphere(Asteroid_Record &a, std::uint8_t fog) {
  // The entry takes addresses inside the record for the matrix, box and material. Frame_Move fits
  // this by not removing a rock in the step that draws it.
  const auto part = [&](int mesh, std::uint8_t transparent, const Gpu_Material &material, std::uint8_t part_fog) {
    D3DRender.Enqueue_Mesh({.mesh_number = mesh,
                            .mesh = D3DMesh.GetMesh(mesh),
                            .world = &a.world_matrix,
                            .position = a.position,
                            .box_min = &a.world_box_min,
                            .box_max = &a.world_box_max,
                            .transparent = transparent,
                            .material = &material,
                            .fog = part_fog,
                            .fog_start = D3DGlobals.near_plane,
                            .fog_end = D3DGlobals.far_plane});
  };
  part(MESH_POWER_SPHERE_FRAME, 0, a.frame_material, fog);
  part(MESH_POWER_SPHERE_GLASS, 1, a.glass_material, 0);
  part(MESH_POWER_SPHERE_CORE, 0, a.core_material, fog);
  return 1;
}

int Asteroids::Lights(Asteroid_Record &a, int) {
  // The light fades in a straight line with the distance from the scroll line: at a render
  // distance of 100, a sphere 75 away gets 0.25. The floor of 50 keeps the divisor well above
  // zero.
  const float distance = std::max(D3DSettings.record.render_distance, 50.0f);
  const float f = std::clamp(1.0f - std::fabs(a.position.y - D3DWarp.distance) / distance, 0.0f, 1.0f);
  const bool wanted = f > 0.01f;
  // The slot doubles as the state: -1 means no light is held. If the request itself yields -1, the
  // next frame simply asks again. A new light starts white and takes the sphere's colour from the
  // next call on.
  if (a.light_slot == -1) {
    if (!wanted) return 1;
    a.light = {};
    a.light.type = GPU_LIGHT_POINT;
    a.light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    a.light.range = 60.0f;
    a.light.falloff = 1.0f;
    a.light.attenuation1 = 0.0375f;
    a.light.position = {a.position.x, a.position.y, a.position.z};
    a.light_slot = D3DLights.Request_Attached_Light(a.light, {.rise_rate = 0.0f, .fall_rate = 0.0f, .cycles = 0}, 0);
    return 1;
  }
  // Releasing the slot frees the light for others and also lets Frame_Move drop a sphere that has
  // been left behind.
  if (!wanted) {
    D3DLights.Release_Light(a.light_slot);
    a.light_slot = -1;
    return 1;
  }
  a.light_factor = f;
  const float r = std::clamp(a.core_material.diffuse.r * f, 0.0f, 1.0f);
  const float g = std::clamp(a.core_material.diffuse.g * f, 0.0f, 1.0f);
  const float b = std::clamp(a.core_material.diffuse.b * f, 0.0f, 1.0f);
  const float brightness = D3DSettings.record.brightness_current;
  a.core_material.emissive = {std::min(brightness * r, 1.0f), std::min(brightness * g, 1.0f),
                              std::min(brightness * b, 1.0f), 1.0f};
  D3DLights.Set_Position_Colour(a.light_slot, a.position.x, a.position.y, a.position.z, r, g, b);
  return 1;
}

// Runs once for a rock, when its energy is gone, whatever the cause. One that has outlived its
// lifespan therefore ends the same way as one shot down, with its sound, pickups, pieces and
// count.
int Asteroids::Destroyed(Asteroid_Record &a) {
  const Vec3 &at = a.position;
  int sound = SFX_UPGRADE;
  if (a.model <= ASTEROID_ROCK_B)
    sound = SFX_EXPLOSION3;
  else if (a.model == ASTEROID_SHRINKING_ROCK && a.ram_strength != 0.0f)
    sound = SFX_HULL_HIT;
  if (!D3DSfx.Play(sound, at.x, at.y, at.z)) return 0;
  D3DLights.Flash(at, {1.0f, 0.7f, 0.3f}, 30.0f, {.rise_rate = 6.0f, .fall_rate = 1.5f, .hold_time = 0.05f});
  if (Is_Sphere(a.model) && !Drop(a)) return 0;
  if (!D3DExplosions.Geometric_Explosion(0, EXPLOSION_QUICK_SPARKS, 4.0f, 14, at, 0.1f))
    return Fail("Bricks::Explode - D3DExplosions.Geometric_Explosion FAILED");
  if (!D3DRings.Spawn({.kind = 31, .size = 0.1f, .colour_map = 17, .colour_index = 77, .position = at}))
    return Fail("Asteroids::Frame Move - Rings.Spawn FAILED");
  D3DStats.level_counters[0] += 1;
  D3DStats.Count_Hit(STATS_PAIR_ASTEROIDS);
  if (!Shatter(a)) return Fail("Asteroids::Frame Move - Shatter FAILED");
  return 1;
}

namespace {

// A powerup sphere carries any pickup but the statistics crate, which would end the level when taken.
int Sphere_Kind() {
  // Draws from one kind fewer and steps over the crate, so the other kinds stay equally likely. If
  // the crate were kind 5 of 10, draws 0 to 4 would stand and 5 to 8 would become 6 to 9.
  const int kind = std::rand() % (POWERUP_KINDS - 1);
  return kind >= POWERUP_STATS ? kind + 1 : kind;
}

} // namespace

int Asteroids::Drop(Asteroid_Record &a) {
  // Each pickup costs 0.1 of the budget. A generated sphere of size 0.045 has radius 0.1575, so
  // its budget is 0.1525 and it drops two; the gold sphere's minimum of 0.5 gives at least five.
  float budget = a.radius / 3.0f + 0.1f;
  if (a.model == ASTEROID_GOLD_SPHERE) budget = std::max(budget, 0.5f);
  while (budget > 0.0f) {
    int kind;
    if (a.model == ASTEROID_GOLD_SPHERE)
      kind = std::rand() % 10 ? POWERUP_POINTS_100 : POWERUP_POINTS_200;
    else if (a.model == ASTEROID_MEDIPAK_SPHERE)
      kind = POWERUP_MEDIPAK;
    else
      kind = Sphere_Kind();
    if (!D3DPowerups.Spawn_Type(kind, a.position.x, a.position.y, a.position.z, Effect_Spread() * 3.0f,
                                Effect_Spread() * 3.0f, 0.0f))
      return Fail("Asteroids::Drop_Gold - Powerups.Spawn_type FAILED");
    budget -= 0.1f;
  }
  return 1;
}

int Asteroids::Shatter(Asteroid_Record &a) {
  // Spheres and rocks of size 0.3 or less vanish whole, which stops small pieces from breaking up
  // without end.
  if (a.model > ASTEROID_SHRINKING_ROCK || a.size <= 0.3f) return 1;
  for (int i = 0; i < 5; ++i) {
    // The size is partly random and partly from the parent, and anything under 0.1 is skipped, so
    // a small rock often leaves fewer than five pieces. A parent of size 2 adds 0.15 to each.
    const float piece = Effect_Spread() * 0.125f + a.size * 0.075f;
    if (piece < 0.1f) continue;
    if (!Spawn(a.model, a.position.x + Effect_Spread() * a.size * 2.5f, a.position.y + Effect_Spread() * a.size * 2.5f,
               a.position.z + Effect_Spread() * a.size * 2.5f, Effect_Spread() * 10.0f, Effect_Spread() * 10.0f,
               Effect_Spread() * 10.0f, piece))
      return Fail("Asteroids::Frame_Move - Spawn FAILED");
    tail->touching = 1;
  }
  return 1;
}

int Asteroids::Smoke(Asteroid_Record &a) {
  for (int i = 0; i < 5; ++i) {
    const Vec3 at = {a.position.x + Effect_Spread() * 1.25f, a.position.y + Effect_Spread() * 1.25f, a.position.z};
    Vec3 source{0.0f, 0.0f,
                at.z}; // The draws are taken last argument first, the order the recorded games were played with.
    source.y = at.y - Effect_Spread() * 0.055f;
    source.x = at.x - Effect_Spread() * 0.055f;
    if (!D3DVapours.Spawn(1, a.size, 14, 37, at, source)) return Fail("Asteroids::Smoke - Vapour Spawn FAILED");
  }
  return 1;
}

// No course or speed is changed: rocks that come close only give off smoke. Each pair is met twice
// a frame, once from either side, and the work grows with the square of the number of rocks.
int Asteroids::Bounce(Asteroid_Record &a) {
  for (Asteroid_Record *b = head; b; b = b->next) {
    if (b == &a) continue;
    const float reach = a.radius + b->radius;
    if (Distance_Squared(a.position, b->position) >= reach) continue;
    if (!Smoke(a) || !Smoke(*b)) return Fail("Asteroids::Smoke FAILED");
  }
  return 1;
}

// Casts a ray along the ship's motion from one point of the ship after another, nose first, and
// the first one that meets the mesh gives the contact. The answer is in hit; the return value is 1
// even when nothing was touched.
int Asteroids::Confirm_Player_Collision(Asteroid_Record &a, const Player_Record &p, float frame_time, std::uint8_t &hit,
                                        Vec3 &contact) {
  hit = 0;
  const Vec3 *world = p.hard_points.world;
  const Vec3 tries[] = {world[HP_NOSE],
                        world[HP_LEFT_WING],
                        world[HP_RIGHT_WING],
                        world[HP_TAIL],
                        p.position,
                        world[HP_EXHAUST_B],
                        world[HP_EXHAUST_A],
                        world[HP_LEFT_MUZZLE],
                        world[HP_RIGHT_MUZZLE],
                        Vec3_Add(p.position, {0.5f, 0.0f, 0.0f}),
                        Vec3_Add(p.position, {-0.5f, 0.0f, 0.0f})};
  // A ray has no end, so a hit counts only within about two frames of travel: thrust 10 at a frame
  // time of 0.02 reaches 0.4. The clamp gives even a ship at rest a little reach.
  const float reach = 2.0f * std::clamp(p.thrust, 1.0f, 20.0f) * frame_time;
  for (const Vec3 &point : tries) {
    if (!Box_Bound_Probe(a.world_box_min, a.world_box_max, point, p.motion)) continue;
    float distance = 0.0f;
    Vec3 at{};
    if (!Collision::Ray_Intersect(a.mesh, &a.world_matrix, &point, &p.motion, &distance, &at)) continue;
    if (Distance_Squared(at, point) > reach * reach) continue;
    hit = 1;
    contact = at;
    return 1;
  }
  return 1;
}

int Asteroids::Collision(Asteroid_Record &a, float frame_time) {
  a.ramming = 0;
  // Every ship it touches takes the ram, the wingman as well as the leader.
  for (Player_Record &p : D3DPlayer.players) {
    if (!p.active || !Collision::Boxes_Overlap(&p.box_min, &p.box_max, &a.world_box_min, &a.world_box_max)) continue;
    std::uint8_t hit = 0;
    Vec3 contact{};
    if (!Confirm_Player_Collision(a, p, frame_time, hit, contact))
      return Fail("Asteroids::Collision - Confirm_Player_Collision FAILED");
    if (!hit) continue;
    a.ramming = 1;
    if (!D3DExplosions.Explode(EXPLOSION_BURST, 17, 31, 1.5f, contact) ||
        !D3DExplosions.Explode(EXPLOSION_BURST_GLOW_TRAIL, 10, a.colour_ramp, 0.6f, contact))
      return Fail("Asteroids::Collidion - Explode FAILED");
    // A ship with more energy destroys the rock outright, and as this comes before the damage, it
    // then pays only the minimum of 1. A rock of 30 costs a ship of 100 just 1, but a ship of 20
    // takes the full 30 and the rock survives.
    if (a.energy < p.energy) a.energy = 0.0f;
    if (a.model <= ASTEROID_ROCK_B) {
      if (!D3DPlayer.Damage(p.id, std::max(a.energy, 1.0f))) return Fail("Asteroids::Collision - Player.Damage FAILED");
      if (p.energy > 0.0f &&
          (!D3DExplosions.Explode(EXPLOSION_BURST, 2, 31, 2.0f, p.position) ||
           !D3DExplosions.Explode(EXPLOSION_BURST_DRIFT_TRAIL, 2, 31, 0.75f, p.position) || !Smoke(a)))
        return Fail("Asterodis::Collision - Explosions.Explode FAILED");
    }
    if (a.energy > 0.0f) {
      if (!D3DSfx.Play(SFX_PLAYER_HIT, p.position.x, p.position.y, p.position.z)) return 0;
    } else {
      D3DPlayer.Add_Score(p.id, a.value);
      const int shown = static_cast<int>(a.value * p.score_multiplier);
      // The pop-up once took a sideways drift it never used; its draw stays, as the recorded games' random
      // sequence counts it.
      static_cast<void>(Effect_Spread());
      D3DBonus.Spawn(shown, 14, 160 - std::rand() % 64, 0.3f, 0, a.position);
    }
  }
  // Aliens are tried only for a rock that touched no ship and still has energy, so it never hits
  // both in one frame.
  if (a.ramming || a.energy <= 0.0f) return 1;
  // No ship in the way: the first alien it runs into takes the ram, and the rock wears twice as fast.
  for (Alien_Record *alien = D3DAliens.head; alien; alien = alien->next) {
    if (!alien->solid || alien->energy <= 0.0f) continue;
    // The reach grows with the alien's size, as its contact with the ships does.
    const float reach = a.radius + alien->contact_size * 0.75f;
    // The smallest squared reach is 0.5, so small things can still meet: a reach of 0.5 squares to
    // just 0.25 and is raised.
    if (Distance_Squared(alien->position, a.position) >= std::max(kAlien_Ram_Reach, reach * reach)) continue;
    a.ramming = 1;
    // Taken in full each frame while the two touch, regardless of the frame time. A rock of ram
    // strength 6.25 costs the alien 6.25 and itself 12.5.
    alien->energy -= a.ram_strength;
    a.energy -= 2.0f * a.ram_strength;
    if (!D3DExplosions.Explode(EXPLOSION_LOWER_FAN, 10, a.colour_ramp, 1.0f, alien->position))
      return Fail("Asteroids::Collision - Explode FAILED");
    break;
  }
  return 1;
}

// Ends a rock by setting its energy to zero; the removal is left to Frame_Move, which must
// therefore test the energy after this call.
int Asteroids::Lifespan(Asteroid_Record &a, float frame_time) {
  a.age += frame_time;
  if (a.model == ASTEROID_SHRINKING_ROCK) {
    // Shrinking takes 0.05 for each unit of time, so a rock of size 0.5 is gone after 10, even if
    // its lifespan would allow more.
    a.size -= frame_time * 0.05f;
    a.point_size -= frame_time * 0.05f;
    if (a.size <= 0.0f || a.point_size <= 0.0f) {
      a.energy = 0.0f;
      return 1;
    }
  }
  if (a.age > a.lifespan) {
    a.energy = 0.0f;
    a.lifespan = 0.0f;
  }
  return 1;
}

int Asteroids::Side_Sprites() {
  // A glow on the field's edge on the side of the ship, so the pilot sees where the overhead field ends.
  const float x = D3DPlayer.players[0].position.x;
  if (x == 0.0f) return 1;
  // The glow sits just outside the field: a half width of 20 puts it at 24.75 on the ship's side.
  // With the ship exactly in the middle there is no side to choose and nothing is drawn.
  const float edge = D3DZones.half_width + 4.75f;
  D3DRender.Enqueue_Sprite({.pass = 0,
                            .position = {x > 0.0f ? edge : -edge, D3DWarp.distance, 0.0f},
                            .scale = {3.0f, 40.0f, 1.0f},
                            .colour = {0.2f, 0.35f, 0.6f},
                            .texture = TEXTURE_HAZE_0,
                            .blend_variant = 1,
                            .billboard = 1,
                            .zoom_depth = 1});
  return 1;
}

int Asteroids::Storm_End(float frame_time) {
  // While the statistics are showing or pending the ending holds still, so an award that worked is
  // not followed by another.
  if (!storm || D3DStats.showing || D3DStats.pending) return 1;
  const float clock = D3DStats.elapsed;
  if (clock < kStorm_Length) return 1;
  const char *text = Storm_Text();
  if (storm_end_latch == 0) {
    // The latch moves on before the calls below, so each stage runs once and is not repeated on
    // the next frame. If the clock is already past the overtime, the two stages still come on
    // separate frames.
    storm_end_latch = 1;
    if (text[0] && !D3DControls.Display_Generic_Message(text, kStorm_Text_Seconds)) return Fail_Here("Zone_Text");
    if (!D3DPowerups.Award_Powerup(POWERUP_STATS, 0)) return 0;
    return 1;
  }
  if (clock < kStorm_Overtime) return 1;
  if (storm_end_latch == 1) {
    storm_end_latch = 2;
    storm_retry_ = 0.0f;
    // A negative boss time counts as no bonus.
    D3DStats.time_bonus = std::max(D3DZones.boss_time, 0.0f);
    if (!D3DPowerups.Award_Powerup(POWERUP_STATS, 0)) return 0;
    if (!D3DSecret.Reactor_Time_Bonus(kStorm_Bonus, text[0] ? text : nullptr)) return Fail_Here("Reactor_Time_Bonus");
    if (!D3DSecret.Game_Secret()) return Fail_Here("Game_Secret");
    return 1;
  }
  // A storm the ship sat out (dead, or the pickup refused) is ended again every few seconds, never left open.
  storm_retry_ += frame_time;
  if (storm_retry_ < kStorm_Retry) return 1;
  storm_retry_ = 0.0f;
  return D3DPowerups.Award_Powerup(POWERUP_STATS, 0);
}

const char *Asteroids::Storm_Text() const {
  // The text of the storm zone the ship is in (the last with words before the scroll line).
  const char *text = "";
  for (const Zone_Node *z = D3DZones.head; z; z = z->next) {
    // Stopping at the first zone beyond the scroll line relies on the list being sorted by
    // distance. Zones without words leave the earlier text in place, and with none found the
    // result is an empty string, not null. Otherwise the pointer leads into the zone's own record
    // and is good only while that stays.
    if (z->zone.distance > D3DWarp.distance) break;
    if (z->zone.description[0]) text = z->zone.description;
  }
  return text;
}

int Asteroids::Bump_Players() {
  Vec3 &a = D3DPlayer.players[0].velocity, &b = D3DPlayer.players[1].velocity;
  const Vec3 d = Vec3_Subtract(a, b);
  const Vec3 pa = Vec3_Scale(d, Vec3_Dot(d, a)), pb = Vec3_Scale(d, Vec3_Dot(d, b));
  // Both results are worked out before either is stored, because a and b refer to the ships' live
  // velocities. What one ship loses the other gains, so the sum of the two is unchanged.
  const Vec3 new_a = Vec3_Add(Vec3_Subtract(a, pa), pb);
  const Vec3 new_b = Vec3_Add(Vec3_Subtract(b, pb), pa);
  a = new_a;
  b = new_b;
  return 1;
}

// Squared distances are enough to compare. An empty list gives null, and of two equally near rocks
// the one earlier in the list wins.
Asteroid_Record *Asteroids::Nearest_Asteroid(const Vec3 &point) {
  Asteroid_Record *best = nullptr;
  float best_d = FLT_MAX;
  for (Asteroid_Record *a = head; a; a = a->next) {
    const float d = Distance_Squared(point, a->position);
    if (d < best_d) {
      best_d = d;
      best = a;
    }
  }
  return best;
}

Asteroid_Record *Asteroids::Nearest_Asteroid_Ahead(const Vec3 &point) {
  Asteroid_Record *best = nullptr;
  float best_d = FLT_MAX;
  for (Asteroid_Record *a = head; a; a = a->next) {
    // A rock level with the point does not count as ahead. If all of them are level or behind, the
    // result is null.
    if (a->position.y <= point.y) continue;
    const float d = Distance_Squared(point, a->position);
    if (d < best_d) {
      best_d = d;
      best = a;
    }
  }
  return best;
}

int Asteroids_Bullet_Targets(Bullet_Asteroid_Target *out, int capacity) {
  int n = 0;
  for (Asteroid_Record *a = D3DAsteroids.head; a && n < capacity; a = a->next) {
    Bullet_Asteroid_Target &t = out[n++];
    // Energy and matrix are handed over as pointers into the live rock, so a bullet's damage lands
    // directly on it and Frame_Move destroys it on its next walk. The other figures are copies of
    // this moment. The entries must not outlive the rocks; beyond capacity the later rocks in the
    // list are left out.
    t.energy = &a->energy;
    t.age = a->age;
    t.mesh = a->mesh;
    t.world_matrix = &a->world_matrix;
    t.box_min = a->world_box_min;
    t.box_max = a->world_box_max;
    t.position = a->position;
    t.model = a->model;
    t.value = a->value;
    t.colour_ramp = a->colour_ramp;
  }
  return n;
}
