// The per-frame walk of the bricks: the level change once the play-field is empty, then for every
// brick in a fixed order its motion, spin, world matrix and box, light, the behaviours its type
// selects, the check against the camera's view, its collisions, the collision table entry and its
// drawing. Turrets, force fields, launchers and reactors join the walk as their modules land.
#include "world/aliens/aliens.h"
#include "world/bricks/bricks.h"

#include "graphics/asset_ids.h"
#include "graphics/collision.h"
#include "player/freeze.h"
#include "shell/game_state.h"
#include "world/bricks/bricks_traffic.h"
#include "world/cube.h"
#include "world/launcher.h"
#include "world/turret.h"

#include "graphics/camera.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/mirror.h"
#include "graphics/render.h"
#include "graphics/sun.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/zones.h"

#include <cmath>

namespace {

constexpr int kFirst_Globe = 45, kLast_Globe = 50;
constexpr int kRadar_Dish = 164;
constexpr int kGravitron = 134;
constexpr int kBomb_Launcher = 124, kGeyser = 125, kGeyser_2 = 127;
constexpr float kSway_Degrees = 10.0f;

bool Is_Globe(int type) { return type >= kFirst_Globe && type <= kLast_Globe; }

// Axis 0 x, 1 y, 2 z of the one-way slides and doors (codes 11..37 come in threes).
float &Frame_Axis(Vec3 &v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
int Slide_Axis(int code) { return (code - 11) % 3; }
bool Is_Slide(int code) {
  return (code >= 11 && code <= 16) || (code >= 20 && code <= 22) || (code >= 26 && code <= 31);
}
bool Is_Door(int code) {
  return (code >= 17 && code <= 19) || (code >= 23 && code <= 25) || (code >= 32 && code <= 37);
}

// The trigger of a door: what holds it open.
bool Door_Held(const Brick_Record &b, float scroll, const std::uint8_t *groups) {
  const int code = b.motion_code;
  if (code <= 19) return std::fabs(scroll - b.spawn_position.y) <= b.trigger_value;
  if (code <= 25) return b.trigger != 0;
  if (code <= 34) return groups[b.group_index] != 0;
  return !D3DAliens.Boss_Alive(); // held open while no boss lives
}

} // namespace

void Bricks::World_Transform(Brick_Record &b) {
  // A swaying brick rocks about its axis by the sine of its sway angle.
  const float angle = b.swaying ? b.rotation_angle + std::sin(b.sway_angle) * kSway_Degrees : b.rotation_angle;
  const int rotate = b.spin || b.deflector || angle != 0.0f;
  R3AVuzi.Build_World_Matrix(&b.world_matrix, b.scale, rotate, b.rotation_axis, angle * kDegrees, b.position);
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{(i & 1) ? b.mesh_max.x : b.mesh_min.x, (i & 2) ? b.mesh_max.y : b.mesh_min.y,
                      (i & 4) ? b.mesh_max.z : b.mesh_min.z};
    const Vec3 w = Vec3_Transform_Coord(corner, b.world_matrix);
    lo = Vec3{std::fmin(lo.x, w.x), std::fmin(lo.y, w.y), std::fmin(lo.z, w.z)};
    hi = Vec3{std::fmax(hi.x, w.x), std::fmax(hi.y, w.y), std::fmax(hi.z, w.z)};
  }
  b.world_min = lo;
  b.world_max = hi;
}

int Bricks::Check_For_New_Zone() {
  if (num_bricks > 0 || Game_State::Stats_Showing_Or_Pending()) return 1;
  meltdown_effects = 0;
  // The meltdown's siren, count and disco end with the level.
  if (countdown_text_live) Countdown_Text(nullptr);
  D3DSfx.Stop_Looping(SFX_REACTOR_SIREN);
  D3DSun.Disco_Stop();
  D3DSun.Reset(true);
  if (Game_State::Attract_Play()) {
    if (!D3DMap.Select_Random_Map()) {
      D3DError_Log.Error_Printf("Bricks::Check_For_New_Zone - D3DMap.Select_Random_Map FAILED");
      return 0;
    }
    D3DCollision.Reset();
    if (!D3DAutoplay.Start_Play()) {
      D3DError_Log.Error_Printf("Bricks::Check_For_New_Zone - D3DAutoplay.Start_Play FAILED");
      return 0;
    }
  } else {
    D3DMap.map_number += 1;
  }
  if (!D3DZones.New(D3DMap.map_number)) {
    D3DError_Log.Error_Printf("Bricks::Check_For_New_Zone - D3DZones.New FAILED");
    return 0;
  }
  return 1;
}

