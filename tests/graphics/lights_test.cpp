// Light slots: requests against the device's limit, what the device receives each frame, flashes,
// and the shadow data.
#include "graphics/colour_map.h"
#include "graphics/lights.h"
#include "graphics_support.h"

namespace {

// Gives each test a fresh set of lights limited to eight slots, the same number the null device's
// config reports. Tests request lights or flashes, step them with Frame_Move, then compare the
// slots in lights_ with what the device was sent.
class Lights_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    lights_.Set_Limit(8);
  }
  Lights lights_;
};

TEST_F(Lights_Test, RequestsTakeFreeSlotsUpToTheDeviceLimit) {
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(lights_.Request_Light({0, 0, 0}, {1, 1, 1}, 10, 0), i);
  // Slots 0 to 7 are taken, so the ninth request is refused with -1 and no light is displaced.
  EXPECT_EQ(lights_.Request_Light({0, 0, 0}, {1, 1, 1}, 10, 0), -1);
  EXPECT_EQ(lights_.free_count, 0);
  // Slot 3 is now the only free one, so the next request must return exactly that number.
  lights_.Free_Light(3, device_.get());
  EXPECT_EQ(lights_.Request_Light({0, 0, 0}, {1, 1, 1}, 10, 0), 3);
  // A ramp lookup that fails gives no slot at all, never the sun's slot 0.
  lights_.Free_All(device_.get(), true);
  EXPECT_EQ(lights_.Request_Light(
                {.position = {0, 0, 0}, .map = 53, .index = 0, .range = 10, .attenuation0 = 1, .direction = {0, 0, 1}}),
            -1);
  // Here the map is one that exists in the call's terms but the index makes the lookup fail; a
  // flash must refuse as a plain request does, and log it.
  EXPECT_EQ(lights_.Flash(
                {.position = {0, 0, 0}, .map = 0, .index = 360, .range = 10, .attenuation0 = 1, .direction = {0, 0, 1}},
                {.rise_rate = 1, .fall_rate = 1}),
            -1);
  EXPECT_TRUE(Logged("Lights::Flash_Ex - Map_RGB FAILED"));
  EXPECT_EQ(lights_.active, 0);
  // The device's own limit: none means 32.
  lights_.Set_Limit(0);
  EXPECT_EQ(lights_.limit, 32);
}

TEST_F(Lights_Test, TheDeviceGetsColoursScaledByBrightnessButTheSlotsKeepThem) {
  int slot = lights_.Request_Light({1, 2, 3}, {0.8f, 0.6f, 0.4f}, 50, 1);
  // Changed after the request, so the scaling can only pass if it is applied when the frame is
  // sent.
  D3DSettings.record.brightness_current = 0.5f;
  ASSERT_EQ(lights_.Frame_Move(device_.get(), 0.01f), 1);
  Gpu_Light sent;
  // The slot number is also the light's index on the device.
  ASSERT_TRUE(device_->Get_Light(static_cast<std::uint32_t>(slot), sent));
  EXPECT_FLOAT_EQ(sent.diffuse.r, 0.4f);
  EXPECT_FLOAT_EQ(sent.diffuse.b, 0.2f);
  EXPECT_FLOAT_EQ(sent.attenuation2, 0.00725f);
  EXPECT_TRUE(device_->Get_Light_Enable(static_cast<std::uint32_t>(slot)));
  // If the scaled colour were written back, the 0.8 would shrink again each frame: 0.4, then 0.2.
  EXPECT_FLOAT_EQ(lights_.slots[slot].light.diffuse.r, 0.8f);
  EXPECT_EQ(lights_.active, 1);
  EXPECT_EQ(lights_.shadow_casters, 1);
}

TEST_F(Lights_Test, WithLightingOffOnlyTheSunIsServed) {
  D3DSettings.record.lighting = 0;
  // Both requests are identical, so the slot number alone decides which one is served: slot 0
  // stands for the sun.
  lights_.Request_Light({0, 0, 0}, {1, 1, 1}, 10, 0); // slot 0
  lights_.Request_Light({0, 0, 0}, {1, 1, 1}, 10, 0); // slot 1
  lights_.Frame_Move(device_.get(), 0.01f);
  EXPECT_TRUE(device_->Get_Light_Enable(0));
  EXPECT_FALSE(device_->Get_Light_Enable(1));
  EXPECT_EQ(lights_.active, 1);
}

