// The OpenGL device on a real X window (software OpenGL), grown by the window system while a frame is being
// drawn. Needs an X server: tests/platform/e2e_gl_window.sh runs it under its own Xvfb; without DISPLAY or
// with another video driver it is skipped.
#include "platform/gpu.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gl_leak_check.h"

#if defined(ZORUN_TEST_HAVE_X11)
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

// Another client's resize, landed at the worst moment: right after the next question about the window's
// size, before whoever asked can act on the answer. The device asks first and the OpenGL driver then asks
// on its own; a resize between the two gives the driver buffers of a size the device never allowed. Every
// question still reaches the X server: the resize is only timed.
namespace {
struct Resize_After_Question {
  Display *client = nullptr; // connected beforehand: a server held by the game takes no new client either
  unsigned side = 0;
} resize_after_question;

// The other client, connected for one test and let go at its end however it ends: an armed resize left
// behind would strike whatever asks next.
class Other_Client {
public:
  Other_Client() : display_(XOpenDisplay(nullptr)) {}
  ~Other_Client() {
    resize_after_question = {};
    if (display_) XCloseDisplay(display_);
  }
  Other_Client(const Other_Client &) = delete;
  Other_Client &operator=(const Other_Client &) = delete;
  Display *display() const { return display_; }

private:
  Display *display_;
};
} // namespace

extern "C" Status XGetGeometry(Display *display, Drawable drawable, ::Window *root, int *x, int *y,
                               unsigned int *width, unsigned int *height, unsigned int *border,
                               unsigned int *depth) {
  using Get_Geometry = Status (*)(Display *, Drawable, ::Window *, int *, int *, unsigned int *, unsigned int *,
                                  unsigned int *, unsigned int *);
  static const auto real = reinterpret_cast<Get_Geometry>(dlsym(RTLD_NEXT, "XGetGeometry"));
  const Status status = real(display, drawable, root, x, y, width, height, border, depth);
  Resize_After_Question &resize = resize_after_question;
  if (resize.side && resize.client) {
    // The request is sent, not waited for (the game's connection may be holding the others back, this one
    // too), and the server is given time to carry it out when it can.
    XResizeWindow(resize.client, drawable, resize.side, resize.side);
    XFlush(resize.client);
    resize.side = 0;
    usleep(200 * 1000);
  }
  return status;
}
#endif

namespace {

constexpr std::uint32_t kSide = 64;
constexpr int kHuge = 32767; // the largest window X takes, far past what any renderer can draw

class Gl_Window : public ::testing::Test {
protected:
  void SetUp() override {
    GL_LEAK_CHECK_OFF(); // the driver's own allocations; TearDown turns the check back on, skipped or not
    const char *display = std::getenv("DISPLAY");
    const char *driver = std::getenv("ZORUN_TEST_VIDEODRIVER");
    if (!display || !*display || !driver || std::strcmp(driver, "x11") != 0)
      GTEST_SKIP() << "needs an X server (tests/platform/e2e_gl_window.sh)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Win_Quit();
    // The X driver's start now and then fails straight after another driver's stop in the same process: a
    // second start is taken.
    if (!Win_Init()) {
      Win_Quit();
      ASSERT_TRUE(Win_Init());
    }
    window_ = Win_Create("gl window test", kSide, kSide, false);
    ASSERT_NE(window_, nullptr);
    Win_Show(window_);
    system_.reset(Gpu_Create_GL_System());
    ASSERT_NE(system_, nullptr);
    Gpu_Present_Params p;
    p.back_buffer_width = kSide;
    p.back_buffer_height = kSide;
    GPU_RESULT r;
    device_.reset(system_->Create_Device(0, GPU_DEVTYPE_HAL, window_, GPU_CREATE_HARDWARE_VERTEXPROCESSING, p, &r));
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    device_.reset();
    system_.reset();
    if (window_) Win_Destroy(window_);
    Win_Quit();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    GL_LEAK_CHECK_ON();
  }
  // One frame: a clear and End_Scene, each of which must succeed, then the Present.
  void Frame(std::uint32_t colour, const char *when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(device_->Begin_Scene(), GPU_OK);
    EXPECT_EQ(device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, colour, 1.0f, 0), GPU_OK);
    EXPECT_EQ(device_->End_Scene(), GPU_OK);
    EXPECT_EQ(device_->Present(), GPU_OK);
  }

