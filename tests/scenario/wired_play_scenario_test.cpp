// Things the running game shows only when every module reads its owners: the ship's lasers breaking a
// rock in an overhead asteroid level, and a pickup's name rising over the scene.
#include "game_scenario_fixture.h"

#include "graphics/camera.h"
#include "graphics/text.h"
#include "player/powerups.h"
#include "shell/language.h"
#include "world/asteroids.h"

#include <string>

namespace {

bool Shown(const std::string &text) {
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    if (text == t->text) return true;
  return false;
}

// Level 33 is flown from overhead, among drifting rocks. A rock set straight ahead of the ship breaks
// under its held fire and pays its points.
TEST_F(Game_Scenario_Test, TheShipsLasersBreakARockInTheOverheadView) {
  Start_Game();
  Jump_To(33);
  ASSERT_TRUE(Frames(1.0));
  ASSERT_EQ(D3DCamera.overhead, 1) << "the level's first zone is seen from overhead";

  const Player_Record &ship = D3DPlayer.players[0];
  const Vec3 at{ship.position.x, ship.position.y + 9.0f, ship.position.z};
  ASSERT_EQ(D3DAsteroids.Spawn(ASTEROID_ROCK_A, at.x, at.y, at.z, 0.0f, 0.0f, 0.0f, 0.1f), 1);
  const Asteroid_Record *rock = D3DAsteroids.tail;
  const double score = ship.score;
  auto standing = [&] {
    for (const Asteroid_Record *a = D3DAsteroids.head; a; a = a->next)
      if (a == rock && a->energy > 0.0f && a->size == 0.1f) return true;
    return false;
  };
  ASSERT_TRUE(standing());

  const int fire_key = static_cast<int>(D3DSettings.record.key_binding[0]);
  D3DInput.Keyboard_State[fire_key] = 0x80;
  const bool broken = Run_Until([&] { return !standing(); }, 5.0);
  D3DInput.Keyboard_State[fire_key] = 0;
  ASSERT_TRUE(broken) << D3DError_Log.first_error;
  EXPECT_GT(D3DPlayer.players[0].score, score) << "a broken rock scores";
}

// A pickup the ship flies into shows its name; the message lives on its own and then goes.
TEST_F(Game_Scenario_Test, ACollectedPickupShowsItsNameInTheRunningGame) {
  // The program entry loads the language strings before it creates the application.
  ASSERT_EQ(D3DString.Load(D3DSettings.record.language), 1);
  Start_Game();
  Wait_For_Fly_In();
  const Player_Record &ship = D3DPlayer.players[0];
  const int kind = ship.siphon ? POWERUP_SHRINK : POWERUP_SIPHON;
  const std::string name = D3DString.Get(kind == POWERUP_SIPHON ? 218 : 219);
  ASSERT_FALSE(name.empty());
  ASSERT_EQ(D3DPowerups.Spawn_Type(kind, ship.position.x, ship.position.y, ship.position.z, 0.0f, 0.0f, 0.0f), 1);
  // The ship flies into it.
  ASSERT_TRUE(Run_Until(
      [&] {
        if (D3DPowerups.head) D3DPowerups.head->position = ship.position;
        return Shown(name);
      },
      2.0))
      << name;
  EXPECT_TRUE(Run_Until([&] { return !Shown(name); }, 10.0)) << "the message fades and goes";
  D3DString.Cleanup();
}

} // namespace