TEST_F(Lights_Test, AFlashRisesHoldsFadesAndFreesItself) {
  // Rise 10/s, fall 5/s, hold 0.2 s, one cycle, in frames of 0.05 s.
  int slot = lights_.Flash({0, 0, 0}, {1.0f, 0.5f, 0.0f}, 40, {.rise_rate = 10, .fall_rate = 5, .hold_time = 0.2f});
  ASSERT_GE(slot, 0);
  std::vector<float> levels;
  // The cap of 20 frames ends the loop even if the flash never frees itself.
  for (int frame = 0; frame < 20 && !lights_.slots[slot].free; ++frame) {
    lights_.Frame_Move(device_.get(), 0.05f);
    // A freed slot is recorded as 0 without relying on whatever level it still holds.
    levels.push_back(lights_.slots[slot].free ? 0.0f : lights_.slots[slot].level);
  }
  // Full after 0.1 s, held 0.2 s, faded over 0.2 s; freed in the frame the level reaches 0.
  const float expected[] = {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
  ASSERT_EQ(levels.size(), std::size(expected));
  for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1e-5f) << i;
  EXPECT_TRUE(lights_.slots[slot].free);
  EXPECT_FALSE(device_->Get_Light_Enable(static_cast<std::uint32_t>(slot)));
  EXPECT_EQ(lights_.active, 0);
}

TEST_F(Lights_Test, HoldForeverKeepsTheFlashAtItsPeakAndColoursGoToTheBase) {
  int slot =
      lights_.Flash({0, 0, 0}, {1, 1, 1}, 40, {.rise_rate = 10, .fall_rate = 5, .hold_time = LIGHT_HOLD_FOREVER});
  // That is 5 seconds, far beyond the 0.1 s rise, so a hold with an end would have shown.
  for (int frame = 0; frame < 100; ++frame) lights_.Frame_Move(device_.get(), 0.05f);
  EXPECT_FLOAT_EQ(lights_.slots[slot].level, 1.0f);
  EXPECT_FLOAT_EQ(lights_.slots[slot].light.range, 40.0f);
  // The new colour is stored as the base; the light's own diffuse is worked out from it in the
  // next Frame_Move, here at level 1, so 0.3 stays 0.3.
  lights_.Set_Colour(slot, 0.2f, 0.3f, 0.4f);
  EXPECT_FLOAT_EQ(lights_.slots[slot].base_green, 0.3f);
  lights_.Frame_Move(device_.get(), 0.05f);
  EXPECT_FLOAT_EQ(lights_.slots[slot].light.diffuse.g, 0.3f);
  // Releasing ends even an endless hold. The slot is free after a single frame, where fading at 5
  // per second would take four.
  lights_.Release_Light(slot);
  lights_.Frame_Move(device_.get(), 0.05f);
  EXPECT_TRUE(lights_.slots[slot].free);
  // With a limit of eight, 8 is the first number past the last slot.
  EXPECT_EQ(lights_.Set_Colour(8, 1, 1, 1), 0);
  EXPECT_TRUE(Logged("Lights::Set_Colour - Invalid index 8"));
}

TEST_F(Lights_Test, ShadowDataByLightType) {
  Gpu_Light sun{};
  sun.type = GPU_LIGHT_DIRECTIONAL;
  sun.diffuse = {1, 1, 1, 0};
  sun.direction = {0, -1, 1};
  int s = lights_.Request_Attached_Light(sun, {.rise_rate = 0, .fall_rate = 0, .cycles = 0}, 1);
  // The vector is both input and output, so it starts with values that differ from the sun's
  // direction.
  Vec3 v{5, 5, 5};
  float range = 0, intensity = 0;
  std::uint8_t casts = 0;
  ASSERT_EQ(lights_.Get_Shadow(s, &v, &range, &intensity, &casts), 1);
  EXPECT_FLOAT_EQ(intensity, 0.2f); // 3 x 0.075 capped at 0.2
  EXPECT_EQ(casts, 1);
  // For a directional light the vector is replaced by the light's direction: z goes from 5 to 1.
  EXPECT_FLOAT_EQ(v.z, 1.0f);

  int p = lights_.Request_Light({0, 0, 0}, {0.15f, 0.15f, 0.0f}, 100, 1);
  // For a light at the origin the point comes back as it went in, so x is still 3.
  v = {3, 4, 0};
  ASSERT_EQ(lights_.Get_Shadow(p, &v, &range, &intensity, &casts), 1);
  EXPECT_FLOAT_EQ(intensity, 0.1f);
  EXPECT_FLOAT_EQ(v.x, 3.0f);
  EXPECT_FLOAT_EQ(range, 100.0f);

  int q = lights_.Request_Light({0, 0, 0}, {1, 1, 1}, 100, 0);
  // Starting from 7 shows that the flag is written even when the light casts no shadow, not merely
  // left alone.
  casts = 7;
  lights_.Get_Shadow(q, &v, &range, &intensity, &casts);
  EXPECT_EQ(casts, 0);
  // A slot number outside the table is answered with 0.
  EXPECT_EQ(lights_.Get_Shadow(40, &v, &range, &intensity, &casts), 0);
}

} // namespace