  // The window brought back to its start size, as the game does once its events tell it of the growth:
  // the frames draw into it again, and what they draw is read back.
  void Expect_Drawing_At_The_Start_Size_Again() {
    Win_Event event;
    while (Win_Poll_Event(event)) {
    }
    Win_Set_Client_Size(window_, kSide, kSide);
    Frame(0xFFFF0000u, "the first frame back at the start size");
    ASSERT_EQ(device_->Begin_Scene(), GPU_OK);
    EXPECT_EQ(device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFFFF0000u, 1.0f, 0), GPU_OK);
    std::vector<std::uint8_t> bgra;
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(device_->Read_Render_Target(bgra, width, height));
    EXPECT_EQ(device_->End_Scene(), GPU_OK);
    EXPECT_EQ(device_->Present(), GPU_OK);
    ASSERT_EQ(width, kSide);
    ASSERT_EQ(height, kSide);
    const std::uint8_t *middle = &bgra[(kSide / 2 * kSide + kSide / 2) * 4];
    EXPECT_EQ(middle[2], 0xFF);
    EXPECT_EQ(middle[1], 0x00);
    EXPECT_EQ(middle[0], 0x00);
  }

  Win_Window *window_ = nullptr;
  std::unique_ptr<Gpu_System> system_;
  std::unique_ptr<Gpu_Device> device_;
};

// The window grows past what the renderer can draw after the frame has begun drawing into it and before its
// first draw: the driver must keep the buffers it made for the frame, not make ones of the new size (a
// software one runs out of memory there and aborts on the Present). The frames after it stay off screen,
// and once the window is back to a size the renderer can draw, drawing goes on.
TEST_F(Gl_Window, AWindowGrownInTheMiddleOfAFrameKeepsTheBuffersTheFrameBeganWith) {
  Frame(0xFF000000u, "a frame at the start size");
  ASSERT_EQ(device_->Begin_Scene(), GPU_OK);
  Win_Set_Client_Size(window_, kHuge, kHuge);
  EXPECT_EQ(device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), GPU_OK);
  EXPECT_EQ(device_->End_Scene(), GPU_OK);
  EXPECT_EQ(device_->Present(), GPU_OK);
  Frame(0xFF00FF00u, "a frame in the huge window");
  Expect_Drawing_At_The_Start_Size_Again();
}

#if defined(ZORUN_TEST_HAVE_X11)
// The window grows past what the renderer can draw between the device's question about its size and the
// driver's, as a frame begins. The driver must still make buffers of the size the device
// found (a software rasteriser given the new size writes outside what it could allocate and crashes);
// the frames after it stay off screen until the window is drawable again.
TEST_F(Gl_Window, AWindowGrownBetweenTheDevicesQuestionAndTheDriversKeepsTheSizeTheDeviceFound) {
  Frame(0xFF000000u, "a frame at the start size");
  Other_Client other;
  ASSERT_NE(other.display(), nullptr);
  resize_after_question = {other.display(), kHuge};
  ASSERT_EQ(device_->Begin_Scene(), GPU_OK);
  EXPECT_EQ(resize_after_question.side, 0u) << "the frame began without asking the window's size";
  resize_after_question = {};
  EXPECT_EQ(device_->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), GPU_OK);
  EXPECT_EQ(device_->End_Scene(), GPU_OK);
  EXPECT_EQ(device_->Present(), GPU_OK);
  Frame(0xFF00FF00u, "a frame in the huge window");
  Expect_Drawing_At_The_Start_Size_Again();
}
#endif

} // namespace
