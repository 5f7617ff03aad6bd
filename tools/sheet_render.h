// What the review sheets share to draw with the game's own renderer off screen: the program folder's data
// linked into a work folder of the sheet's own, a hidden window holding an OpenGL device the size of one
// view, the game's models and render queues loaded on it, and a way to draw the queued meshes and read
// the picture back.
#pragma once
#include "platform/gpu.h"
#include "tools/art_common.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct Win_Window;

class Sheet_Renderer {
public:
  // tool is the program's name ("zorun_contact_sheet"): it starts every message, and names the work
  // folder, the log ("contact_sheet_log.txt") and the window.
  explicit Sheet_Renderer(std::string tool);
  ~Sheet_Renderer();
  Sheet_Renderer(const Sheet_Renderer &) = delete;
  Sheet_Renderer &operator=(const Sheet_Renderer &) = delete;

  // Links the data, opens the device with views of width x height and loads the models, with the states
  // the game sets when its device is restored. False, with the reason on stderr, when any step fails;
  // Close() still tidies up after a failed Open().
  bool Open(const std::filesystem::path &game_dir, int width, int height);
  Gpu_Device *Device() const { return device_.get(); }

  // Runs the render passes over what is queued on a target cleared to clear_colour (A8R8G8B8) and reads
  // the picture back: BGRA rows of one view. False when the device fails or the picture is not a view's
  // size; drawn, when given, tells whether the passes drew anything.
  bool Draw(std::uint32_t clear_colour, std::vector<std::uint8_t> &pixels, bool *drawn = nullptr);

  // Frees the models and the device and removes the work folder (once; the destructor calls it too).
  void Close();

private:
  std::string tool_;
  std::filesystem::path work_;
  int width_ = 0, height_ = 0;
  bool linked_ = false;
  Win_Window *window_ = nullptr;
  std::unique_ptr<Gpu_System> system_;
  std::unique_ptr<Gpu_Device> device_;
};

// One pixel of a read-back picture (BGRA bytes) as a sheet colour.
inline Art_Colour Sheet_Pixel(const std::uint8_t *bgra) {
  return {bgra[2] / 255.0f, bgra[1] / 255.0f, bgra[0] / 255.0f, 1};
}

// Copies a read-back picture of width x height into the sheet with its top-left corner at (x0, y0).
void Sheet_Paste(Art_Image &sheet, const std::vector<std::uint8_t> &pixels, int width, int height, int x0, int y0);
