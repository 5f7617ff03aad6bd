// The first game a new player meets is the training level, and its first lesson invites holding the fire
// key down. The laser burns fuel, so the level must give that player enough fuel along the way: a pilot who
// holds fire from start to end and flies into the fuel the level offers must never be left with an engine
// too weak to steer, and must reach the end of training.
#include "game_scenario_fixture.h"

#include "frontend/trainer.h"
#include "player/powerups.h"
#include "world/bricks/bricks.h"

#include <algorithm>
#include <cmath>

namespace {

// The nearest crate still ahead of the ship that the pilot wants: fuel, or the one that ends the level.
const Brick_Record *Next_Crate(const Player_Record &ship) {
  const Brick_Record *best = nullptr;
  for (const Brick_Record *b = D3DBricks.head; b; b = b->next) {
    if (!b->in_use || !b->collectable || b->position.y < ship.position.y - 1.0f) continue;
    if (b->crate_kind != POWERUP_FUEL && b->crate_kind != POWERUP_STATS) continue;
    if (!best || b->position.y < best->position.y) best = b;
  }
  return best;
}

TEST_F(Game_Scenario_Test, TrainingFlownWithTheLaserHeldDownCanBeFinished) {
  D3DSettings.record.first_game = 1;
  Start_Game();
  ASSERT_EQ(D3DTrainer.training, 1);
  ASSERT_EQ(D3DMap.map_number, 7);

  const int fire = static_cast<int>(D3DSettings.record.key_binding[0]);
  const int left = static_cast<int>(D3DSettings.record.key_binding[10]);
  const int right = static_cast<int>(D3DSettings.record.key_binding[11]);
  D3DInput.Keyboard_State[fire] = 0x80;
  const Player_Record &ship = D3DPlayer.players[0];
  float least_power = 1.0f;
  double clock = 0.0;
  // A pilot who steers for the fuel and the statistics crate in sight and otherwise weaves about the
  // middle of the field.
  const bool finished = Run_Until(
      [&] {
        clock += kStep;
        if (!D3DBomber.fly_in) least_power = std::min(least_power, ship.power);
        float aim = std::sin(static_cast<float>(clock) * 0.8f) * 5.0f;
        if (const Brick_Record *crate = Next_Crate(ship); crate && crate->position.y - ship.position.y < 80.0f)
          aim = crate->position.x;
        D3DInput.Keyboard_State[left] = ship.position.x > aim + 0.4f ? 0x80 : 0;
        D3DInput.Keyboard_State[right] = ship.position.x < aim - 0.4f ? 0x80 : 0;
        return !D3DTrainer.training;
      },
      400.0);
  for (int key : {fire, left, right}) D3DInput.Keyboard_State[key] = 0;
  ASSERT_TRUE(finished) << "still in training after 400 s; fuel " << ship.fuel << ", power " << ship.power
                        << ", scroll " << D3DPlayer.scroll_speed << ", at " << ship.position.y << "; "
                        << D3DError_Log.first_error;
  EXPECT_GE(least_power, 1.0f) << "the engine starved on the way";
  EXPECT_EQ(D3DMap.map_number, 8) << "training hands over to the game";
}

} // namespace
