// The shutters fade the picture out through the current brightness, hold it black for a frame, and fade
// it back to the brightness the player chose; the rest of the game waits on `running` and `state`.
#include "effects/shutters.h"
#include "graphics/graphics_support.h"
#include "player/player.h"

namespace {

// A power of two, so the brightness steps add up exactly and the frame counts below are exact.
constexpr float kFrame = 1.0f / 64.0f;

class Shutters_Test : public Graphics_Test {
protected:
  float Brightness() const { return D3DSettings.record.brightness_current; }
  void Frame() { ASSERT_EQ(D3DShutters.Frame_Move(nullptr, kFrame), 1); }
};

TEST_F(Shutters_Test, ACycleClosesHoldsOneFrameAndOpensToTheChosenBrightness) {
  struct Case {
    float close_speed, open_speed, target;
    int black_at, open_at; // frame counts after the start
  };
  const Case cases[] = {
      {2.0f, 2.0f, 1.0f, 32, 65},  // half a second each way
      {1.0f, 1.0f, 1.0f, 64, 129}, // the new game's
      {2.0f, 2.0f, 0.75f, 24, 49}, // a dimmer chosen brightness: opens to it, not to full
      {2.0f, 4.0f, 1.0f, 32, 49},
      // No speed would never close or never open again: each is done in one frame instead.
      {0.0f, 0.0f, 1.0f, 1, 3},
      {-1.0f, 4.0f, 1.0f, 1, 18},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.close_speed) + " / " + std::to_string(c.open_speed));
    D3DSettings.record.brightness_current = D3DSettings.record.brightness = c.target;
    ASSERT_EQ(D3DShutters.Start(0.0f, c.close_speed, 0.0f, c.open_speed), 1);
    // Engaged from the call itself, so a new game waiting on the shutters holds off at once.
    EXPECT_TRUE(D3DShutters.Engaged());
    EXPECT_EQ(D3DShutters.state, SHUTTERS_CLOSING);
    int frame = 0, black_at = 0, open_at = 0, closed_frames = 0;
    float last = Brightness();
    while (D3DShutters.Engaged() && frame < 1000) {
      Frame();
      ++frame;
      if (D3DShutters.state == SHUTTERS_CLOSING) {
        EXPECT_LT(Brightness(), last);
      }
      if (D3DShutters.state == SHUTTERS_OPENING) {
        EXPECT_GE(Brightness(), last);
      }
      if (D3DShutters.Closed()) ++closed_frames;
      if (!black_at && D3DShutters.state == SHUTTERS_CLOSED) black_at = frame;
      if (!open_at && D3DShutters.state == SHUTTERS_OPEN) open_at = frame;
      last = Brightness();
    }
    EXPECT_EQ(black_at, c.black_at);
    EXPECT_EQ(closed_frames, 1);
    EXPECT_EQ(open_at, c.open_at);
    EXPECT_EQ(Brightness(), c.target);
    // Still engaged through the frame the picture came back, free on the next.
    EXPECT_EQ(frame, c.open_at + 1);
  }
}

TEST_F(Shutters_Test, ThePictureStaysBlackFromTheCloseUntilTheFrameAfter) {
  ASSERT_EQ(D3DShutters.Start(0.0f, 2.0f, 0.0f, 2.0f), 1);
  for (int i = 0; i < 32; ++i)
    Frame();
  EXPECT_TRUE(D3DShutters.Closed());
  EXPECT_EQ(Brightness(), 0.0f);
  Frame(); // the hold: opening from here, still black
  EXPECT_EQ(D3DShutters.state, SHUTTERS_OPENING);
  EXPECT_FALSE(D3DShutters.Closed());
  EXPECT_EQ(Brightness(), 0.0f);
  Frame();
  EXPECT_FLOAT_EQ(Brightness(), 2.0f * kFrame);
}

TEST_F(Shutters_Test, ADelayLeavesThePictureUntouchedAndAStartDuringACycleReplacesIt) {
  ASSERT_EQ(D3DShutters.Start(1.5f, 2.0f, 0.0f, 2.0f), 1);
  for (int i = 0; i < 95; ++i) {
    Frame();
    ASSERT_FALSE(D3DShutters.Engaged()) << i;
    ASSERT_EQ(Brightness(), 1.0f) << i;
  }
  Frame(); // 1.5 s: the close begins this frame
  EXPECT_TRUE(D3DShutters.Engaged());
  EXPECT_EQ(D3DShutters.state, SHUTTERS_CLOSING);
  EXPECT_FLOAT_EQ(Brightness(), 1.0f - 2.0f * kFrame);

  // A delayed start in the middle of a close stops it where it is until its own delay runs out.
  for (int i = 0; i < 7; ++i)
    Frame();
  const float part_way = Brightness();
  ASSERT_EQ(D3DShutters.Start(0.25f, 1.0f, 0.0f, 1.0f), 1);
  EXPECT_FALSE(D3DShutters.Engaged());
  for (int i = 0; i < 15; ++i)
    Frame();
  EXPECT_EQ(Brightness(), part_way);
  Frame();
  EXPECT_FLOAT_EQ(Brightness(), part_way - kFrame);
}

TEST_F(Shutters_Test, TheOpeningEndsAShipsRespawnWaitAndTheGameOverCountdown) {
  Player_Record &ship = D3DPlayer.players[0];
  struct Case {
    float respawn_time;
    std::uint8_t game_over;
    float respawn_after, game_over_timer_after;
  };
  const Case cases[] = {
      {5.0f, 0, 0.0f, 6.0f},   // a death: the ship comes back as the picture does
      {5.0f, 1, 0.0f, 0.0f},   // game over: its countdown ends too
      {-1.0f, 0, -1.0f, 6.0f}, // a ship not waiting keeps its value
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.respawn_time) + " over " + std::to_string(c.game_over));
    D3DSettings.record.brightness_current = 1.0f;
    ship.respawn_time = c.respawn_time;
    D3DPlayer.game_over = c.game_over;
    D3DPlayer.game_over_timer = 6.0f;
    ASSERT_EQ(D3DShutters.Start(0.0f, 4.0f, 0.0f, 4.0f), 1);
    for (int i = 0; i < 16; ++i)
      Frame();
    ASSERT_TRUE(D3DShutters.Closed());
    // Closing alone leaves them alone.
    EXPECT_EQ(ship.respawn_time, c.respawn_time);
    EXPECT_EQ(D3DPlayer.game_over_timer, 6.0f);
    Frame();
    EXPECT_EQ(ship.respawn_time, c.respawn_after);
    EXPECT_EQ(D3DPlayer.game_over_timer, c.game_over_timer_after);
    while (D3DShutters.Engaged())
      Frame();
  }
}

} // namespace
