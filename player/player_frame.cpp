// The player module's frame: the game-over countdown, then each ship in a fixed order of steps (flight,
// upkeep, lamp, firing, timers, drawing), then the shared scroll speed.
#include "frontend/finale.h"

#include "effects/debris.h"
#include "effects/stars.h"
#include "effects/vapours.h"
#include "frontend/hiscore.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/lights.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/sun.h"
#include "graphics/zoom.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/player.h"
#include "player/powerups.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/asteroids.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/map.h"
#include "world/portal.h"
#include "world/warp.h"
#include "world/zones.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPowerup_Replay = 13;

// The model of the brick with this unique id, -1 when none is in play.
int Brick_Mesh(std::uint32_t id) {
  // The -1 for a missing brick matches no model, so Sights can compare the result without testing
  // for it first.
  for (const Brick_Record *b = D3DBricks.head; b; b = b->next)
    if (static_cast<std::uint32_t>(b->unique_id) == id) return b->type;
  return -1;
}

} // namespace

int Player::Frame_Move(Gpu_Device *device, float frame_time) {
  TRACE_METHOD("Player::Frame_Move");
  return Frame_Steps(device, frame_time);
}

int Player::Frame_Steps(Gpu_Device *device, float frame_time) {
  if (D3DFinale.running && !Attract_Play()) return 1;
  // A pause passes zero time on instead of returning, so the ships are still placed and drawn
  // while their timers stand still.
  if (D3DGlobals.paused || D3DPortal.pending) frame_time = 0.0f;

  if (!Game_Over_Countdown(frame_time)) return 0;

  // The first ship must come first: the second takes its fuel, power and position from it in the
  // same frame.
  for (Player_Record &p : players) {
    int result = Frame_Record(device, p, frame_time);
    if (result == 0) return 0;
    if (result == 2) return 1; // the ship died for good: nothing more this frame
  }

  // The scroll is shared, so it moves once, after both ships. Under gravity Gravity_Move has
  // already set it from the ship's own velocity, and running Accelerate as well would overwrite
  // that; the fly-in uses normal flight even in a gravity zone.
  if ((D3DZones.gravity == 0.0f || D3DBomber.fly_in) && !Accelerate(frame_time)) {
    D3DError_Log.Error_Printf("Player::Frame Move - Accelerate FAILED");
    return 0;
  }
  return 1;
}

// Runs the timer down, waits for any name entry to finish, then clears the ended game and starts
// attract play. game_over is cleared before the work begins, so the reset is not repeated on the
// next frame, even if one of its steps fails.
int Player::Game_Over_Countdown(float frame_time) {
  if (!game_over) return 1;
  game_over_timer -= frame_time;
  if (game_over_timer >= 0.0f || D3DHiscore.Is_Reading_Name()) return 1;
  game_over_timer = 0.0f;
  game_over = 0;
  if (!D3DBullets.Dequeue_All_Bullets()) return Fail_Here("D3DBullets.Dequeue_All_Bullets");
  if (!D3DZoom.Reset() || !D3DZoom.Start(0.0f, 0.0f, -25.0f)) return Fail_Here("D3DZoom.Start");
  if (!D3DWarp.Reset()) return Fail_Here("D3DWarp.Reset");
  players[0].braking = 0;
  scroll_speed = 1.0f;
  target_scroll_speed = 1.0f;
  if (!D3DBricks.Dequeue_All_Bricks()) return Fail_Here("D3DBricks.Dequeue_All_Bricks");
  // The check reads the level the game ended on before the counter goes back for attract play.
  if (!D3DHiscore.Start_Check(1.0f)) return Fail_Here("D3DHiscore.Start_Check");
  D3DMap.map_number = 12;
  if (!D3DSfx.Stop_Looping(SFX_REACTOR_SIREN)) return Fail_Here("D3DSfx.Stop_Looping");
  if (!D3DSun.Disco_Stop()) return Fail_Here("D3DSun.Disco_Stop");
  if (!D3DWarp.Reset()) return Fail_Here("D3DWarp.Reset");
  // The old stars and dust go before the distance returns to zero and the new stars come after it,
  // so nothing placed for the old distance is carried over.
  if (!D3DStars.Dequeue_All_Stars() || !D3DDebris.Dequeue_All_Dust()) return Fail_Here("Dequeue_All_Stars");
  D3DCollision.Reset();
  D3DWarp.distance = 0.0f;
  if (!D3DStars.Enqueue_All_Stars()) return Fail_Here("D3DStars.Enqueue_All_Stars");
  // A training game ends here too, so the next one from the menu is a real one.
  D3DTrainer.training = 0;
  if (!D3DAutoplay.Start_Play()) return Fail("Player::Frame_Move - D3DAutoplay.Start_Play FAILED");
  players[0].respawn_time = 0.0f;
  // Comes last, so that nothing queued for drawing before the reset outlives the objects removed
  // above.
  D3DRender.Clear_Queues();
  return 1;
}

