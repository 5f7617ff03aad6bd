/*
 * Turns image files into device textures and icons into the device cursor. Create_Texture finds
 * and reads the file, then passes the bytes to Create_Texture_From_Memory, which decodes them with
 * Prepare_Texture_Picture and copies the levels to the device with Upload_Texture_Picture. The
 * decoding half needs just the device's capabilities, while the upload needs the device itself. A
 * texture returned through out belongs to the caller. Set_Device_Cursor likewise builds the pixels
 * first and then sets them.
 */
#include "graphics/d3d_util.h"

#include "platform/image.h"
#include "platform/os.h"
#include "shell/error_log.h"

#include <cstdio>
#include <string>

void Init_Material(Gpu_Material &material, float r, float g, float b, float a) {
  material = Gpu_Material{};
  material.diffuse = material.ambient = {r, g, b, a};
}

GPU_RESULT Find_Media_File(char *path, std::size_t capacity, const char *file_name) {
  if (!path || !file_name || capacity == 0) return GPU_E_INVALIDCALL;
  if (!Os_File_Exists(file_name)) return GPU_E_FAIL;
  // snprintf returns the length the whole name needs, so a result equal to the capacity already
  // means it was cut: 259 characters fit in 260 bytes, 260 do not.
  if (std::snprintf(path, capacity, "%s", file_name) >= static_cast<int>(capacity)) return GPU_E_INVALIDCALL;
  return GPU_OK;
}

bool Prepare_Texture_Picture(const Gpu_Caps &caps, const void *data, std::size_t size, Gpu_Format format,
                             const char *file_name, Img_Picture &picture, std::string &error) {
  const char *shown = file_name ? file_name : "image in memory";
  // The file's name says what it holds, and no side larger than the device takes, or than the game can show,
  // is decoded.
  std::uint32_t max_side =
      caps.max_texture_width < caps.max_texture_height ? caps.max_texture_width : caps.max_texture_height;
  // The smaller device limit counts for both sides: limits of 4096 and 1024 give 1024, while 16384
  // for both is lowered to 2048.
  if (max_side > GAME_TEXTURE_MAX_SIDE) max_side = GAME_TEXTURE_MAX_SIDE;
  std::string why;
  if (!Img_Decode(data, size, picture, why, Img_Kind_Of(file_name), max_side)) {
    error = std::string("Create_Texture - ") + shown + ": " + why;
    return false;
  }
  bool decompress = false;
  if (format == GPU_FMT_A8R8G8B8 || format == GPU_FMT_X8R8G8B8) {
    // Asked for plain pixels: compressed files are decoded, and the alpha rule follows the request.
    decompress = true;
  } else if (picture.format == GPU_FMT_DXT1 || picture.format == GPU_FMT_DXT3 || picture.format == GPU_FMT_DXT5) {
    // With no plain format requested, compressed blocks go to the device as they are if it
    // supports them.
    decompress = !caps.dxt_textures;
  }
  if (decompress && !Img_Decompress(picture)) {
    error = std::string("Create_Texture - ") + shown + ": its compressed blocks are cut short";
    return false;
  }
  // Follows decompression, so the label matches plain pixels, and precedes the mip chain, so that
  // is built in the final format. Other requests keep the decoded format.
  if (format == GPU_FMT_A8R8G8B8 || format == GPU_FMT_X8R8G8B8) picture.format = format;
  Img_Build_Mips(picture);
  return true;
}

// Sets *out to null before creating anything and fills it only after the last level is copied, so
// a failure never hands back a half-filled texture.
GPU_RESULT Upload_Texture_Picture(Gpu_Device *device, const Img_Picture &picture, Gpu_Texture **out) {
  if (!device || !out) return GPU_E_INVALIDCALL;
  *out = nullptr;
  Gpu_Texture *texture = nullptr;
  GPU_RESULT r = device->Create_Texture(picture.width, picture.height,
                                        static_cast<std::uint32_t>(picture.levels.size()), 0, picture.format, &texture);
  if (Gpu_Failed(r)) return r;
  for (std::uint32_t level = 0; level < texture->Level_Count() && level < picture.levels.size(); ++level) {
    Gpu_Locked_Rect rect;
    r = texture->Lock_Rect(level, rect, 0);
    if (Gpu_Failed(r)) {
      // The texture has not been handed out yet, so it must be freed here.
      delete texture;
      return r;
    }
    Gpu_Surface_Desc d = texture->Level_Desc(level);
    // Sizes are asked for by format because DXT levels store rows of 4x4 blocks, not rows of
    // pixels.
    std::size_t row = Gpu_Level_Pitch(picture.format, d.width), rows = Gpu_Level_Rows(picture.format, d.height);
    const std::vector<std::uint8_t> &src = picture.levels[level];
    // Rows are copied singly because the locked pitch can differ from the packed row. The second
    // test stops at the end of the source: with rows of 1024 bytes and 3000 bytes of data, two
    // rows are copied.
    for (std::size_t y = 0; y < rows && (y + 1) * row <= src.size(); ++y)
      std::memcpy(static_cast<std::uint8_t *>(rect.bits) + y * static_cast<std::size_t>(rect.pitch), &src[y * row],
                  row);
    texture->Unlock_Rect(level);
  }
  *out = texture;
  return GPU_OK;
}

