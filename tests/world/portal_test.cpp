// Level jumps: a request fades the picture out through the shutters with the swirl turning over it,
// and behind the closed shutters the target level starts from the beginning of its scroll. Gates: the
// list no level fills, so every gate is gone.
#include "world/portal.h"

#include "level_fixture.h"

#include "effects/shutters.h"
#include "frontend/loops.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "world/autoplay.h"
#include "world/gates.h"

namespace {

class Portal_Test : public Level_Test {
protected:
  void SetUp() override {
    Level_Test::SetUp();
    for (int level = 0; level < 3; ++level)
      Write_Level(level, Small_Level(level));
    ASSERT_EQ(D3DMap.One_Time_Init(), 1);
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DPortal.One_Time_Init(), 1);
    D3DSettings.record.brightness = D3DSettings.record.brightness_current = 1.0f;
    D3DInput.scripted = true;
    D3DPlayer.players[0].autoplaying = 0;
    D3DMap.map_number = 0;
    ASSERT_EQ(D3DMap.Load(), 1);
    D3DWarp.distance = 50.0f;
  }
  // One game frame of the two modules, portal first as in the game's order.
  static void Frame(float t) {
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DPortal.Frame_Move(nullptr, t), 1);
    D3DShutters.Frame_Move(nullptr, t);
  }
  static std::vector<Render_Record> Swirls() {
    std::vector<Render_Record> swirls;
    for (int i = 0; i < D3DRender.counts[QUEUE_TRANSFORMED]; ++i)
      if (D3DRender.queues[QUEUE_TRANSFORMED][i].texture_number == 143)
        swirls.push_back(D3DRender.queues[QUEUE_TRANSFORMED][i]);
    return swirls;
  }
};

TEST_F(Portal_Test, AJumpWaitsForTheShuttersToCloseThenStartsTheLevelFromTheBeginning) {
  Level_Contents target = Small_Level(2);
  target.zones[0].restart_level = -1;
  Write_Level(2, target);
  ASSERT_EQ(D3DPortal.Request_Jump(2, 1), 1);
  ASSERT_EQ(D3DPortal.Request_Jump(1, 0), 1) << "a second request while one is pending is ignored";
  EXPECT_EQ(D3DPortal.target_level, 2);
  EXPECT_EQ(D3DShutters.state, SHUTTERS_CLOSING);

  int frames = 0;
  float brightness_at_jump = -1.0f;
  while (D3DPortal.pending && frames < 200) {
    const float brightness = D3DSettings.record.brightness_current;
    Frame(0.05f);
    ++frames;
    if (!D3DPortal.pending) brightness_at_jump = brightness;
    if (D3DPortal.pending) {
      // The level stays until the picture is black; the full-colour swirl grows over it.
      ASSERT_EQ(D3DMap.map_number, 0);
      const std::vector<Render_Record> swirls = Swirls();
      ASSERT_EQ(swirls.size(), 1u);
      EXPECT_FLOAT_EQ(swirls[0].red, brightness) << "full colour, under the shutters' dimming";
      EXPECT_EQ(swirls[0].blend_variant, 0);
      EXPECT_FLOAT_EQ(swirls[0].scale_x, std::min(30.0f, 1.5f * static_cast<float>(frames)));
    }
  }
  // Closing at a quarter of the brightness a second takes 4 s; the jump is the frame after.
  EXPECT_NEAR(frames, 81, 1);
  EXPECT_FLOAT_EQ(brightness_at_jump, 0.0f);
  EXPECT_EQ(D3DMap.map_number, 2);
  // The level begins with its fly-in, from the fly-in's own start of the scroll.
  EXPECT_EQ(D3DBomber.fly_in, 1);
  EXPECT_FLOAT_EQ(D3DWarp.distance, 270.0f);
  EXPECT_EQ(D3DBricks.num_bricks, 3);
  EXPECT_FLOAT_EQ(D3DPlayer.scroll_speed, 1.0f);
  EXPECT_FLOAT_EQ(D3DPlayer.target_scroll_speed, 6.0f);
  EXPECT_EQ(D3DLoops.pending_set, LOOP_SET_GREY) << "a level without a restart level fades to the calm set";
  // The shutters then open on the new level.
  for (int i = 0; i < 30; ++i)
    Frame(0.05f);
  EXPECT_EQ(D3DShutters.running, 0);
  EXPECT_FLOAT_EQ(D3DSettings.record.brightness_current, 1.0f);
  EXPECT_TRUE(Swirls().empty());
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << D3DError_Log.first_error;
}

