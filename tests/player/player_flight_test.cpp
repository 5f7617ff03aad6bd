// The ship flown over simulated frames by real input events: keys, mouse motion and a virtual joystick go
// through the input layer exactly as in the game's frame, and the ship's position, speed, limits, fuel and
// its place in the render queue are checked.
#include "graphics/asset_ids.h"
#include "player_frame_fixture.h"

#include "world/bricks/bricks.h"

namespace {

// Full sideways speed: the velocity limit times thrust times the travel factor, in units per second.
constexpr float kSideways_Speed = 0.0575f * 15.0f * 17.5f;

class Player_Flight_Test : public Player_Frame_Test {};

TEST_F(Player_Flight_Test, KeyboardMovesTheShipSidewaysUntilTheEdge) {
  In_Push_Key(DIK_LEFT, true);
  Frames(0.5f);
  EXPECT_NEAR(Ship().local_position.x, -0.5f * kSideways_Speed, 0.6f);
  EXPECT_FLOAT_EQ(Ship().velocity.x, -0.0575f) << "held at the sideways limit";
  EXPECT_LT(Ship().roll, -100.0f) << "the ship banks into the turn";

  In_Push_Key(DIK_LEFT, false);
  Frames(0.2f);
  EXPECT_LT(std::fabs(Ship().velocity.x), 0.001f) << "let go, it stops within a moment";
  const float stopped_at = Ship().local_position.x;
  Frames(0.5f);
  EXPECT_NEAR(Ship().local_position.x, stopped_at, 0.01f);

  In_Push_Key(DIK_RIGHT, true);
  Frames(5.0f);
  EXPECT_EQ(Ship().local_position.x, 31.25f) << "the play-field's half width";
  EXPECT_EQ(Ship().velocity.x, 0.0f) << "stopped dead at the edge";
  In_Push_Key(DIK_RIGHT, false);
  Frame();

  // Drawn where it flies: the ship's model in the opaque queue with the ship's matrix.
  const Render_Record *drawn = nullptr;
  for (int i = 0; i < D3DRender.counts[QUEUE_OPAQUE_MESH]; ++i)
    if (D3DRender.queues[QUEUE_OPAQUE_MESH][i].texture_number == MESH_PLAYER_MESH_1)
      drawn = &D3DRender.queues[QUEUE_OPAQUE_MESH][i];
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->mesh, D3DMesh.GetMesh(MESH_PLAYER_MESH_1));
  EXPECT_EQ(drawn->world, &Ship().world_matrix);
  EXPECT_EQ(drawn->x, Ship().position.x);
  EXPECT_NEAR(Ship().world_matrix.m[3][0], 31.25f, 1e-4f);
}

TEST_F(Player_Flight_Test, LongFramesMoveInThirtiethsOfASecond) {
  In_Push_Key(DIK_RIGHT, true);
  Frame(0.06f);
  Frame(0.06f);
  const float x = Ship().local_position.x;
  Frame(0.06f);
  EXPECT_NEAR(Ship().local_position.x - x, kSideways_Speed / 30.0f, 1e-4f);
  In_Push_Key(DIK_RIGHT, false);
  Frame(0.06f);
  EXPECT_EQ(Ship().velocity.x, 0.0f) << "a slow frame without a sideways control drops the drift";
}

