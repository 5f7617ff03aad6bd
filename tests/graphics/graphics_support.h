// Shared by the graphics tests: a scratch folder to work in, the error log captured in it, and the
// recording null device.
#pragma once
#include "platform/gpu.h"
#include "platform/window.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include "platform/gl_leak_check.h"
#include "app/modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Base for the graphics tests. Each test runs inside its own empty scratch folder, which becomes
// the current directory, so relative paths such as "Meshes/Mesh.dat" and "error_log.txt" land
// there. SetUp also puts the global log and settings into a known state and builds a null device
// whose calls are recorded in calls_. A derived fixture that overrides SetUp or TearDown has to
// call these, SetUp first and TearDown last.
class Graphics_Test : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    // The process id and test name keep tests running side by side out of each other's folder.
    // What an earlier run left under the same name is removed before use.
    folder_ =
        std::filesystem::temp_directory_path() / ("zorun_graphics_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    Reset_All();
    D3DError_Log.Reset_State();
    std::snprintf(D3DError_Log.file_name, sizeof D3DError_Log.file_name, "error_log.txt");
    D3DError_Log.logging_on = 1;
    R3AVuzi.Set_Malloc_Cap(256);
    D3DSettings.record = Settings_Record{};
    D3DSettings.record.brightness_current = D3DSettings.record.brightness = 1.0f;
    D3DSettings.record.lighting = 1;
    D3DSettings.record.render_distance = 130.0f;
    std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "Classic\\");
    // The light limit goes into the config before the system is created from it.
    config_.caps.max_active_lights = 8;
    system_.reset(Gpu_Create_Null_System(&config_, &calls_));
    Gpu_Present_Params p;
    p.back_buffer_width = 800;
    p.back_buffer_height = 600;
    device_.reset(system_->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, p, nullptr));
    // Drops the calls recorded while the device was made, so a test's counts begin at zero.
    calls_.clear();
  }
  void TearDown() override {
    // The device goes before the system that created it, and the working directory is restored
    // before the scratch folder is deleted.
    device_.reset();
    system_.reset();
    D3DError_Log.Reset_State();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  std::string Log_Text() {
    // Lines still in the stdio buffer would be missed by the separate stream that reads the file
    // below.
    if (D3DError_Log.file) std::fflush(D3DError_Log.file);
    std::ifstream in("error_log.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Searches everything logged since SetUp, so a message from an earlier step of the same test
  // also matches.
  bool Logged(const std::string &text) { return Log_Text().find(text) != std::string::npos; }

  static void Write_File(const std::string &path, const std::string &bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened gives an empty string, the same as an empty file.
  static std::string Read_File(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Declaration order matters: members are destroyed from the last up, so the device goes before
  // its system, and both before the config and call list they were given pointers to.
  std::filesystem::path previous_, folder_;
  Gpu_Null_Config config_;
  std::vector<std::string> calls_;
  std::unique_ptr<Gpu_System> system_;
  std::unique_ptr<Gpu_Device> device_;
};

// A bottom-up bitmap of 24 bits; pixels given top row first as 0xRRGGBB.
inline std::string Make_Bitmap(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t> &rgb) {
  // Writes the lowest byte first whatever the host's byte order: 70 becomes 46 00 00 00 in hex.
  auto put32 = [](std::string &s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
  };
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 2 needs 6 bytes and takes 8.
  std::uint32_t row = (w * 3 + 3) & ~3u;
  std::string s = "BM";
  // The pixels start after 54 bytes of headers, 14 for the file and 40 for the image, so a 2 x 2
  // bitmap is 54 + 8 * 2 = 70 bytes.
  put32(s, 54 + row * h);
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, w);
  put32(s, h);
  // One plane and 24 bits, as two 16-bit numbers. The explicit length is needed because the text
  // holds zero bytes.
  s += std::string("\x01\x00\x18\x00", 4);
  put32(s, 0);
  put32(s, row * h);
  put32(s, 2835);
  put32(s, 2835);
  put32(s, 0);
  put32(s, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    std::size_t start = s.size();
    for (std::uint32_t x = 0; x < w; ++x) {
      // Flips the rows: with w = 2 and h = 2 the first row written starts at rgb[2], the bottom
      // one. The list must hold w * h colours.
      std::uint32_t c = rgb[(h - 1 - y) * w + x];
      s.push_back(static_cast<char>(c & 255));
      s.push_back(static_cast<char>((c >> 8) & 255));
      s.push_back(static_cast<char>((c >> 16) & 255));
    }
    while (s.size() - start < row) s.push_back(0);
  }
  return s;
}

// An uncompressed X8R8G8B8 DDS without mips; pixels given top row first as 0xRRGGBB.
inline std::string Make_Dds(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t> &rgb) {
  auto put32 = [](std::string &s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
  };
  std::string s = "DDS ";
  // The header takes its height before its width. With the reserved words and the pixel format
  // below it comes to 31 words, the 124 bytes stated first.
  for (std::uint32_t v : {124u, 0x1007u, h, w, 0u, 0u, 0u}) put32(s, v);
  for (int i = 0; i < 11; ++i) put32(s, 0);
  for (std::uint32_t v : {32u, 0x40u, 0u, 32u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u}) put32(s, v);
  for (int i = 0; i < 5; ++i) put32(s, 0);
  for (std::uint32_t c : rgb) put32(s, c);
  return s;
}

// A one-triangle text X model with a material of the given diffuse alpha.
inline std::string Make_Model(float x_offset = 0.0f, float alpha = 1.0f) {
  char text[1024];
  // The triangle spans x_offset to x_offset + 1 in x, 0 to 1 in y and 0 to 2 in z, so an offset of
  // 57 gives a box from 57 to 58 that identifies the model.
  std::snprintf(text, sizeof text,
                "xof 0303txt 0032\n"
                "Mesh M {\n 3;\n %.3f;0.0;0.0;,\n %.3f;1.0;0.0;,\n %.3f;0.0;2.0;;\n 1;\n 3;0,1,2;;\n"
                " MeshNormals { 1; 0.0;0.0;-1.0;; 1; 3;0,0,0;; }\n"
                " MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;%.3f;; 8.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; } }\n"
                "}\n",
                x_offset, x_offset + 1.0f, x_offset, alpha);
  return text;
}

// A real OpenGL device on SDL's offscreen driver, for the image tests. Open_Gl skips the test when
// this machine cannot give one (the caller checks IsSkipped()); Close_Gl releases what it made.
class Gl_Scene_Test : public Graphics_Test {
protected:
  // GTEST_SKIP returns from this function alone, which is why the caller has to check before using
  // gl_. The inherited null device stays available beside the OpenGL one.
  void Open_Gl(const char *title, std::uint32_t size) {
    GL_LEAK_CHECK_OFF();
    // The driver is chosen when video starts, so the variable is set first and any video already
    // running is shut down before Win_Init.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Win_Quit();
    if (!Win_Init()) GTEST_SKIP() << "no offscreen video driver";
    window_ = Win_Create(title, static_cast<int>(size), static_cast<int>(size), false);
    if (!window_) GTEST_SKIP() << "no window on the offscreen driver";
    gl_system_.reset(Gpu_Create_GL_System());
    if (!gl_system_) GTEST_SKIP() << "no OpenGL 3.3 context on the offscreen driver";
    Gpu_Present_Params p;
    p.back_buffer_width = p.back_buffer_height = size;
    gl_.reset(gl_system_->Create_Device(0, GPU_DEVTYPE_HAL, window_, 0, p, nullptr));
    if (!gl_) GTEST_SKIP() << "no OpenGL device";
  }
  // Releases in reverse order of creation: device, system, window. It also copes with an Open_Gl
  // that stopped halfway, since whatever was not made is still null.
  void Close_Gl() {
    gl_.reset();
    gl_system_.reset();
    if (window_) Win_Destroy(window_);
    window_ = nullptr;
    GL_LEAK_CHECK_ON();
  }
  Win_Window *window_ = nullptr;
  std::unique_ptr<Gpu_System> gl_system_;
  std::unique_ptr<Gpu_Device> gl_;
};
