// The sun in light slot 0: following the zones' sun vector and colours along the scroll, the power
// cubes' hold on its brightness, the eclipse, invulnerability tint and disco effects, and holding still
// while paused.
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/lights.h"
#include "graphics/sun.h"
#include "graphics_support.h"
#include "player/player.h"
#include "shell/globals.h"
#include "world/bricks/bricks.h"
#include "world/warp.h"
#include "world/zones.h"

namespace {

Level_Zone Sun_Zone(float distance, float red, float green, float blue, float brightness, Level_Vec3 vector) {
  Level_Zone z{};
  z.distance = distance;
  z.half_width = 31.25f;
  z.view_margin = 15.35f;
  const float c[4] = {red, green, blue, 1.0f};
  for (int i = 0; i < 4; ++i) {
    z.sun_colour_1[i] = c[i];
    z.sun_colour_2[i] = 0.5f * c[i];
  }
  z.sun_brightness = brightness;
  z.sun_position = vector;
  return z;
}

class Sun_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    D3DSettings.record.sun_colour_transitions = 1;
    D3DSettings.record.sun_scale = 1000;
    D3DLights.Set_Limit(8);
    for (Player_Record &p : D3DPlayer.players) {
      p.invulnerable = 0;
      p.energy = 1.0f;
    }
    // A red zone at the start and a green one 100 units on, the sun swinging round between them.
    ASSERT_EQ(D3DZones.Spawn(Sun_Zone(0.0f, 1.0f, 0.0f, 0.0f, 0.8f, {0.0f, 0.0f, -100.0f})), 1);
    ASSERT_EQ(D3DZones.Spawn(Sun_Zone(100.0f, 0.0f, 1.0f, 0.0f, 0.4f, {100.0f, 0.0f, 0.0f})), 1);
  }
  // One game frame as the main loop runs it for the modules concerned, sun first; the light the
  // device received.
  Gpu_Light Frame(float dt = 0.1f) {
    EXPECT_EQ(D3DZones.Grab_State(), 1);
    EXPECT_EQ(D3DSun.Frame_Move(device_.get(), dt), 1);
    EXPECT_EQ(D3DLights.Frame_Move(device_.get(), dt), 1);
    Gpu_Light l{};
    EXPECT_TRUE(device_->Get_Light(0, l));
    return l;
  }
  void Run(float seconds, float dt = 0.1f) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
      Frame(dt);
  }
};

TEST_F(Sun_Test, TheLightFollowsTheZonesSunVectorAndColourAlongTheScroll) {
  D3DZones.head->zone.overhead_view = 1; // the overhead view takes each zone's brightness at once
  struct Case {
    float distance;
    Vec3 sun;
    float red, green, brightness;
  };
  // Between the zones the sun scale applies to the blended brightness; a single zone's is taken as it is.
  const Case cases[] = {
      {-50.0f, {0.0f, 0.0f, -100.0f}, 1.0f, 0.0f, 0.8f},
      {25.0f, {25.0f, 0.0f, -75.0f}, 0.75f, 0.25f, 0.7f},
      {50.0f, {50.0f, 0.0f, -50.0f}, 0.5f, 0.5f, 0.6f},
      {400.0f, {100.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.4f},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.distance);
    D3DWarp.distance = k.distance;
    Gpu_Light l = Frame();
    EXPECT_EQ(D3DSun.light_slot, 0);
    EXPECT_EQ(l.type, static_cast<std::uint32_t>(GPU_LIGHT_DIRECTIONAL));
    // The zone's vector is where the sun stands; the light shines from there, back along it.
    EXPECT_NEAR(l.position.x, k.sun.x, 1e-3f);
    EXPECT_NEAR(l.position.z, k.sun.z, 1e-3f);
    EXPECT_NEAR(l.direction.x, -k.sun.x, 1e-3f);
    EXPECT_NEAR(l.direction.z, -k.sun.z, 1e-3f);
    EXPECT_NEAR(l.diffuse.r, k.red * k.brightness, 1e-4f);
    EXPECT_NEAR(l.diffuse.g, k.green * k.brightness, 1e-4f);
    EXPECT_NEAR(l.specular.r, 0.5f * k.red * k.brightness, 1e-4f);
    // The ships' lamps take the sun's colour.
    EXPECT_NEAR(D3DSun.colour[0], k.red * k.brightness, 1e-4f);
  }
}