TEST_F(Player_Flight_Test, UpRaisesTheScrollSpeedAndDownTurnsTheShipRound) {
  player.target_scroll_speed = 2.0f;
  In_Push_Key(DIK_UP, true);
  Frames(0.1f);
  EXPECT_GT(player.target_scroll_speed, 14.0f);
  Frames(0.05f);
  EXPECT_EQ(player.target_scroll_speed, 15.0f) << "the speed limit";
  In_Push_Key(DIK_UP, false);
  Frames(0.5f);
  EXPECT_EQ(player.target_scroll_speed, 15.0f) << "released, the speed stays";
  EXPECT_EQ(player.scroll_speed, 15.0f);
  EXPECT_GT(Ship().local_position.y, 0.0f) << "the ship climbed while up was held";

  In_Push_Key(DIK_DOWN, true);
  bool saw_flip = false;
  for (int i = 0; i < 85 && !Ship().flipped; ++i) {
    Frame();
    saw_flip = saw_flip || Ship().flipping;
  }
  EXPECT_TRUE(saw_flip);
  EXPECT_EQ(Ship().flipped, 1);
  EXPECT_EQ(Ship().pitch, -180.0f);
  Frames(0.3f);
  EXPECT_EQ(player.target_scroll_speed, -15.0f) << "flipped, down drives it backward to the limit";
  EXPECT_TRUE(Ship().braking || Ship().local_position.y >= -13.5f);
  In_Push_Key(DIK_DOWN, false);

  // Up again turns it forward.
  In_Push_Key(DIK_UP, true);
  Frames(1.0f);
  In_Push_Key(DIK_UP, false);
  EXPECT_EQ(Ship().flipped, 0);
  EXPECT_EQ(Ship().pitch, 0.0f);
  EXPECT_GT(player.target_scroll_speed, 0.0f);
}

TEST_F(Player_Flight_Test, PrecisionHalvesTheSidewaysLimitAndCapsTheSpeed) {
  In_Push_Key(DIK_SPACE, true);
  In_Push_Key(DIK_LEFT, true);
  Frames(0.2f);
  EXPECT_FLOAT_EQ(Ship().velocity.x, -0.0575f / 2.0f);
  EXPECT_EQ(player.target_scroll_speed, 2.0f) << "precision without up or down cruises at the least speed";
  In_Push_Key(DIK_UP, true);
  Frames(0.2f);
  EXPECT_EQ(player.target_scroll_speed, 6.0f);
  In_Push_Key(DIK_UP, false);
  In_Push_Key(DIK_LEFT, false);
  In_Push_Key(DIK_SPACE, false);
}

TEST_F(Player_Flight_Test, MouseMotionPastTheThresholdSteers) {
  In_Push_Mouse_Motion(-10, 0);
  Frame();
  EXPECT_LT(Ship().velocity.x, 0.0f);
  const float x = Ship().local_position.x;
  In_Push_Mouse_Motion(2, 0); // not past the threshold of 2
  Frame();
  EXPECT_GE(Ship().velocity.x, -0.0575f * 0.7f) << "no control: the drift is braked";
  EXPECT_LE(Ship().local_position.x, x);

  In_Push_Mouse_Motion(0, -9);
  Frame();
  EXPECT_EQ(Ship().vertical_state, CONTROL_UP);
  EXPECT_GT(player.target_scroll_speed, 4.0f);

  D3DSettings.record.mouse_control = 0;
  In_Push_Mouse_Motion(50, 0);
  Frame();
  EXPECT_LE(Ship().velocity.x, 0.0f) << "the mouse steers only with mouse control on";
}

TEST_F(Player_Flight_Test, JoystickStickOrHatSteers) {
  const int pad = Attach_Stick_With_Hat();
  ASSERT_EQ(D3DInput.joystick_count, 1);
  In_Set_Virtual_Axis(pad, 0, 32767);
  Frames(0.2f);
  EXPECT_NEAR(Ship().local_position.x, 0.2f * kSideways_Speed, 0.4f);
  In_Set_Virtual_Axis(pad, 0, 0);
  In_Set_Virtual_Axis(pad, 1, -32768);
  Frame();
  EXPECT_EQ(Ship().vertical_state, CONTROL_UP);
  In_Set_Virtual_Axis(pad, 1, 0);
  Frame();
  EXPECT_EQ(Ship().vertical_state, CONTROL_IDLE);

  // With the hat chosen the stick no longer counts.
  D3DSettings.record.joystick_pov[0] = 0;
  In_Set_Virtual_Axis(pad, 0, -32768);
  In_Set_Virtual_Hat(pad, 0, 27000); // left
  const float x = Ship().local_position.x;
  Frames(0.1f);
  EXPECT_LT(Ship().local_position.x, x - 1.0f);
  In_Set_Virtual_Hat(pad, 0, 4500); // up and right
  Frame();
  EXPECT_GT(Ship().velocity.x, 0.0f);
  EXPECT_EQ(Ship().vertical_state, CONTROL_UP);
  In_Set_Virtual_Hat(pad, 0, -1);
  Frame();
  EXPECT_EQ(Ship().vertical_state, CONTROL_IDLE);
  EXPECT_EQ(Ship().lateral_state, CONTROL_NONE);
}