// 1 to go on, 2 when the ship's last life went and the frame ends, 0 on failure.
int Player::Frame_Record(Gpu_Device *, Player_Record &p, float frame_time) {
  // Must stay ahead of the active test, since an inactive ship leaves the method just below and
  // its counter would otherwise stand still.
  if (!Death_Counter(p, frame_time)) return Fail("Player::Frame Move - Death Counter FAILED");

  if (!p.active) {
    // The light slot is kept while the ship is out of play; the lamp is turned black and parked
    // far away until Lamp moves it back.
    if (p.light_slot != -1) D3DLights.Set_Position_Colour(p.light_slot, 0.0f, -100000.0f, -100000.0f, 0, 0, 0);
    return 1;
  }

  if (D3DGlobals.cheat_on) {
    if (&p == &players[0] && !p.clone && !D3DPowerups.Award_Powerup(kPowerup_Replay, 0))
      return Fail("Player-Frame move - Award Clone FAILED");
    p.auto_fire = 1;
    p.siphon = 1;
    p.dual_laser = 1;
  }

  // The lock and the speed-up are brought up to date before the flight step that reads them, so a
  // speed-up that runs out this frame no longer raises the limits.
  if (!Waggle_Lock(p, frame_time)) return Fail("Player::Frame Move - Waggle Lock FAILED");
  if (!Speed(p, frame_time)) return Fail("Player::Frame Move - Speed FAILED");

  // The fly-in carries the ship down the level by itself; gravity waits until it has handed the ship over.
  const bool gravity = D3DZones.gravity != 0.0f && !D3DBomber.fly_in;
  if (p.gravity_flight && (!gravity || D3DStats.showing || D3DStats.pending)) {
    D3DError_Log.Log_Printf("Player %d - gravity flight ends at %.1f", p.id, p.position.y);
    p.gravity_flight = 0;
  }
  // One of three flights runs each frame: the swoop comes before gravity, and gravity before
  // normal flight.
  if (D3DStats.showing || D3DStats.pending) {
    if (!Swoop(p, frame_time)) return Fail("Player::Frame Move - Swoop FAILED");
  } else if (gravity) {
    if (!p.gravity_flight) D3DError_Log.Log_Printf("Player %d - gravity flight from %.1f", p.id, p.position.y);
    p.gravity_flight = 1;
    if (!Gravity_Move(p, frame_time)) return Fail("Player::Frame Move - Gravity_Move FAILED");
  } else if (!Move(p, frame_time)) {
    return Fail("Player::Frame Move - Move FAILED");
  }
  if (!Loop(p, frame_time)) return Fail("Player::Frame Move - Loop FAILED");

  // The second ship flies its own step, then is tied to the first one's side and depth, keeping
  // its own place along the level. The gap widens by 2 units a second, reaching 3 after 1.5
  // seconds from zero. This has to come before the bounding box is built.
  if (&p == &players[1] && players[0].active) {
    p.clone_offset = std::min(p.clone_offset + 2.0f * frame_time, 3.0f);
    p.position.x = players[0].position.x + p.clone_offset;
    p.local_position.x = players[0].position.x;
    p.position.z = players[0].position.z;
  }

  if (!Construct_Bounding_Box(p)) return Fail("Player::Frame Move - Construct_Bounding_Box FAILED");
  if (!Flip(p, frame_time)) return Fail("Player::Frame Move - Flip FAILED");
  if (!Sights(p, frame_time)) return Fail("Player::Frame Move - Sights FAILED");
  if (!Fuel(p, frame_time)) return Fail("Player::Frame Move - Fuel FAILED");

  if (!D3DStats.showing && !D3DStats.pending) {
    // Each channel has a floor of 0.35, so a sun channel of 0.1 still lights the lamp at 0.35 and
    // the ship never goes dark. During the statistics the last colour is kept.
    for (int c = 0; c < 3; ++c)
      p.lamp_colour[c] = std::max(D3DSun.colour[c], 0.35f);
  }
  if (!Lamp(p)) return 0;

  p.fire_clock += frame_time;
  // The clock starts over after each firing period. On low fuel the period is stretched by the
  // power, so half power doubles it. With no power the clock is not restarted, and the test in
  // front also prevents a division by zero.
  if (!p.low_fuel_alarm) {
    if (p.fire_clock > p.fire_period) p.fire_clock = 0.0f;
  } else if (p.power > 0.0f && p.fire_clock > p.fire_period / p.power) {
    p.fire_clock = 0.0f;
  }

  // While frozen or paused a ship with no energy is given 1 back instead of dying. Otherwise Death
  // decides, and a ship it leaves inactive ends the frame for both ships with 2.
  if (p.energy <= 0.0f) {
    if (!D3DFreeze.frozen && !D3DGlobals.paused) {
      if (!Death(p)) return Fail("Player::Frame_Move - Death FAILED");
      if (!p.active) return 2;
    } else {
      p.energy = 1.0f;
    }
  }

  // Placed after the last change to position, roll and pitch, and before the steps that use the
  // matrix or the world hard points, such as the trail and the drawing.
  if (!Build_World_Matrix(p)) return Fail("Player::Frame Move - Build_World_Matrix FAILED");

  const bool bomb = Input_Bomb(p.id);
  // A bomb needs a new press: holding the control down fires on the first frame alone. The
  // previous state is stored each time, whether or not anything is fired.
  const bool fresh_bomb = bomb && !p.bomb_was_down;
  p.bomb_was_down = bomb;
  int fired = 1;
  // At most one Fire call is made, and a bomb goes before the ordinary shot. Under autoplay its
  // own fire flag replaces the player's control. With nothing to fire the latch is cleared, which
  // also stops Fuel charging for shots.
  if (fresh_bomb)
    fired = Fire(p, frame_time, true);
  else if (!D3DAutoplay.on && Input_Slot0(p.id))
    fired = Fire(p, frame_time, false);
  else if (D3DAutoplay.on && D3DAutoplay.fire)
    fired = Fire(p, frame_time, false);
  else
    p.fire_latch = 0;
  if (!fired) return Fail("Player::Frame_Move() - Fire FAILED");

  if (!Smoke(p, frame_time)) return Fail("Player::Frame Move - Smoke FAILED");
  if (!Weapon_Flares(p)) return Fail("Player::Frame Move - Weapon_Flares FAILED");
  if (!Claxon(p)) return Fail("Player::Frame Move - Claxon FAILED");
  if (!Update_Timers(p, frame_time)) return Fail("Player::Frame Move - Powerup_Timers FAILED");
  if (D3DSettings.record.game_mode != 2 && !Regenerate(p, frame_time))
    return Fail("Player::Frame Move - Regenerate FAILED");
  if (!Eject_Credits(p, frame_time)) return Fail("Player::Frame Move - Eject_Powerups FAILED");
  // The box and the matrix are already built by now, so a change of scale shows from the next
  // frame.
  if (!Shrink(p, frame_time)) return Fail("Player::Frame Move - Shrink FAILED");
  // A paused frame would store the same tail point again and bring the motion down to zero.
  if (!D3DGlobals.paused && !Update_Direction_Vectors(p))
    return Fail("Player::Frame Move - Update_Direction_Vectors FAILED");
  if (!Heat_Seeker(p, frame_time)) return Fail("Player::Frame Move - Heat Seeker FAILED");

  if (!Enqueue_Ship(p)) return Fail("Player::Frame Move - Enqueue_Ship FAILED");
  if (!Render_Exhaust(p)) return Fail("Player::Frame Move - Render_Exhaust FAILED");
  if (!Personal_Space(p, frame_time)) return Fail("Player::Frame Move - Personal_Space FAILED");
  return 1;
}