TEST_F(Sun_Test, PowerCubesHoldTheBrightnessWhichDriftsSlowlyToTheirAim) {
  D3DBricks.speed_factor = 0.0f; // every power cube gone: the sun sinks towards 0.35
  Frame(1.0f);
  EXPECT_NEAR(D3DSun.brightness, 0.9f, 1e-4f);
  Run(10.0f, 0.5f);
  EXPECT_NEAR(D3DSun.brightness, 0.35f, 1e-4f);
  EXPECT_NEAR(Frame().diffuse.r, 0.35f, 1e-4f);
  EXPECT_NEAR(D3DSun.colour[0], 0.35f, 1e-4f);
  D3DBricks.speed_factor = 0.5f; // half of them back: aim 0.675
  Run(10.0f, 0.5f);
  EXPECT_NEAR(D3DSun.brightness, 0.675f, 1e-4f);
}

TEST_F(Sun_Test, AnEclipseDimsTheSunForItsTimeAndThenRestoresIt) {
  Frame();
  ASSERT_EQ(D3DSun.Start_Eclipse(5.0f), 1);
  Frame(0.5f);
  EXPECT_TRUE(D3DSun.eclipse_on);
  EXPECT_NEAR(D3DSun.brightness, 0.75f, 1e-4f); // fading out at 0.5 a second
  Run(3.0f);
  EXPECT_NEAR(D3DSun.brightness, 0.35f, 1e-4f);
  EXPECT_NEAR(Frame().diffuse.r, 0.35f, 1e-4f);
  Run(1.5f);
  EXPECT_FALSE(D3DSun.eclipse_on);
  EXPECT_TRUE(D3DSun.transition_on);
  // The restore fades out and back in to the zone's own colour and brightness, and from there the
  // zone's drift takes over again.
  Run(2.5f);
  EXPECT_FALSE(D3DSun.transition_on);
  EXPECT_NEAR(D3DSun.brightness, 0.8f, 0.021f); // 0.8, then the drift at 0.1 a second
  Gpu_Light l = Frame();
  EXPECT_NEAR(l.diffuse.r, D3DSun.brightness, 1e-4f);
  EXPECT_NEAR(l.diffuse.g, 0.0f, 1e-4f);

  // An aborted eclipse starts its restore at once; ending one only shortens it to the next frame.
  D3DSun.Start_Eclipse(5.0f);
  Run(1.0f);
  ASSERT_EQ(D3DSun.Abort_Eclipse(), 1);
  EXPECT_FALSE(D3DSun.eclipse_on);
  EXPECT_EQ(D3DSun.transition_state, SUN_FADING_OUT);
  EXPECT_FLOAT_EQ(D3DSun.target_brightness, 1.0f);
  D3DSun.Start_Eclipse(5.0f);
  Frame();
  D3DSun.End_Eclipse();
  EXPECT_TRUE(D3DSun.eclipse_on);
  Frame();
  EXPECT_FALSE(D3DSun.eclipse_on);
}

TEST_F(Sun_Test, WhilePausedTheLightStaysPlacedButEveryEffectHoldsStill) {
  Frame();
  D3DSun.Start_Eclipse(5.0f);
  Frame(0.5f);
  const float brightness = D3DSun.brightness, left = D3DSun.eclipse_time;
  D3DGlobals.paused = 1;
  D3DWarp.distance = 50.0f;
  Gpu_Light l{};
  for (int i = 0; i < 200; ++i)
    l = Frame(0.06f);
  EXPECT_FLOAT_EQ(D3DSun.brightness, brightness);
  EXPECT_FLOAT_EQ(D3DSun.eclipse_time, left);
  EXPECT_TRUE(D3DSun.eclipse_on);
  EXPECT_NEAR(l.direction.x, -50.0f, 1e-3f);
  EXPECT_NEAR(l.diffuse.r, brightness, 1e-4f);
  D3DGlobals.paused = 0;
  Frame(0.5f);
  EXPECT_NEAR(D3DSun.brightness, brightness - 0.25f, 1e-4f);
}

TEST_F(Sun_Test, AnInvulnerableShipTintsTheSunBlueUntilItEnds) {
  Frame();
  D3DPlayer.players[0].invulnerable = 1;
  Run(4.0f);
  EXPECT_TRUE(D3DSun.tinted);
  Gpu_Light l = Frame();
  EXPECT_NEAR(l.diffuse.r, 0.5f, 1e-4f);
  EXPECT_NEAR(l.diffuse.b, 1.0f, 1e-4f);
  // An eclipse ending while the ship is still invulnerable restores the blue tint, not a red sun.
  D3DSun.Start_Eclipse(0.5f);
  Run(6.0f);
  EXPECT_FALSE(D3DSun.eclipse_on);
  l = Frame();
  EXPECT_NEAR(l.diffuse.r, 0.5f, 1e-4f);
  EXPECT_NEAR(l.diffuse.b, 1.0f, 1e-4f);
  D3DPlayer.players[0].invulnerable = 0;
  Run(6.0f);
  EXPECT_FALSE(D3DSun.tinted);
  l = Frame();
  EXPECT_GT(l.diffuse.r, 0.8f); // the red zone again
  EXPECT_NEAR(l.diffuse.b, 0.0f, 1e-4f);
}