TEST_F(Player_Flight_Test, FuelBurnsWithSpeedAndFiringAndLowFuelSlowsEverything) {
  player.scroll_speed = player.target_scroll_speed = 10.0f;
  Frames(1.0f);
  EXPECT_NEAR(Ship().fuel, 100.0f - 10.0f * 0.125f, 0.02f);

  In_Push_Key(DIK_C, true);
  const float before = Ship().fuel;
  Frames(1.0f);
  // The burn starts with the first shot, which waits for the laser's clock to come round (at most 0.101 s).
  EXPECT_NEAR(before - Ship().fuel, 2.5f + 10.0f * 0.125f, 0.26f) << "firing burns 2.5 a second more";
  EXPECT_GT(before - Ship().fuel, 2.5f * (1.0f - 0.101f) + 10.0f * 0.125f - 0.03f);
  In_Push_Key(DIK_C, false);
  Frame();

  // At 10 the engine has half its power: the alarm sounds, the speed limit and the laser's pace halve.
  player.players[0].fuel = 10.0f;
  Frame();
  EXPECT_EQ(Ship().low_fuel_alarm, 1);
  EXPECT_NEAR(Ship().power, 0.5f, 0.01f);
  In_Push_Key(DIK_UP, true);
  Frames(0.5f);
  EXPECT_NEAR(player.target_scroll_speed, 15.0f * Ship().power, 0.05f);
  In_Push_Key(DIK_UP, false);
  int resets = 0;
  for (int i = 0; i < 170; ++i) {
    Frame();
    resets += Ship().fire_clock == 0.0f;
  }
  EXPECT_NEAR(resets, 10, 1) << "the laser clock restarts about every 0.202 s";

  // Empty: no power, and the scroll coasts to a stop.
  player.players[0].fuel = 0.0f;
  Frames(2.0f);
  EXPECT_EQ(Ship().power, 0.0f);
  EXPECT_LT(std::fabs(player.scroll_speed), 2.0f);

  // Refuelled: the alarm stops and the engine has full power again.
  player.players[0].fuel = 80.0f;
  Frame();
  EXPECT_EQ(Ship().low_fuel_alarm, 0);
  EXPECT_EQ(Ship().power, 1.0f);

  // Attract play proper flies on a full tank.
  player.players[0].autoplaying = 1;
  player.players[0].fuel = 30.0f;
  Frame();
  EXPECT_GT(Ship().fuel, 99.0f);
}

TEST_F(Player_Flight_Test, WingmanSlidesOutBesideShipZero) {
  ASSERT_EQ(player.Reset(1), 1);
  In_Push_Key(DIK_LEFT, true);
  Frames(0.75f);
  EXPECT_NEAR(player.players[1].clone_offset, 1.5f, 0.03f);
  Frames(1.0f);
  EXPECT_EQ(player.players[1].clone_offset, 3.0f);
  EXPECT_FLOAT_EQ(player.players[1].position.x, Ship().position.x + 3.0f);
  EXPECT_EQ(player.players[1].fuel, Ship().fuel) << "the wingman shares ship 0's tank";
  In_Push_Key(DIK_LEFT, false);
}

TEST_F(Player_Flight_Test, AttractPlaySteersThroughItsOwnBytes) {
  D3DAutoplay.on = 1;
  player.players[0].autoplaying = 1;
  D3DAutoplay.left = 1;
  In_Push_Key(DIK_RIGHT, true); // the keyboard has no say
  Frames(0.2f);
  EXPECT_LT(Ship().local_position.x, -1.0f);
  In_Push_Key(DIK_RIGHT, false);
}