int Player::Lamp(Player_Record &p) {
  // A slot of -1 means no lamp yet. One is requested when lighting is on and shiny_ship is off;
  // once granted, the slot is moved with the ship each frame. The offset of -1.22 in depth puts
  // the lamp above the ship, as positive z points down.
  if (p.light_slot == -1) {
    if (!D3DSettings.record.shiny_ship && D3DSettings.record.lighting) {
      // The request may find every slot taken; the lamp then waits for a later frame.
      p.light_slot = D3DLights.Request_Light({p.position.x, p.position.y, p.position.z - 1.22f},
                                             {p.lamp_colour[0], p.lamp_colour[1], p.lamp_colour[2]}, 1.85f, 0);
    }
    return 1;
  }
  if (!D3DLights.Set_Position_Colour(p.light_slot, p.position.x, p.position.y, p.position.z - 1.22f, p.lamp_colour[0],
                                     p.lamp_colour[1], p.lamp_colour[2])) {
    D3DError_Log.Error_Printf("Player::Frame Move - Position Light A FAILED");
    return 0;
  }
  return 1;
}

// The order of the products matters. Roll is applied about the ship's own long axis before the
// pitch tilts that axis, and the move comes last so that the turns are made about the ship's own
// origin.
int Player::Build_World_Matrix(Player_Record &p) {
  const Gpu_Matrix scaling = Mat_Scaling(p.scale, p.scale, p.scale);
  const Gpu_Matrix roll = Mat_Rotation_Axis({0.0f, 1.0f, 0.0f}, p.roll * kDegrees);
  const Gpu_Matrix pitch = Mat_Rotation_Axis({1.0f, 0.0f, 0.0f}, p.pitch * kDegrees);
  const Gpu_Matrix move = Mat_Translation(p.position.x, p.position.y, p.position.z);
  p.world_matrix = Mat_Multiply(Mat_Multiply(Mat_Multiply(scaling, roll), pitch), move);
  for (int i = 0; i < HARD_POINT_COUNT; ++i)
    p.hard_points.world[i] = Vec3_Transform_Coord(p.hard_points.local[i], p.world_matrix);
  return 1;
}