// Starts the motions that wait for their condition (the bullet-started ones start on a hit).
void Bricks::Start_Motion(Brick_Record &b) {
  if (Game_State::Any_Ship_Active()) {
    const Vec3 ship = Game_State::Ship_Position(0);
    const float dx = ship.x - b.position.x, dy = ship.y - b.position.y;
    const float dz = ship.z - b.position.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < b.trigger_value)
      b.trigger = 1;
    else if (d2 > 1.5f * b.trigger_value)
      b.trigger = 0;
  }
  const int code = b.motion_code;
  if (b.moving || code < 14) return;
  const float scroll = D3DWarp.distance;
  if (code <= 19)
    b.moving = std::fabs(scroll - b.position.y) <= b.trigger_value;
  else if (code <= 25)
    b.moving = b.trigger;
  else if (code <= 28)
    b.moving = num_reactors == 0;
  else if (code <= 31)
    b.moving = num_power_cubes == 0;
  else if (code >= 35 && code <= 37)
    b.moving = 1;
}

int Bricks::Move(Brick_Record &b, float frame_time) {
  if (!b.moving || !b.active) return 1;
  const int code = b.motion_code;
  const float factor = speed_factor > 0.1f ? speed_factor : 0.1f;
  b.motion_phase += factor * b.motion_rate * frame_time;
  const float p = b.motion_phase, a = b.amplitude;
  const Vec3 &base = b.spawn_position;
  switch (code) {
  case 1:
  case 8: b.position.x = base.x + a * std::sin(p); return 1;
  case 2:
  case 9: b.position.y = base.y + a * std::sin(p); return 1;
  case 3: b.position.z = base.z + a * std::sin(p); return 1;
  case 4:
  case 10:
    b.position.x = base.x + a * std::sin(p);
    b.position.y = base.y + a * std::cos(p);
    return 1;
  case 5:
    b.position.x = base.x + a * std::sin(p);
    b.position.z = base.z + a * std::cos(p);
    return 1;
  case 6:
    b.position.y = base.y + a * std::sin(p);
    b.position.z = base.z + a * std::cos(p);
    return 1;
  case 7:
    b.position.x = base.x + a * std::sin(p);
    b.position.y = base.y + a * std::cos(p);
    b.position.z = base.z + a * std::sin(p);
    return 1;
  default: break;
  }
  if (Is_Slide(code)) {
    const int axis = Slide_Axis(code);
    Vec3 base_copy = base;
    if (b.motion_phase < 90.0f) {
      Frame_Axis(b.position, axis) = Frame_Axis(base_copy, axis) + a * std::sin(b.motion_phase * kDegrees);
    } else {
      Frame_Axis(b.position, axis) = Frame_Axis(base_copy, axis) + a;
      b.motion_code = 0;
    }
  } else if (Is_Door(code)) {
    if (Door_Held(b, D3DWarp.distance, group_table)) {
      if (b.motion_phase > 90.0f) {
        b.motion_phase -= 2.0f * b.motion_rate * frame_time;
        if (b.motion_phase < 90.0f) b.motion_phase = 90.0f;
      }
    } else if (b.motion_phase > 180.0f) {
      b.motion_phase = 0.0f;
      b.moving = 0;
    }
    Vec3 base_copy = base;
    Frame_Axis(b.position, Slide_Axis(code)) =
        Frame_Axis(base_copy, Slide_Axis(code)) + a * std::sin(b.motion_phase * kDegrees);
  }
  return 1;
}

int Bricks::Spin(Brick_Record &b, float frame_time) {
  if (b.spin_amplitude == 0.0f || !b.active || !b.spin) return 1;
  float factor = speed_factor > 0.25f ? speed_factor : 0.25f;
  if (b.type >= 194 && b.type <= 196) factor = 1.0f;
  b.spin_phase += factor * b.spin_frequency * frame_time;
  b.rotation_angle = std::sin(b.spin_phase) * b.spin_amplitude + b.base_angle;
  return 1;
}

