// The splash window: its four steps with and without its picture, and nothing without the marker.
#include "shell/loader.h"

#include "app/modules.h"
#include "shell/d3dapp.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

#include <cstdint>
#include <string>

namespace {

// A 353 x 200 24-bit BMP of one colour.
std::string Bitmap() {
  const int w = 353, h = 200, row = (w * 3 + 3) & ~3;
  std::string b(54 + static_cast<std::size_t>(row) * h, '\0');
  auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      put(54 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3, 0x204060, 3);
  return b;
}

Gpu_Null_Config g_loader_config;
Gpu_System *Loader_Null_System() { return Gpu_Create_Null_System(&g_loader_config, nullptr); }

// Frames until one is presented (a frame with no time passed draws nothing).
void Present_First_Frame(D3DApp &app) {
  for (int i = 0; i < 100 && D3DLoader.Is_Open(); ++i) {
    ASSERT_EQ(app.Step_Frame(), GPU_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Loader_Test : ::testing::Test {
  void SetUp() override {
    Reset_All();
    D3DLoader.wait_scale = 0.0f;
  }
  Scratch_Folder folder;
};

TEST_F(Loader_Test, WithoutTheMarkerNoSplashIsShown) {
  g_loader_config = Gpu_Null_Config{};
  D3DApp app;
  app.system_factory = Loader_Null_System;
  ASSERT_EQ(app.Create(), GPU_OK);
  EXPECT_EQ(D3DLoader.steps_drawn, 0);
  EXPECT_FALSE(D3DLoader.Is_Open());
  EXPECT_EQ(D3DLoader.Cleanup(), 1);
  app.Close();
}

TEST_F(Loader_Test, TheFourStepsRunWithOrWithoutThePictureAndTheSplashClosesWhenTheGameIsUp) {
  Scratch_Folder::Write("Loader.BAK.DAT", "");
  g_loader_config = Gpu_Null_Config{};
  {
    D3DApp app;
    app.system_factory = Loader_Null_System;
    ASSERT_EQ(app.Create(), GPU_OK);
    EXPECT_EQ(D3DLoader.steps_drawn, 4);
    EXPECT_TRUE(D3DLoader.Is_Open()) << "kept under the game's window until its first frame is up";
    Present_First_Frame(app);
    EXPECT_FALSE(D3DLoader.Is_Open()) << "closed once the game's first frame is up";
    app.Close();
  }
  // Without the picture each step says so, and the start goes on.
  std::string log = Scratch_Folder::Log();
  EXPECT_NE(log.find("Loader::Display_Bitmap - LoadImage FAILED"), std::string::npos);
  EXPECT_NE(log.find("Loader::Display_Loading - LoadImage FAILED"), std::string::npos);

  Scratch_Folder::Write("Loader.bmp", Bitmap());
  D3DLoader.steps_drawn = 0;
  ASSERT_EQ(D3DLoader.Create(40, 30, 320, 200), 1);
  EXPECT_TRUE(D3DLoader.Is_Open());
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(D3DLoader.Get_Rect(x, y, w, h));
  EXPECT_EQ(x, 40) << "laid over the game's window, wherever that is";
  EXPECT_EQ(y, 30);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(D3DLoader.steps_drawn, 4);
  D3DLoader.Cleanup();
  EXPECT_FALSE(D3DLoader.Is_Open());
}

TEST_F(Loader_Test, WithoutTheMarkerThePictureShowsAtOnceUntilTheFirstFrame) {
  g_loader_config = Gpu_Null_Config{};
  Scratch_Folder::Write("Loader.bmp", Bitmap());
  D3DApp app;
  app.system_factory = Loader_Null_System;
  ASSERT_EQ(app.Create(), GPU_OK);
  EXPECT_TRUE(D3DLoader.Showing_Start_Picture()) << "up through the loading";
  EXPECT_EQ(D3DLoader.steps_drawn, 0) << "none of the marker's timed steps";
  Present_First_Frame(app);
  EXPECT_FALSE(D3DLoader.Is_Open());
  // The marker's splash, when it runs, is not redrawn as the start-up picture's steps.
  D3DLoader.Show_Start_Progress(2);
  EXPECT_FALSE(D3DLoader.Is_Open());
  app.Close();
}

// A start-up picture costs what a screen can show: a header claiming more is set aside with a log line and
// the game starts without the picture, where a general loader would first allocate what it claims.
TEST_F(Loader_Test, APictureLargerThanAScreenIsSetAsideAndTheGameStarts) {
  auto header = [](std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression, std::size_t data) {
    std::string b(54 + 8 + data, '\0');
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<std::uint32_t>(b.size()), 4);
    put(10, 54 + 8, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    put(22, static_cast<std::uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    return b;
  };
  const struct {
    const char *what;
    std::string file;
  } cases[] = {
      {"16384 x 16384 x 32 bits, header only", header(16384, 16384, 32, 0, 0).substr(0, 54)},
      {"4096 x 4096 run-length in 1 KB", header(4096, 4096, 8, 1, 1000)},
      {"4097 x 1 x 24 bits in full", header(4097, 1, 24, 0, 4097 * 3 + 1)},
  };
  for (const auto &c : cases) {
    Scratch_Folder::Write("Loader.bmp", c.file);
    g_loader_config = Gpu_Null_Config{};
    D3DApp app;
    app.system_factory = Loader_Null_System;
    ASSERT_EQ(app.Create(), GPU_OK) << c.what;
    EXPECT_FALSE(D3DLoader.Is_Open()) << c.what;
    app.Close();
    EXPECT_NE(Scratch_Folder::Log().find("Loader.bmp is set aside"), std::string::npos) << c.what;
  }
}

} // namespace
