// The explosion kinds and a few of the game's combined blasts drawn on the real OpenGL device (software,
// off screen) with the generated textures and colour ramps: every kind must show on screen a moment
// after its burst, add light without darkening anything, and be gone once its particles have died.
// ZORUN_EFFECT_SHEET=<file.ppm> keeps a sheet of every panel for a person to look at.
#include "effects/energy_bars.h"
#include "effects_support.h"
#include "graphics/asset_names.h"
#include "graphics/d3d_util.h"
#include "graphics/texture.h"
#include "support/game_data.h"

#include <cstdlib>
#include <functional>

namespace {

constexpr int kPanel = 128;
// Each panel's burst is shown at three moments, side by side on the sheet.
constexpr float kMoments[] = {0.05f, 0.3f, 0.8f};
constexpr int kColumns = 12;
constexpr std::uint32_t kClear = 0xFF000810u;
constexpr float kEffects_Image_Dt = 1.0f / 60.0f;

class Effects_Image : public Gl_Scene_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_TRUE(Link_Game_Data()) << "the program folder's generated data is needed";
    Open_Gl("effects", kPanel);
    if (IsSkipped()) return;
    ASSERT_EQ(D3DColour_Map.One_Time_Init(), 1);
    ASSERT_TRUE(D3DRender.One_Time_Init());
    ASSERT_TRUE(D3DRender.InitDeviceObjects(gl_.get()));
    ASSERT_EQ(D3DRings.One_Time_Init(), 1);
    ASSERT_EQ(D3DExplosions.One_Time_Init(), 1);
    R3AVuzi.frames_per_second = 60.0;
    Gpu_Device *d = gl_.get();
    for (int t : {146, 147, 148, 149, 150, 151, 11, 19, 29,  78,  79,  80,  81, 82,
                  83,  84,  85,  86,  87,  88,  89, 90, 101, 103, 104, 107, 110})
      ASSERT_EQ(Create_Texture(d, TEXTURE_FILE_NAMES[t], &D3DTexture.textures[t]), GPU_OK) << t;
    d->Set_Render_State(GPU_RS_ZENABLE, 1);
    d->Set_Render_State(GPU_RS_CULLMODE, GPU_CULL_CCW);
    d->Set_Render_State(GPU_RS_LIGHTING, 1);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    d->Set_Texture_Stage_State(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    d->Set_Sampler_State(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    d->Set_Sampler_State(0, GPU_SAMP_MIPFILTER, GPU_TEXF_LINEAR);
  }
  void TearDown() override {
    // The device's objects go before the device.
    D3DRender.DeleteDeviceObjects();
    D3DTexture.Free_All_Textures();
    Close_Gl();
    Graphics_Test::TearDown();
  }
  // The effect modules' part of the game frame.
  void Frames(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += kEffects_Image_Dt) {
      D3DRender.Clear_Queues();
      ASSERT_EQ(D3DExplosions.Frame_Move(gl_.get(), kEffects_Image_Dt), 1);
      ASSERT_EQ(D3DRings.Frame_Move(gl_.get(), kEffects_Image_Dt), 1);
    }
  }
  void Draw(std::vector<std::uint8_t> &pixels) {
    Gpu_Device *d = gl_.get();
    // Nearer than the game's camera, so a burst fills the panel.
    D3DCamera.Set_View_And_Apply(d, {0, 0, -10}, {0, 0, 1}, {0, 1, 0});
    D3DCamera.On_Window_Resize(d);
    ASSERT_EQ(D3DRender.Frame_Move(d, kEffects_Image_Dt), 1);
    ASSERT_EQ(d->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, kClear, 1.0f, 0), GPU_OK);
    ASSERT_EQ(d->Begin_Scene(), GPU_OK);
    ASSERT_EQ(D3DRender.Render_Passes(d, d->Get_Caps()), 1);
    ASSERT_EQ(d->End_Scene(), GPU_OK);
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(d->Read_Render_Target(pixels, w, h));
    ASSERT_EQ(w, static_cast<std::uint32_t>(kPanel));
  }
  // Pixels lit above the clear colour, and whether any came out darker than it.
  static int Lit_Pixels(const std::vector<std::uint8_t> &pixels, bool &darkened) {
    int lit = 0;
    darkened = false;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const int b = pixels[i], g = pixels[i + 1], r = pixels[i + 2];
      if (r + g + b > 0x00 + 0x08 + 0x10 + 24) ++lit;
      if (r < 0x00 || g < 0x08 - 1 || b < 0x10 - 1) darkened = true;
    }
    return lit;
  }
  static void Keep_Sheet(const std::vector<std::vector<std::uint8_t>> &panels) {
    const char *path = std::getenv("ZORUN_EFFECT_SHEET");
    if (!path || !*path) return;
    const int rows = (static_cast<int>(panels.size()) + kColumns - 1) / kColumns;
    const int w = kColumns * kPanel, h = rows * kPanel;
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t p = static_cast<std::size_t>((y / kPanel) * kColumns + x / kPanel);
        if (p >= panels.size()) {
          ppm.append(3, '\0');
          continue;
        }
        const std::uint8_t *px = &panels[p][(static_cast<std::size_t>(y % kPanel) * kPanel + x % kPanel) * 4];
        ppm.push_back(static_cast<char>(px[2]));
        ppm.push_back(static_cast<char>(px[1]));
        ppm.push_back(static_cast<char>(px[0]));
      }
    std::ofstream(path, std::ios::binary) << ppm;
  }
};

