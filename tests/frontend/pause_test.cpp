// Pause: who may pause, holding the key, and the pause message while paused.
#include "front_end_support.h"
#include "frontend/hiscore.h"
#include "frontend/pause.h"

namespace {

class Pause_Test : public Front_End_Test {
protected:
  void SetUp() override {
    Front_End_Test::SetUp();
    D3DPlayer.players[0].autoplaying = 0; // a game is running
    D3DGlobals.gate_pause = 1;
    D3DPause.text_clock = 0.0f;
  }
};

TEST_F(Pause_Test, PausingIsRefusedInAttractPlayAndWhileAnotherScreenOwnsTheGame) {
  struct Case {
    const char *why;
    void (*set)();
    void (*clear)();
  };
  const Case cases[] = {
      {"attract play", [] { D3DPlayer.players[0].autoplaying = 1; }, [] { D3DPlayer.players[0].autoplaying = 0; }},
      {"gate disarmed", [] { D3DGlobals.gate_pause = 0; }, [] { D3DGlobals.gate_pause = 1; }},
      {"shutters", [] { D3DShutters.running = 1; }, [] { D3DShutters.running = 0; }},
      {"options", [] { D3DOptions.open = 1; }, [] { D3DOptions.open = 0; }},
      {"statistics", [] { D3DStats.showing = 1; }, [] { D3DStats.showing = 0; }},
      {"statistics pending", [] { D3DStats.pending = 1; }, [] { D3DStats.pending = 0; }},
      {"game over", [] { D3DPlayer.game_over = 1; }, [] { D3DPlayer.game_over = 0; }},
  };
  for (const Case &c : cases) {
    c.set();
    EXPECT_EQ(D3DPause.Request_Pause(), 1) << c.why;
    EXPECT_EQ(D3DGlobals.paused, 0) << c.why;
    c.clear();
  }
  // Attract play after game over is no longer attract play proper: the countdown may not be paused
  // either, but for the game-over rule.
  EXPECT_EQ(D3DPause.Request_Pause(), 1);
  EXPECT_EQ(D3DGlobals.paused, 1);
}

TEST_F(Pause_Test, HoldingTheKeyTogglesOnceAndThePressAfterTheReleaseResumes) {
  // The game frame re-arms the gate on frames where the pause key is up and asks on frames where it is down.
  const bool key_down[] = {true, true, true, false, false, true, true, false};
  const std::uint8_t paused_after[] = {1, 1, 1, 1, 1, 0, 0, 0};
  for (std::size_t i = 0; i < std::size(key_down); ++i) {
    if (key_down[i])
      ASSERT_EQ(D3DPause.Request_Pause(), 1);
    else
      D3DGlobals.gate_pause = 1;
    EXPECT_EQ(D3DGlobals.paused, paused_after[i]) << "frame " << i;
  }
}

TEST_F(Pause_Test, WhilePausedAMessageAppearsEvery195SecondsSomewhereOnScreen) {
  D3DGlobals.paused = 1;
  const float dt = 0.05f;
  int spawned = 0, last_id = D3DText.id_counter;
  std::vector<float> xs;
  for (int frame = 1; frame <= 120; ++frame) { // six seconds
    ASSERT_EQ(D3DPause.Frame_Move(nullptr, dt), 1);
    if (D3DText.id_counter != last_id) {
      last_id = D3DText.id_counter;
      ++spawned;
      const Text_Slot *t = D3DText.tail;
      ASSERT_NE(t, nullptr);
      EXPECT_STREQ(t->text, "PAUSED");
      EXPECT_FLOAT_EQ(t->full_scale.x, 0.65f);
      EXPECT_LE(std::fabs(t->position.x), 25.0f);
      EXPECT_LE(std::fabs(t->position.y), 20.0f);
      EXPECT_EQ(t->position.z, -0.1f);
      // Every 1.95 s of frame time: the 39th frame of 0.05 s, or the 40th as the sum rounds.
      EXPECT_NEAR(frame, 39 * spawned, spawned) << "spawn " << spawned;
      xs.push_back(t->position.x);
    }
    ASSERT_EQ(D3DText.Frame_Move(nullptr, dt), 1);
  }
  EXPECT_EQ(spawned, 3);
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_FALSE(xs[0] == xs[1] && xs[1] == xs[2]);
  // Each message fades away by itself: the screen never fills with them.
  EXPECT_LE(D3DText.count, 2);
}

} // namespace