GPU_RESULT Create_Texture_From_Memory(Gpu_Device *device, const void *data, std::size_t size, Gpu_Texture **out,
                                      Gpu_Format format, const char *file_name) {
  if (!device || !data || !out) return GPU_E_INVALIDCALL;
  *out = nullptr;
  Img_Picture picture;
  std::string error;
  if (!Prepare_Texture_Picture(device->Get_Caps(), data, size, format, file_name, picture, error)) {
    // The message contains the file name, so it goes through "%s" to keep a percent sign in it
    // from being read as a format.
    D3DError_Log.Log_Printf("%s", error.c_str());
    return GPU_E_FAIL;
  }
  return Upload_Texture_Picture(device, picture, out);
}

GPU_RESULT Create_Texture(Gpu_Device *device, const char *file_name, Gpu_Texture **out, Gpu_Format format) {
  if (!device || !file_name || !out) return GPU_E_INVALIDCALL;
  char path[260];
  GPU_RESULT r = Find_Media_File(path, sizeof path, file_name);
  if (Gpu_Failed(r)) return r;
  std::string bytes;
  if (!Os_Read_File(path, bytes)) return GPU_E_FAIL;
  // The original name goes along because its kind steers the decoder.
  return Create_Texture_From_Memory(device, bytes.data(), bytes.size(), out, format, file_name);
}

GPU_RESULT Build_Cursor_Pixels(const Cursor_Icon &icon, bool overlay, std::vector<std::uint32_t> &argb) {
  std::uint32_t w = icon.width, h = icon.height;
  bool monochrome = icon.colour.empty();
  // Mask rows are padded to 16 bits: a width of 17 takes 4 bytes, as does 32.
  std::size_t row_bytes = (w + 15) / 16 * 2;
  std::size_t mask_rows = monochrome ? static_cast<std::size_t>(h) * 2 : h;
  // Every index used below depends on these sizes. argb is not changed when they fail.
  if (w == 0 || h == 0 || icon.mask.size() < row_bytes * mask_rows ||
      (!monochrome && icon.colour.size() < static_cast<std::size_t>(w) * h))
    return GPU_E_FAIL;
  auto mask_bit = [&](std::size_t row, std::uint32_t x) {
    // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
    return (icon.mask[row * row_bytes + x / 8] >> (7 - x % 8)) & 1;
  };
  argb.assign(static_cast<std::size_t>(w) * h, 0);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Clear pixels keep the zero from assign, alpha included, whatever their colour says.
      if (mask_bit(y, x)) continue;
      // A monochrome icon keeps its colour in the lower half of the mask.
      std::uint32_t colour = monochrome ? (mask_bit(static_cast<std::size_t>(h) + y, x) ? 0xFFFFFFu : 0u)
                                        : icon.colour[static_cast<std::size_t>(y) * w + x] & 0xFFFFFFu;
      argb[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | colour;
    }
  // Bit 15 of each pattern word is the leftmost column. The OR makes a clear pixel opaque grey and
  // lifts darker channels, 0x20 becoming 0xA0; the bounds on w and h protect icons smaller than
  // the pattern.
  if (overlay) {
    static constexpr std::uint16_t kPattern[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
    for (std::uint32_t y = 0; y < 5 && y < h; ++y)
      for (std::uint32_t x = 0; x < 12 && x < w; ++x)
        if (kPattern[y] & (1u << (15 - x))) argb[static_cast<std::size_t>(y) * w + x] |= 0xFF808080u;
  }
  return GPU_OK;
}

GPU_RESULT Set_Device_Cursor(Gpu_Device *device, const Cursor_Icon &icon, bool overlay) {
  // The device is just checked for null; Gpu_Set_Cursor does not receive it.
  if (!device) return GPU_E_INVALIDCALL;
  std::vector<std::uint32_t> argb;
  GPU_RESULT r = Build_Cursor_Pixels(icon, overlay, argb);
  if (Gpu_Failed(r)) return r;
  return Gpu_Set_Cursor(argb.data(), icon.width, icon.height, 0, 0) ? GPU_OK : GPU_E_FAIL;
}