// Casts a ray from the nose, down and along the ship's facing; a bomb_aim of 1 would slope it at
// 45 degrees. The hard points are those of the last matrix built, as this frame's matrix is made
// later.
int Player::Sights(Player_Record &p, float frame_time) {
  const Vec3 nose = p.hard_points.world[HP_NOSE];
  const Vec3 direction = {0.0f, (p.flipped ? -1.0f : 1.0f) * p.bomb_aim, 1.0f};
  std::uint8_t hit = 0;
  float distance = 0.0f;
  std::uint32_t id = 0;
  if (!D3DCollision.Brick_Collision(&nose, &direction, &nose, &p.hard_points.world[HP_TAIL], &hit, &distance, &id)) {
    D3DError_Log.Error_Printf("Players::Sights - Brick_Collision");
    return 0;
  }
  // The distance is a square, as the root taken below shows, so 16 means a range of 4 units. A
  // value of 25 puts the sight 5 units along the ray.
  p.bomb_target = hit && distance > 16.0f;
  p.sight_on_target = hit && Brick_Mesh(id) == MESH_POWER_CUBE_MESH;
  if (p.bomb_target) {
    // The sight rests on the ray at the brick's range.
    const Vec3 unit = Vec3_Normalize(direction);
    p.sight_point = Vec3_Add(nose, Vec3_Scale(unit, std::sqrt(distance)));
    p.sight_fade = 1.0f;
  }
  // Once the target is lost, the sight stays at its last point and fades over two seconds. In a
  // half loop, or close to the ground under gravity, the rate is 10.5 and it is gone in about a
  // tenth of a second.
  float fade = 0.5f;
  if (p.flipping || (D3DZones.gravity != 0.0f && p.altitude <= 4.0f)) fade += 10.0f;
  p.sight_fade = std::max(p.sight_fade - fade * frame_time, 0.0f);
  if (p.sight_fade > 0.0f) {
    const float f = p.sight_fade;
    D3DRender.Enqueue_Sprite({.pass = 0,
                              .position = p.sight_point,
                              .colour = {f, f, f},
                              .texture = TEXTURE_SIGHTS,
                              .blend_variant = 1,
                              .billboard = 1,
                              .zoom_depth = 1});
  }
  return 1;
}