TEST_F(Sun_Test, DiscoCyclesTheChosenRampOnceTheSunHasFadedAndStopsWithAReset) {
  for (int i = 0; i < COLOUR_MAP_ENTRIES; ++i) {
    D3DColour_Map.table[52][i][0] = static_cast<float>(i) / 360.0f;
    D3DColour_Map.table[52][i][1] = 0.0f;
    D3DColour_Map.table[52][i][2] = 1.0f;
  }
  Frame();
  ASSERT_EQ(D3DSun.Start_Disco(60), 1);
  EXPECT_EQ(D3DSun.disco_map, 52);
  EXPECT_EQ(D3DSun.Start_Disco(3), 1); // already requested: ignored
  EXPECT_EQ(D3DSun.disco_map, 52);
  Frame();
  EXPECT_FALSE(D3DSun.disco_on);
  Run(2.0f);
  ASSERT_TRUE(D3DSun.disco_on);
  const float phase = D3DSun.disco_phase;
  Gpu_Light l = Frame(0.5f);
  const float expected_phase = phase + 3.0f;
  const float b = 0.7f + 0.3f * std::sin(expected_phase);
  EXPECT_NEAR(D3DSun.disco_phase, expected_phase, 1e-4f);
  EXPECT_NEAR(D3DSun.brightness, b, 1e-4f);
  EXPECT_NEAR(l.diffuse.r, static_cast<float>(static_cast<int>(expected_phase)) / 360.0f * b, 1e-4f);
  EXPECT_NEAR(l.diffuse.b, b, 1e-4f);
  EXPECT_NEAR(l.specular.g, b, 1e-4f);

  ASSERT_EQ(D3DSun.Disco_Stop(), 1);
  EXPECT_FALSE(D3DSun.disco_on || D3DSun.eclipse_on || D3DSun.disco_requested);
  EXPECT_FLOAT_EQ(D3DSun.fade_speed, 10.0f);
  Run(1.0f);
  EXPECT_FALSE(D3DSun.transition_on);
  l = Frame();
  EXPECT_NEAR(l.diffuse.r, D3DSun.brightness, 1e-4f); // the red zone again
  EXPECT_NEAR(l.diffuse.b, 0.0f, 1e-4f);
  D3DSun.Start_Disco(-4);
  EXPECT_EQ(D3DSun.disco_map, 0);
}

TEST_F(Sun_Test, WithoutColourTransitionsTheSunIsPlainWhite) {
  D3DSettings.record.sun_colour_transitions = 0;
  Gpu_Light l = Frame();
  EXPECT_FLOAT_EQ(l.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(l.diffuse.g, 1.0f);
  EXPECT_FLOAT_EQ(D3DSun.colour[1], 1.0f);
  D3DSun.Start_Eclipse(5.0f);
  Run(2.0f);
  EXPECT_FLOAT_EQ(Frame().diffuse.b, 1.0f);
}

TEST_F(Sun_Test, TheSunMustOwnSlotZeroAndSpawnsAgainAfterLosingIt) {
  EXPECT_EQ(D3DSun.Alter_Sun(1, {1, 1, 1}, 1, 1, 1, 0, 0), 0);
  EXPECT_TRUE(Logged("Sun::Alter_Sun - invalid sun type"));
  EXPECT_FALSE(D3DSun.transition_on);

  Frame();
  D3DLights.Free_All(device_.get(), true);
  EXPECT_EQ(D3DSun.light_slot, -1);
  Frame();
  EXPECT_EQ(D3DSun.light_slot, 0);

  // A light that took slot 0 before the sun could spawn stops the game rather than leave it unlit.
  D3DLights.Free_All(device_.get(), true);
  ASSERT_EQ(D3DLights.Request_Light({0, 0, 0}, {1, 1, 1}, 10, 0), 0);
  EXPECT_EQ(D3DSun.Frame_Move(device_.get(), 0.1f), 0);
  EXPECT_TRUE(Logged("Sun::Frame_Move - Sun Spawn must be 0 (SOL)"));
}

} // namespace