TEST_F(Portal_Test, AJumpHappensOnlyInAttractPlayBehindShutShuttersOrWithADeveloperKey) {
  struct Case {
    const char *why;
    void (*open)();
    bool jumps;
  };
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"shutters closing", [] { D3DShutters.Start(0.0f, 0.25f, 0.0f, 1.0f); }, false},
      {"shutters shut",
       [] {
         D3DShutters.running = 1;
         D3DShutters.state = SHUTTERS_CLOSED;
       },
       true},
      {"attract play", [] { D3DAutoplay.on = 1; }, true},
      {"numpad +", [] { D3DInput.Keyboard_State[DIK_ADD] = 0x80; }, true},
      {"numpad -", [] { D3DInput.Keyboard_State[DIK_SUBTRACT] = 0x80; }, true},
  };
  for (const Case &c : cases) {
    D3DShutters = Shutters{};
    D3DAutoplay.on = 0;
    D3DInput.Clear_Keys();
    D3DMap.map_number = 0;
    D3DLoops.pending_set = LOOP_SET_NONE;
    c.open();
    ASSERT_EQ(D3DPortal.Activate_Player_Portal(1), 1) << c.why;
    EXPECT_EQ(D3DMap.map_number, c.jumps ? 1 : 0) << c.why;
    // Level 1 names a restart level: the ambience turns to the challenge set.
    EXPECT_EQ(D3DLoops.pending_set, c.jumps ? LOOP_SET_CHALLENGE : LOOP_SET_NONE) << c.why;
  }
}

TEST_F(Portal_Test, AJumpToALevelThatCannotExistLeavesThePlayFieldAsItWas) {
  D3DInput.Keyboard_State[DIK_ADD] = 0x80;
  for (int level : {100, 250}) {
    ASSERT_EQ(D3DPortal.Activate_Player_Portal(level), 1);
    EXPECT_TRUE(Logged("Portal::Activate_Player_Portal - invalid jump level " + std::to_string(level)));
  }
  // A pending jump with no target of its own ends without a jump.
  D3DInput.Clear_Keys();
  ASSERT_EQ(D3DPortal.Request_Jump(-1, 0), 1);
  D3DShutters.running = 1;
  D3DShutters.state = SHUTTERS_CLOSED;
  ASSERT_EQ(D3DPortal.Frame_Move(nullptr, 0.05f), 1);
  EXPECT_EQ(D3DPortal.pending, 0);
  EXPECT_EQ(D3DMap.map_number, 0);
  EXPECT_EQ(D3DBricks.num_bricks, 3);
  EXPECT_FLOAT_EQ(D3DWarp.distance, 50.0f);
}

TEST_F(Portal_Test, APendingJumpGoesAheadEvenIfTheShuttersNeverClose) {
  ASSERT_EQ(D3DPortal.Request_Jump(1, 0), 1);
  // Something else restarts the shutters with a long delay before every close.
  for (int frame = 0; frame < 200 && D3DPortal.pending; ++frame) {
    D3DShutters.Start(5.0f, 0.25f, 0.0f, 1.0f);
    Frame(0.1f);
  }
  EXPECT_EQ(D3DPortal.pending, 0);
  EXPECT_EQ(D3DMap.map_number, 1);
  EXPECT_TRUE(Logged("Portal::Frame_Move - the shutters never closed"));
}

TEST_F(Portal_Test, AMeltdownTurnsAFaintSwirlThatFadesAwayAfterIt) {
  Frame(0.5f);
  EXPECT_TRUE(Swirls().empty()) << "no swirl without a meltdown or a jump";
  D3DBricks.meltdown_effects = 1;
  for (int i = 0; i < 4; ++i)
    Frame(0.5f);
  std::vector<Render_Record> swirls = Swirls();
  ASSERT_EQ(swirls.size(), 1u);
  EXPECT_FLOAT_EQ(swirls[0].red, 0.11f) << "0.1 a second, up to 0.11";
  EXPECT_EQ(swirls[0].blend_variant, 1);
  EXPECT_EQ(swirls[0].rotate_about_axis, 1);
  EXPECT_FLOAT_EQ(swirls[0].axis_z, 1.0f);
  EXPECT_FLOAT_EQ(swirls[0].angle, -960.0f);
  EXPECT_FLOAT_EQ(swirls[0].scale_x, 30.0f);
  // Attract play shows no new swirl.
  D3DPortal.swirl_brightness = 0.0f;
  D3DPlayer.players[0].autoplaying = 1;
  Frame(0.5f);
  EXPECT_TRUE(Swirls().empty());
  D3DPlayer.players[0].autoplaying = 0;
  Frame(0.5f);
  // The meltdown over, the swirl fades out at the same rate and then stops.
  D3DBricks.meltdown_effects = 0;
  Frame(0.5f);
  swirls = Swirls();
  ASSERT_EQ(swirls.size(), 1u);
  EXPECT_NEAR(swirls[0].red, 0.0f, 1e-6f);
  Frame(0.5f);
  EXPECT_TRUE(Swirls().empty());
}

class Gates_Test : public Level_Test {};

TEST_F(Gates_Test, EveryGateIsGoneAndTheEmptyListStaysConsistent) {
  for (int id : {-5, -1, 0, 1, 1234})
    EXPECT_TRUE(D3DGates.Gate_Gone(id)) << id;
  EXPECT_EQ(D3DGates.Dequeue_Gate(nullptr), 0);
  ASSERT_EQ(D3DGates.Dequeue_All(), 1);
  EXPECT_EQ(D3DGates.count, 0);
  EXPECT_EQ(D3DGates.emptied, 1);
  EXPECT_EQ(D3DGates.head, nullptr);
}

} // namespace