namespace {

// A grey puff where the ships touched.
int Bump_Puff(const Player_Record &p) { return D3DVapours.Spawn(0, 1.0f, 14, 37, p.position, p.position); }

} // namespace

int Player::Personal_Space(Player_Record &p, float frame_time) {
  // Once per frame, from the wingman's turn, when both ships fly.
  if (&p != &players[1] || !players[0].active || !players[1].active) return 1;
  Player_Record &a = players[0], &b = players[1];
  const bool touching = std::fabs(a.position.x - b.position.x) < 1.0f ||
                        Collision::Boxes_Overlap(&a.box_min, &a.box_max, &b.box_min, &b.box_max);
  // The running timer blocks a second bump while the ships are still in contact, so the sound, the
  // puffs and the exchange happen once per 1.5 seconds at most.
  if (touching && a.personal_space_time <= 0.0f) {
    if (!D3DAsteroids.Bump_Players()) return Fail("Player::Personal_Space - Bump_Players FAILED");
    // Each ship is given the other's velocity, so they part the way they met.
    a.personal_space_velocity = b.velocity;
    b.personal_space_velocity = a.velocity;
    a.personal_space_time = b.personal_space_time = 1.5f;
    if (!D3DSfx.Play(SFX_PLAYER_HIT, b.position.x, b.position.y, b.position.z))
      return Fail("Player::Personal_Space - D3DSfx.Play FAILED");
    if (!Bump_Puff(a) || !Bump_Puff(b)) return Fail("Player::Personal_Space - Vapours FAILED");
  }
  if (a.personal_space_time > 0.0f) {
    a.personal_space_time -= frame_time;
    b.personal_space_time = a.personal_space_time;
    // The stored velocities are written again each frame because the flight step changes them, so
    // the controls cannot cancel the bounce early. Over the full 1.5 seconds the first ship's
    // score loses about 150 points, stopping at zero.
    a.velocity = a.personal_space_velocity;
    b.velocity = b.personal_space_velocity;
    a.score = std::max(a.score - 100.0 * frame_time, 0.0);
  }
  return 1;
}

int Player::Enqueue_Ship(Player_Record &p) {
  // Asked for every frame: a change of game folder reloads the mesh library and its models move.
  p.mesh = D3DMesh.GetMesh(p.mesh_number);
  D3DRender.Enqueue_Mesh({.mesh_number = p.mesh_number,
                          .mesh = p.mesh,
                          .world = &p.world_matrix,
                          .position = p.position,
                          .box_min = &p.box_min,
                          .box_max = &p.box_max,
                          .material = &p.material});
  // The shadow uses the ship's own matrix and box, so it follows the same roll, pitch and
  // shrinking.
  if (D3DGlobals.shadows) {
    // The shadow comes from a simpler model drawn only into the stencil.
    D3DRender.Enqueue_Mesh({.mesh_number = MESH_MANTA_SHADOW_MESH,
                            .mesh = D3DMesh.GetMesh(MESH_MANTA_SHADOW_MESH),
                            .world = &p.world_matrix,
                            .position = p.position,
                            .box_min = &p.box_min,
                            .box_max = &p.box_max,
                            .shadow = 1,
                            .visible = 0});
  }
  return 1;
}