TEST_F(Player_Flight_Test, RollLockSnapsToRightAnglesAndLetsGo) {
  In_Push_Key(DIK_LEFT, true);
  Frames(0.15f);
  In_Push_Key(DIK_LEFT, false);
  In_Push_Key(DIK_Z, true);
  Frame();
  EXPECT_EQ(Ship().roll_lock, 1);
  Frames(0.5f);
  EXPECT_EQ(Ship().roll_lock, 1) << "holding the control does not unlock before a second";
  In_Push_Key(DIK_Z, false);
  Frames(1.5f);
  EXPECT_NEAR(std::fmod(std::fabs(Ship().roll), 90.0f), 0.0f, 0.01f);
  In_Push_Key(DIK_Z, true);
  Frame();
  EXPECT_EQ(Ship().roll_lock, 0);
  In_Push_Key(DIK_Z, false);
  Frame();
  In_Push_Key(DIK_Z, true);
  Frame();
  EXPECT_EQ(Ship().roll_lock, 1);
  In_Push_Key(DIK_Z, false);
  Frames(10.1f);
  EXPECT_EQ(Ship().roll_lock, 0) << "a lock ends by itself after ten seconds";
}

// A flat model, laid as a deck 100 units wide and 10,000 long.
class Gravity_Flight_Test : public Player_Flight_Test {
protected:
  void SetUp() override {
    Player_Flight_Test::SetUp();
    static const char kDeck[] = "xof 0303txt 0032\nMesh Deck {\n4;\n-1.0;-1.0;0.0;,\n1.0;-1.0;0.0;,\n-1.0;1.0;0.0;,\n"
                                "1.0;1.0;0.0;;\n2;\n3;0,2,1;,\n3;1,2,3;;\n}\n";
    ASSERT_EQ(deck.Create_From_Memory(nullptr, kDeck, sizeof kDeck - 1), GPU_OK);
    D3DCollision.Reset();
    D3DZones.gravity = 2.0f;
    D3DZones.scroll_hold = 1.0f;
  }
  // The deck as the brick with this id and collision word, its face 6 units into the screen, tilted.
  void Lay_Deck(std::uint32_t id, std::uint32_t kind, float tilt_degrees = 0.0f) {
    world = Mat_Multiply(Mat_Multiply(Mat_Scaling(50, 5000, 1), Mat_Rotation_Y(tilt_degrees * 0.017453292f)),
                         Mat_Translation(0, 0, 6));
    ASSERT_EQ(D3DCollision.Spawn_Brick(id, &world, &deck, &centre, &lo, &hi, kind), 1);
  }
  float Ground_Z(float x) {
    const Vec3 from = {x, Ship().position.y, -20.0f}, down = {0, 0, 1};
    Brick_Ray_Hit found;
    EXPECT_EQ(D3DCollision.Brick_Ray_Collision(&from, &down, &found), 1);
    EXPECT_EQ(found.hit, 1);
    return found.point.z;
  }
  CD3DFile_Mesh deck;
  Gpu_Matrix world;
  const Vec3 centre = {0, 0, 6}, lo = {-50, -5000, -2000}, hi = {50, 5000, 2000};
};

TEST_F(Gravity_Flight_Test, RidesAboveTheDeckAndLeavesTheFieldByFiveUnits) {
  Lay_Deck(200001, 0);
  Frame();
  EXPECT_NEAR(Ship().altitude, 6.0f, 0.5f) << "the probes reach the deck from the ship's points";
  Frames(4.0f);
  EXPECT_NEAR(Ship().position.z, 3.0f, 0.01f) << "held three units above the ground";
  EXPECT_LT(Ship().altitude, 4.0f);
  EXPECT_NEAR(Ship().pitch, 0.0f, 0.01f) << "a flat deck leaves the ship level";

  In_Push_Key(DIK_LEFT, true);
  Frames(1.0f);
  EXPECT_GE(Ship().velocity.x, -0.5f);
  EXPECT_LT(Ship().velocity.x, -0.4f);
  Frames(4.0f);
  EXPECT_EQ(Ship().position.x, -(31.25f + 5.0f)) << "gravity flight may leave the zone by five units";
  In_Push_Key(DIK_LEFT, false);
  EXPECT_EQ(player.scroll_speed, Ship().velocity.y) << "the ship drives the scroll itself";
  EXPECT_EQ(D3DWarp.speed, Ship().velocity.y * 50.0f);
}