int Bricks::Lights(Brick_Record &b, float frame_time) {
  const float reach = 2.3f * std::fmax(-D3DCamera.eye.z, 0.01f);
  float f = 1.0f - std::fabs(b.position.y - D3DWarp.distance) / reach;
  f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  const float s = std::sin(f * 90.0f * kDegrees);
  if (b.shrinking || s <= 0.01f || !D3DSettings.record.brick_lights) {
    if (b.light_slot != -1) D3DLights.Release_Light(b.light_slot);
    b.light_slot = -1;
    return 1;
  }
  if (b.light_slot == -1) {
    b.light_slot = D3DLights.Request_Attached_Light(b.light, {.rise_rate = 0.0f, .fall_rate = 0.0f, .cycles = 0},
                                                    b.light_casts_shadow);
    return 1;
  }
  const Vec3 at{b.position.x + b.light_offset.x, b.position.y + b.light_offset.y, b.position.z + b.light_offset.z};
  float w = b.brightness_2;
  if (b.flicker_rate > 0.0f) {
    b.flicker_phase += b.flicker_rate * frame_time;
    w = std::sin(b.flicker_phase);
  }
  auto mix = [&](float ambient, float diffuse) {
    const float c = (1.0f - w) * ambient + w * diffuse;
    return (c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c) * s;
  };
  const Gpu_Colour &ambient = b.material_1.ambient, &diffuse = b.material_1.diffuse;
  const Gpu_Colour glow{mix(ambient.r, diffuse.r), mix(ambient.g, diffuse.g), mix(ambient.b, diffuse.b),
                        b.material_1.emissive.a};
  b.material_1.emissive = glow;
  b.material_2.emissive = Gpu_Colour{glow.r, glow.g, glow.b, b.material_2.emissive.a};
  b.light_blend = w;
  int placed;
  if (b.spin && b.light.type != GPU_LIGHT_POINT) {
    const Vec3 direction =
        Vec3_Transform_Normal(Vec3{1.0f, 1.0f, 1.0f}, Mat_Rotation_Axis(b.rotation_axis, b.rotation_angle * kDegrees));
    placed = D3DLights.Set_Position_Direction_Colour(b.light_slot, at, direction, glow.r, glow.g, glow.b);
  } else {
    placed = D3DLights.Set_Position_Colour(b.light_slot, at.x, at.y, at.z, glow.r, glow.g, glow.b);
  }
  if (!placed) {
    // The slot is gone (fewer lights after a device change): the brick asks again next frame
    // rather than ending the game.
    D3DError_Log.Log_Printf("Brick::Lights - Position_Light FAILED");
    b.light_slot = -1;
  }
  return 1;
}

int Bricks::Render(Gpu_Device *device, Brick_Record &b, float dt) {
  // Power cubes and launcher barrels are drawn by their own modules.
  if (b.type == BRICK_POWER_CUBE) {
    if (!D3DCube.Render(device, b.power_cube_index, b.material_1, b.position, b.scale, b.world_min, b.world_max, dt)) {
      D3DError_Log.Error_Printf("D3DBricks.Frame_Move - D3DCube.Render FAILED");
      return 0;
    }
    return 1;
  }
  if (b.type == LAUNCHER_BARREL) {
    if (!D3DLauncher.Render(b)) {
      D3DError_Log.Error_Printf("Bricks::Frame_Move - D3DLauncher.Render FAILED");
      return 0;
    }
    return 1;
  }
  // The queue keeps pointers into the record: the reservoir stays put until the frame is drawn.
  const std::uint8_t shadow = b.shadow && D3DSettings.record.shadows ? 1 : 0;
  D3DRender.Enqueue_Mesh({.mesh_number = b.type,
                          .mesh = D3DMesh.GetMesh(b.type),
                          .world = &b.world_matrix,
                          .position = b.position,
                          .box_min = &b.world_min,
                          .box_max = &b.world_max,
                          .material = &b.material_1,
                          .shadow = shadow,
                          .fog = 1,
                          .edge_list_slot = b.edge_list_to_build ? &b.shadow_edge_list : nullptr,
                          .fog_start = D3DGlobals.near_plane,
                          .fog_end = D3DGlobals.far_plane});
  if (b.collectable) {
    // The crate's halo.
    const float s = 39.0f * b.scale.x;
    R3AVuzi.Build_World_Matrix(&b.aura_matrix, {s, s, s}, 1, b.rotation_axis, b.rotation_angle * kDegrees, b.position);
    D3DRender.Enqueue_Mesh({.mesh_number = MESH_LETTER_MESH_R,
                            .mesh = D3DMesh.GetMesh(MESH_LETTER_MESH_R),
                            .world = &b.aura_matrix,
                            .position = b.position,
                            .box_min = &b.world_min,
                            .box_max = &b.world_max,
                            .material = &b.material_1,
                            .fog = 1,
                            .fog_start = D3DGlobals.near_plane,
                            .fog_end = D3DGlobals.far_plane});
  }
  return 1;
}