TEST_F(Effects_Image, EveryKindShowsAMomentAfterItsBurstAndIsGoneWhenItHasDied) {
  struct Panel {
    std::string name;
    std::function<void()> burst;
  };
  std::vector<Panel> panels;
  for (int kind = 0; kind < EXPLOSION_KIND_COUNT; ++kind)
    panels.push_back({"kind " + std::to_string(kind), [kind] {
                        ASSERT_EQ(D3DExplosions.Explode(kind, 12, 5, 3.0f, {0, 0, 0}), 1);
                      }});
  // Blasts as the game puts them together: an alien's death, a pickup collected, a ship lost.
  panels.push_back({"alien death", [] {
                      ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_SPARKS, 10, 3, 1.4f, {0, 0, 0}), 1);
                      ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_BURST_GLOW_TRAIL, 3, 3, 0.85f, {0, 0, 0}), 1);
                      ASSERT_EQ(
                          D3DRings.Spawn(
                              {.kind = 29, .size = 0.1f, .colour_map = 17, .colour_index = 58, .position = {0, 0, 0}}),
                          1);
                    }});
  panels.push_back({"pickup", [] {
                      ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_RAINBOW_RING, 7, 5, 2.0f, {0, 0, 0}), 1);
                    }});
  panels.push_back(
      {"ship lost", [] {
         ASSERT_EQ(D3DRings.Spawn({.kind = 37, .colour_map = 17, .colour_index = 46, .position = {0, 0, 0}}), 1);
         ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_BURST, 40, 3, 3.0f, {0, 0, 0}), 1);
         ASSERT_EQ(D3DExplosions.Explode(EXPLOSION_BURST_SMOKE_TRAIL, 3, 3, 2.0f, {0, 0, 0}), 1);
       }});

  std::vector<std::vector<std::uint8_t>> shots;
  for (const Panel &p : panels) {
    SCOPED_TRACE(p.name);
    D3DExplosions.Dequeue_All();
    D3DRings.Dequeue_All_Rings();
    p.burst();
    float shown = 0.0f;
    bool darkened = false;
    for (float moment : kMoments) {
      Frames(moment - shown);
      shown = moment;
      std::vector<std::uint8_t> pixels;
      Draw(pixels);
      if (moment == kMoments[0])
        EXPECT_GE(Lit_Pixels(pixels, darkened), 12) << "too little of the burst shows";
      else
        Lit_Pixels(pixels, darkened);
      EXPECT_FALSE(darkened) << "additive sparks never darken the picture";
      shots.push_back(std::move(pixels));
    }
    // Long enough for the slowest to shrink away and the incendiary to burn out.
    Frames(12.0f);
    EXPECT_EQ(D3DExplosions.num_explosions, 0);
    EXPECT_EQ(D3DRings.num_rings, 0);
    std::vector<std::uint8_t> after;
    Draw(after);
    EXPECT_EQ(Lit_Pixels(after, darkened), 0);
  }
  Keep_Sheet(shots);
  EXPECT_EQ(D3DError_Log.first_error_seen, 0) << Log_Text();
}

TEST_F(Effects_Image, GaugesShowTheEnergyLeftAsAShrinkingPie) {
  const float shares[] = {0.9f, 0.7f, 0.45f, 0.3f, 0.2f, 0.1f, 0.05f, 0.02f};
  std::vector<std::vector<std::uint8_t>> shots;
  std::vector<int> lit;
  for (float share : shares) {
    SCOPED_TRACE(share);
    D3DEnergy_Bars.Dequeue_All_Energy_Bars();
    ASSERT_EQ(D3DEnergy_Bars.Spawn(0, 1, 0, 0, 0, share * 100.0f, 100.0f, 8.0f), 1);
    for (int f = 0; f < 3; ++f) {
      D3DRender.Clear_Queues();
      ASSERT_EQ(D3DEnergy_Bars.Frame_Move(gl_.get(), 1.0f), 1);
    }
    std::vector<std::uint8_t> pixels;
    Draw(pixels);
    bool darkened = false;
    lit.push_back(Lit_Pixels(pixels, darkened));
    shots.push_back(std::move(pixels));
  }
  Keep_Sheet(shots);
  // The grey part is the energy left: it shrinks with the share, in proportion.
  for (std::size_t i = 1; i < lit.size(); ++i)
    EXPECT_LT(lit[i], lit[i - 1]) << shares[i];
  EXPECT_NEAR(static_cast<float>(lit[3]) / static_cast<float>(lit[0]), 0.3f / 0.9f, 0.08f);
  EXPECT_EQ(D3DError_Log.first_error_seen, 0) << Log_Text();
}

} // namespace