TEST_F(Gravity_Flight_Test, GripOfTheGroundHoldsTheShipsSpeed) {
  // The collision word of the ground is its grip: 100 drags a tenth of the speed away each frame, an
  // ordinary structure's 1 next to nothing.
  struct Case {
    std::uint32_t kind;
    float most_speed; // per frame, after three seconds of up held
  } cases[] = {{100, 0.9f * 3.0f * kFrame / 0.1f}, {1, 2.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    D3DCollision.Reset();
    ASSERT_EQ(player.Reset(0), 1);
    Lay_Deck(200001, c.kind);
    Frames(1.0f);
    In_Push_Key(DIK_UP, true);
    Frames(3.0f);
    In_Push_Key(DIK_UP, false);
    EXPECT_NEAR(Ship().velocity.y, c.most_speed, 0.02f);
    EXPECT_NEAR(Ship().position.z, 3.0f, 0.01f);
  }
}

TEST_F(Gravity_Flight_Test, SlopesSlideTheShipAndTiltIt) {
  // Tilted about the level's axis: one side of the deck lies deeper, and the ship slides that way.
  Lay_Deck(200001, 0, 20.0f);
  const float deeper_side = Ground_Z(10.0f) > Ground_Z(-10.0f) ? 1.0f : -1.0f;
  Frames(1.5f);
  EXPECT_GT(Ship().velocity.x * deeper_side, 0.0f) << "the ship slides towards the lower side";
  EXPECT_GT(Ship().position.x * deeper_side, 0.5f);
  EXPECT_NEAR(Ship().position.z, Ground_Z(Ship().position.x) - 3.0f, 0.6f) << "still riding the slope";

  // Tilted along the level: the ship slides down it and its nose follows the ground.
  D3DCollision.Reset();
  ASSERT_EQ(player.Reset(0), 1);
  world = Mat_Multiply(Mat_Multiply(Mat_Scaling(50, 5000, 1), Mat_Rotation_X(15.0f * 0.017453292f)),
                       Mat_Translation(0, 0, 6));
  ASSERT_EQ(D3DCollision.Spawn_Brick(200001, &world, &deck, &centre, &lo, &hi, 0), 1);
  const float y0 = Ship().position.y;
  const Vec3 ahead = {0, y0 + 5.0f, -20.0f}, behind = {0, y0 - 5.0f, -20.0f}, down = {0, 0, 1};
  Brick_Ray_Hit found_ahead, found_behind;
  D3DCollision.Brick_Ray_Collision(&ahead, &down, &found_ahead);
  D3DCollision.Brick_Ray_Collision(&behind, &down, &found_behind);
  const float downhill = found_ahead.point.z > found_behind.point.z ? 1.0f : -1.0f; // +1: the ground falls away ahead
  Frames(1.0f);
  EXPECT_GT(Ship().velocity.y * downhill, 0.0f);
  EXPECT_GT(Ship().pitch * downhill, 5.0f) << "the nose dips down a falling slope, rises up a climbing one";
}

TEST_F(Gravity_Flight_Test, ACrateBelowLetsTheShipSettleOntoIt) {
  ASSERT_EQ(D3DBricks.Create_Reservoir(2), 1);
  Brick_Record crate{};
  crate.in_use = 1;
  crate.unique_id = 200002;
  crate.crate = crate.collectable = 1;
  ASSERT_EQ(D3DBricks.Enqueue_Brick(crate), 1);
  Lay_Deck(200002, 0);
  Frames(1.0f);
  EXPECT_EQ(Ship().over_crate, 0) << "the ship sank through the crate's top: nothing is below it now";
  EXPECT_GT(Ship().position.z, 3.5f) << "not held three units above a crate";
}

} // namespace