// Before the brick is culled: the reactor meltdown, motion, spin, world matrix, light, spawned alien,
// fall and shrink, and a power cube going with its reactor.
int Bricks::Advance(Brick_Record &b, float dt, float scroll, int &radar_dishes) {
  if (b.type == BRICK_SHIELD_OUTER || b.type == BRICK_SHIELD_INNER) {
    // The shields weaken as the power cubes go.
    const float cap = static_cast<float>((num_power_cubes + 2) * (num_power_cubes + 2));
    if (b.full_energy > cap) b.full_energy = cap;
    if (b.energy > b.full_energy) b.energy = b.full_energy;
  }
  if (!Reactor_Meltdown(b)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Reactor Meltdown FAILED");
    return 0;
  }
  if (Is_Globe(b.type)) b.position = Vec3{b.spawn_position.x, scroll + b.spawn_position.y, b.spawn_position.z};
  if (!Game_State::Attract_Play() && !Meltdown(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - Meltdown FAILED");
    return 0;
  }
  if (b.motion_code >= 32 && b.motion_code <= 34 && group_table[b.group_index]) b.moving = 1;
  if (!Move(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Move FAILED");
    return 0;
  }
  if (!Spin(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Spin FAILED");
    return 0;
  }
  World_Transform(b);
  if (b.type == LAUNCHER_STAND && !D3DLauncher.Find_Barrel(b)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - D3DLauncher.Find_Barrel FAILED");
    return 0;
  }
  if (b.has_light && !Lights(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Lights FAILED");
    return 0;
  }
  if (Brick_Is_Spawner(b.type) && b.in_use && !Spawn_Alien(b)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - Spawn_Alien");
    return 0;
  }
  if (b.plummet && !Plummet(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - Plummet FAILED");
    return 0;
  }
  if (b.shrinking && !Shrink(b)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - Shrink FAILED");
    return 0;
  }
  if (b.type == kRadar_Dish) radar_dishes += 1;
  if (b.type == BRICK_POWER_CUBE && cube_explode && b.in_use) {
    // One cube goes for each linked reactor that survives its destruction.
    cube_explode = 0;
    b.energy = 0.0f;
    b.points = 0.0f;
    if (D3DCamera.Box_Visible(b.world_min, b.world_max)) {
      if (!Explode(b, -1)) {
        D3DError_Log.Error_Printf("Bricks::Frame_Move - Explode FAILED");
        return 0;
      }
    } else {
      b.in_use = 0;
    }
  }
  return 1;
}

// A brick on screen sways, holds back the boost, and meets what moves about it; `destroyed` when it went.
int Bricks::Sway_And_Collide(Brick_Record &b, float dt, float frame_time, float scroll, bool &destroyed) {
  if (!Check_And_Sway(b, dt, frame_time)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Check_And_Sway FAILED");
    return 0;
  }
  if (b.antiwarp && !D3DBomber.fly_in && scroll + 20.0f >= b.position.y) {
    antiwarp = 1;
    antiwarp_count += 1;
    // The boost is held back here: its rush must not go on sounding.
    if (D3DWarp.running && !D3DSfx.Stop_Looping(SFX_WARP)) {
      D3DError_Log.Error_Printf("Bricks::Frame Move - D3DSfx.Stop_Looping FAILED");
      return 0;
    }
    if (b.sway_flag) b.rotation_angle += b.spin_frequency * dt;
  }
  // Nothing moves while the game holds still, and a ship resting against a wall must not wear away.
  if (!Game_State::Finale_Running() && dt > 0.0f && (b.collidable || b.turret_id > 0)) {
    if (!Collision(b, dt)) {
      D3DError_Log.Error_Printf("Bricks::Frame Move - Collision FAILED");
      return 0;
    }
    if (!b.in_use) {
      destroyed = true;
      return 1;
    }
  }
  return 1;
}

// What the brick's type and flags make it do once it has met the traffic.
int Bricks::Type_Behaviours(Brick_Record &b, float dt) {
  if (b.gravity && !Gravity(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - Gravity FAILED");
    return 0;
  }
  if (b.collectable && !Collect_Powerup(b)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - Collect_Powerup FAILED");
    return 0;
  }
  if (!Accessories(b) || !D3DTurret.Brick_Turret(b)) return 0;
  if (b.type == LAUNCHER_BARREL && !D3DLauncher.Target_Tilt_And_Fire(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - D3DLauncher.Target_Tilt_And_Fire FAILED");
    return 0;
  }
  if (!Energy_Bar(b)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - Energy_Bar FAILED");
    return 0;
  }
  if (!Colour_Flash(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Colour Flash FAILED");
    return 0;
  }
  if (!Flame_Thrower(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Flame Thrower FAILED");
    return 0;
  }
  if (b.type == kBomb_Launcher && !Launcher(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Launcher FAILED");
    return 0;
  }
  if ((b.type == kGeyser || b.type == kGeyser_2) && !Geyser(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Geyser FAILED");
    return 0;
  }
  if (b.type == BRICK_FIREWHEEL && !Firewheel(b, dt)) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Firewheel FAILED");
    return 0;
  }
  return 1;
}

int Bricks::Frame_Move(Gpu_Device *device, float frame_time) {
  TRACE_METHOD("Bricks::Frame_Move");
  if (!Check_For_New_Zone()) {
    D3DError_Log.Error_Printf("Bricks::Frame Move - Check For New Zone FAILED");
    return 0;
  }
  antiwarp = 0;
  antiwarp_count = 0;
  gravitron = 0;
  above = below = 0;
  view_count = 0;
  shadow_receivers = 0;
  D3DCollision.Reset();
  const float scroll = D3DWarp.distance;
  int radar_dishes = 0;
  // The paused frame walks the bricks too, with the real frame time: the machinery holds still.
  const float dt = D3DGlobals.paused || D3DFreeze.frozen ? 0.0f : frame_time;

  if (!Brick_Traffic_Gather(traffic)) return 0;
  Index_Traffic(dt);
  // The meltdown spreads from the last reactor once per frame.
  if (num_reactors == 0 && !Game_State::Attract_Play()) meltdown_radius += 12.5f * dt;

  Brick_Record *next = nullptr;
  for (Brick_Record *b = head; b; b = next) {
    next = b->next;
    if (!Advance(*b, dt, scroll, radar_dishes)) return 0;
    if (b->position.y > scroll)
      above = 1;
    else
      below = 1;
    if (!b->in_use) {
      if (!Dequeue_Brick(b)) return 0;
      continue;
    }
    if (!Is_Globe(b->type) && !D3DCamera.Box_Visible(b->world_min, b->world_max)) {
      b->on_screen = 0;
      if (!Remove_Accessories(b)) {
        D3DError_Log.Error_Printf("Bricks::Frame Move - Remove_Accessories FAILED");
        return 0;
      }
      if (D3DCamera.Box_Behind(b->world_min, b->world_max)) view_count += 1;
      continue;
    }
    b->on_screen = 1;
    // The globes are the backdrop's planets, not part of the play-field that shadows fall on.
    if (!Is_Globe(b->type)) shadow_receivers += 1;
    if (b->type == kGravitron) gravitron = 1;
    bool destroyed = false;
    if (!Sway_And_Collide(*b, dt, frame_time, scroll, destroyed)) return 0;
    if (destroyed) continue; // destroyed: it goes from the list next frame
    if (!Type_Behaviours(*b, dt)) return 0;
    // The reflection camera sits behind the glass, as far as the view of its height needs.
    if (b->mirror && !D3DMirror.Set_Plane(b->world_min, b->world_max, Vec3{0.0f, 0.0f, -1.0f},
                                          b->world_min.z + 0.5f * (b->world_max.y - b->world_min.y))) {
      D3DError_Log.Error_Printf("Bricks::Frame Move - Mirror FAILED");
      return 0;
    }
    if (!Red_Target(*b, dt)) {
      D3DError_Log.Error_Printf("Bricks::Frame Move - Red Target FAILED");
      return 0;
    }
    // A brick the full table refuses is not solid this frame; the table logs the overflow.
    D3DCollision.Spawn_Brick(static_cast<std::uint32_t>(b->unique_id), &b->world_matrix, D3DMesh.GetMesh(b->type),
                             &b->position, &b->world_min, &b->world_max, b->collision_byte);
    if (!Render(device, *b, dt)) {
      D3DError_Log.Error_Printf("Bricks::Frame_Move - Render FAILED");
      return 0;
    }
  }
  Drop_Traffic_Index();
  if (!Brick_Traffic_Return(traffic)) {
    D3DError_Log.Error_Printf("Bricks::Frame_Move - Brick_Traffic_Return FAILED");
    return 0;
  }
  if (antiwarp_count == 0) antiwarp = 0;
  radar = 5.0f * static_cast<float>(radar_dishes) + 1.0f;
  float factor = static_cast<float>(num_power_cubes) * 0.125f;
  speed_factor = D3DCamera.overhead ? 1.0f : factor < 0.0f ? 0.0f : factor > 1.0f ? 1.0f : factor;
  return 1;
}
