// Small services of the framework around the device: materials, textures from files or memory, the
// media-file search, the device cursor and a growable array. They hold no game logic.
#pragma once
#include "platform/gpu.h"
#include "platform/image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Clears the material and sets its diffuse and ambient colours.
void Init_Material(Gpu_Material &material, float r, float g, float b, float a);

// A texture from an image file found by Find_Media_File: size and mip levels from the file (a full chain
// for pictures without their own), the given format (GPU_FMT_UNKNOWN: the file's own).
GPU_RESULT Create_Texture(Gpu_Device *device, const char *file_name, Gpu_Texture **out,
                          Gpu_Format format = GPU_FMT_UNKNOWN);
// `file_name` (the name the bytes came under, if any) decides the format the bytes may hold. A file that
// cannot be decoded logs the decoder's reason.
GPU_RESULT Create_Texture_From_Memory(Gpu_Device *device, const void *data, std::size_t size, Gpu_Texture **out,
                                      Gpu_Format format = GPU_FMT_UNKNOWN, const char *file_name = nullptr);
// Largest texture side the game decodes: its own textures are at most 256 pixels across and no surface it
// draws on needs more than this, while a picture of the device's limit would take hundreds of MiB.
constexpr std::uint32_t GAME_TEXTURE_MAX_SIDE = 2048;
// Its two halves: the picture decoded with its mip chain, which touches no device and may run on any
// thread (false with the reason to log), then the texture made from it.
bool Prepare_Texture_Picture(const Gpu_Caps &caps, const void *data, std::size_t size, Gpu_Format format,
                             const char *file_name, Img_Picture &picture, std::string &error);
GPU_RESULT Upload_Texture_Picture(Gpu_Device *device, const Img_Picture &picture, Gpu_Texture **out);

// The path to open for a media file: the name itself when it can be read from the working folder (the
// program's folder). There is no SDK media folder to fall back on.
GPU_RESULT Find_Media_File(char *path, std::size_t capacity, const char *file_name);

// An icon as the cursor is made from: colour pixels (0xAARRGGBB, empty for a monochrome icon) and the
// 1-bit mask, rows of 16-bit words, most significant bit first. A monochrome icon's mask holds the AND mask
// above its colour (XOR) mask, so it is twice the icon's height.
struct Cursor_Icon {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> colour;
  std::vector<std::uint8_t> mask;
};
// The cursor picture: a mask bit set makes the pixel clear, any other takes the icon colour, opaque;
// with the overlay, a small pattern in the top-left corner is brightened. Hot spot (0, 0).
GPU_RESULT Build_Cursor_Pixels(const Cursor_Icon &icon, bool overlay, std::vector<std::uint32_t> &argb);
GPU_RESULT Set_Device_Cursor(Gpu_Device *device, const Cursor_Icon &icon, bool overlay);

// The growable array of the framework: a fixed element size, doubled when full (16 at the first add).
template <class T> class Array_List {
public:
  Array_List() = default;
  Array_List(const Array_List &) = delete;
  Array_List &operator=(const Array_List &) = delete;
  ~Array_List() { Clear(); }
  GPU_RESULT Add(const T &item) {
    if (count_ == capacity_) {
      std::size_t grown = capacity_ ? capacity_ * 2 : 16;
      T *fresh = new (std::nothrow) T[grown];
      if (!fresh) return GPU_E_OUTOFMEMORY;
      for (std::size_t i = 0; i < count_; ++i) fresh[i] = data_[i];
      delete[] data_;
      data_ = fresh;
      capacity_ = grown;
    }
    data_[count_++] = item;
    return GPU_OK;
  }
  T *Get(std::size_t index) { return index < count_ ? &data_[index] : nullptr; }
  bool Contains(const T &item) const {
    for (std::size_t i = 0; i < count_; ++i)
      if (std::memcmp(&data_[i], &item, sizeof(T)) == 0) return true;
    return false;
  }
  void Remove(std::size_t index) {
    if (index >= count_) return;
    for (std::size_t i = index + 1; i < count_; ++i) data_[i - 1] = data_[i];
    --count_;
  }
  void Clear() {
    delete[] data_;
    data_ = nullptr;
    count_ = capacity_ = 0;
  }
  std::size_t Count() const { return count_; }

private:
  T *data_ = nullptr;
  std::size_t count_ = 0, capacity_ = 0;
};
