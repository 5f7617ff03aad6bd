#include "graphics/texture.h"

#include "graphics/d3d_util.h"
#include "graphics/pack.h"
#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/sage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

Texture D3DTexture;

namespace {

// One picture while the textures load: its file's bytes (the pack's or a loose file's), then the picture.
struct Picture_Entry {
  const std::uint8_t *bytes = nullptr;
  std::uint32_t length = 0;
  Img_Picture picture;
  std::string error;
  bool decoded = false;
};

int Decoder_Workers() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8) - 1; }

// A few at a time, so that only a handful of decoded pictures wait in memory for the device.
int Decode_Batch() { return 2 * (Decoder_Workers() + 1); }

// Decodes entries first..end-1 with their mip chains on all cores; entries without bytes are left alone.
void Decode_Pictures(const Gpu_Caps &caps, std::vector<Picture_Entry> &entries, int first, int end) {
  std::atomic<int> next{first};
  auto decoder = [&entries, &next, &caps, end] {
    for (int n = next++; n < end; n = next++) {
      Picture_Entry &e = entries[static_cast<std::size_t>(n)];
      if (e.bytes)
        e.decoded = Prepare_Texture_Picture(caps, e.bytes, e.length, GPU_FMT_UNKNOWN, TEXTURE_FILE_NAMES[n],
                                            e.picture, e.error);
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < Decoder_Workers() && first + i + 1 < end; ++i) threads.emplace_back(decoder);
  decoder();
  for (std::thread &t : threads) t.join();
}

} // namespace

int Texture::One_Time_Init() {
  TRACE_METHOD("Texture::One_Time_Init");
  for (Gpu_Texture *&t : textures) t = nullptr;
  return 1;
}

int Texture::Cleanup() {
  TRACE_METHOD("Texture::Cleanup");
  return 1;
}

int Texture::InitDeviceObjects(Gpu_Device *device) {
  TRACE_METHOD("Texture::InitDeviceObjects");
  if (!device) return 1;
  if (Load(device)) return 1;
  D3DError_Log.Log_Printf(
      "Texture::InitDeviceObjects - Load() From .DAT file failed, loading all textures individually");
  Free_All_Textures();
  // As from the pack: a few files read and decoded on all cores, then sent to the device in number order,
  // where the first failure ends the load.
  const Gpu_Caps caps = device->Get_Caps();
  std::vector<Picture_Entry> entries(TEXTURE_COUNT);
  std::vector<std::string> files(TEXTURE_COUNT);
  std::vector<GPU_RESULT> found(TEXTURE_COUNT, GPU_OK);
  bool refused = false;
  for (int first = 0; first < TEXTURE_COUNT; first += Decode_Batch()) {
    const int end = std::min(first + Decode_Batch(), TEXTURE_COUNT);
    for (int n = first; n < end; ++n) {
      char path[260];
      found[n] = Find_Media_File(path, sizeof path, TEXTURE_FILE_NAMES[n]);
      if (Gpu_Failed(found[n])) continue;
      if (!Os_Read_File(path, files[n])) {
        found[n] = GPU_E_FAIL;
        continue;
      }
      entries[n].bytes = reinterpret_cast<const std::uint8_t *>(files[n].data());
      entries[n].length = static_cast<std::uint32_t>(files[n].size());
    }
    Decode_Pictures(caps, entries, first, end);
    for (int n = first; n < end; ++n) {
      Picture_Entry &e = entries[n];
      GPU_RESULT r = found[n];
      if (!Gpu_Failed(r) && !e.decoded) {
        // A file that is there but refused (damaged, or asking for more memory than a texture may take)
        // costs its own surfaces their picture, not the game: they are drawn untextured.
        D3DError_Log.Error_Printf("Texture::InitDeviceObjects - %s is set aside: %s", TEXTURE_FILE_NAMES[n],
                                  e.error.c_str());
        refused = true;
        e.picture = Img_Picture{};
        std::string().swap(files[n]);
        continue;
      }
      if (!Gpu_Failed(r)) r = Upload_Texture_Picture(device, e.picture, &textures[n]);
      e.picture = Img_Picture{};
      std::string().swap(files[n]);
      if (Gpu_Failed(r)) {
        D3DError_Log.Error_Printf("Texture::InitDeviceObjects - D3DUtil_CreateTexture(%s) FAILED with code %ld",
                                  TEXTURE_FILE_NAMES[n], static_cast<long>(r));
        return 0;
      }
    }
  }
  Os_Return_Free_Memory();
  // A pack never holds a refused picture; the loose files are read again until it is replaced.
  if (refused) return 1;
  // A pack that cannot be written costs only the time the loose files take to read at every start.
  if (!Save()) D3DError_Log.Log_Printf("Texture::InitDeviceObjects - Save FAILED: the textures were read from their files");
  return 1;
}

int Texture::DeleteDeviceObjects() {
  TRACE_METHOD("Texture::DeleteDeviceObjects");
  return Free_All_Textures();
}

int Texture::Free_All_Textures() {
  for (Gpu_Texture *&t : textures) {
    delete t;
    t = nullptr;
  }
  for (Pack_Entry &e : packed_) e = {};
  pack_device_ = nullptr;
  return 1;
}

Gpu_Texture *Texture::Get_Texture(int texture_number) {
  if (texture_number < 0 || texture_number >= TEXTURE_COUNT) return nullptr;
  if (packed_[texture_number].waiting) Make_From_Pack(texture_number);
  return textures[texture_number];
}

int Texture::Set_Texture(Gpu_Device *device, int texture_number, int stage) {
  if (!device || texture_number < 0 || texture_number >= TEXTURE_COUNT) {
    D3DError_Log.Error_Printf(
        "Texture::Set_Texture FAILED - device address %ld texture_number %d expected range [0..%d]",
        static_cast<long>(reinterpret_cast<std::intptr_t>(device)), texture_number, TEXTURE_COUNT);
    return 0;
  }
  if (packed_[texture_number].waiting) Make_From_Pack(texture_number);
  if (Gpu_Failed(device->Set_Texture(static_cast<std::uint32_t>(stage), textures[texture_number]))) {
    D3DError_Log.Error_Printf("Texture::Set_Texture - d3d_device->SetTexture Texures[%d] name %s FAILED",
                              texture_number, TEXTURE_FILE_NAMES[texture_number]);
    return 0;
  }
  return 1;
}

int Texture::Load(Gpu_Device *device) {
  if (!R3AVuzi.File_Exists(TEXTURE_PACK_NAME)) {
    D3DError_Log.Log_Printf("Texture::Load R3AVuzi.File_Exists %s FAILED", TEXTURE_PACK_NAME);
    return 0;
  }
  Pack_File pack;
  switch (pack.Read(TEXTURE_PACK_NAME)) {
  case PACK_OPEN_FAILED: D3DError_Log.Error_Printf("Texture::Load() CreateFile OPEN READ FAILED"); return 0;
  case PACK_SIZE_FAILED: D3DError_Log.Error_Printf("Texture::Load() GetFileSize FAILED"); return 0;
  case PACK_MALLOC_FAILED:
    D3DError_Log.Error_Printf("Texture::Load - R3AVuzi.Malloc(%ld) FAILED",
                              static_cast<long>(Os_File_Size(TEXTURE_PACK_NAME)));
    return 0;
  case PACK_READ_SHORT:
    D3DError_Log.Error_Printf("texture::Load(): Invalid file read of %ld bytes EXPECTED: %ld bytes",
                              static_cast<long>(pack.Bytes_Read()), static_cast<long>(pack.Size()));
    return 0;
  case PACK_READ_OK: break;
  }
  // Every entry's place first; then the pictures are decoded with their mip chains on all cores; then,
  // in number order, each is sent to the device, where the first failure ends the load.
  std::vector<Picture_Entry> entries(TEXTURE_COUNT);
  std::size_t at = 0;
  int present = 0;
  std::uint64_t needed = 0;
  while (present < TEXTURE_COUNT && pack.Next(at, entries[present].bytes, entries[present].length, needed)) ++present;
  const Gpu_Caps caps = device->Get_Caps();
  const int batch = Decode_Batch();
  for (int first = 0; first < TEXTURE_COUNT; first += batch) {
    Decode_Pictures(caps, entries, first, std::min({first + batch, present, TEXTURE_COUNT}));

    for (int n = first; n < std::min(first + batch, TEXTURE_COUNT); ++n) {
      bool ok = n < present;
      if (!ok) {
        D3DError_Log.Error_Printf("Texture::Load byte_counter > file_size %ld > %ld", static_cast<long>(needed),
                                  static_cast<long>(pack.Size()));
      } else {
        Picture_Entry &e = entries[n];
        if (!e.decoded) {
          D3DError_Log.Log_Printf("%s", e.error.c_str());
          D3DError_Log.Error_Printf("Texture::Load Could not load texture_id %d bitmap size %ld", n,
                                    static_cast<long>(e.length));
          ok = false;
        }
        // Checked: the picture is made again from the pack when it is first asked for.
        e.picture = Img_Picture{};
        packed_[n] = {static_cast<long long>(e.bytes - pack.Data()), e.length, ok};
      }
      if (!ok) {
        pack.Free();
        Free_All_Textures();
        return 0;
      }
    }
  }
  pack_size_ = static_cast<long long>(pack.Size());
  pack_device_ = device;
  // The decoders' working memory, spread over their threads' heaps, is not kept for the rest of the run.
  pack.Free();
  Os_Return_Free_Memory();
  return 1;
}

// A picture's first use: its entry read again from the pack and sent to the device, in a few
// milliseconds. A pack changed on disk since it was checked, or an entry that no longer decodes, costs
// that picture alone: it is made from its own file, else its surfaces are drawn untextured.
void Texture::Make_From_Pack(int texture_number) {
  Pack_Entry &entry = packed_[texture_number];
  entry.waiting = false;
  const char *name = TEXTURE_FILE_NAMES[texture_number];
  std::string bytes, error = "the pack changed on disk since it was read";
  if (Os_File_Size(TEXTURE_PACK_NAME) == pack_size_) {
    error = "the pack could not be read";
    if (std::FILE *f = Os_Open(TEXTURE_PACK_NAME, "rb")) {
      bytes.resize(entry.length);
      if (std::fseek(f, static_cast<long>(entry.at), SEEK_SET) != 0 ||
          std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
      std::fclose(f);
    }
  }
  Img_Picture picture;
  if (!bytes.empty() && Prepare_Texture_Picture(pack_device_->Get_Caps(), bytes.data(), bytes.size(),
                                                GPU_FMT_UNKNOWN, name, picture, error)) {
    const GPU_RESULT r = Upload_Texture_Picture(pack_device_, picture, &textures[texture_number]);
    if (!Gpu_Failed(r)) return;
    error = "the device refused it, code " + std::to_string(static_cast<long>(r));
  }
  D3DError_Log.Error_Printf("Texture::Make_From_Pack - %s FAILED: %s; read from its own file", name, error.c_str());
  if (Gpu_Failed(Create_Texture(pack_device_, name, &textures[texture_number])))
    D3DError_Log.Error_Printf("Texture::Make_From_Pack - Create_Texture(%s) FAILED: drawn untextured", name);
}

int Texture::Save() {
  // The pack is built in memory and replaces the old one only when whole.
  std::vector<std::uint8_t> pack;
  // Sized once: grown entry by entry, tens of megabytes are copied again at every doubling.
  std::size_t total = 0;
  for (int n = 0; n < TEXTURE_COUNT; ++n) total += 4 + static_cast<std::size_t>(std::max(0LL, Os_File_Size(TEXTURE_FILE_NAMES[n])));
  pack.reserve(total);
  for (int n = 0; n < TEXTURE_COUNT; ++n) {
    const char *path = TEXTURE_FILE_NAMES[n];
    if (!R3AVuzi.File_Exists(path)) {
      D3DError_Log.Error_Printf("Texture::Save R3AVuzi.File_Exists %s FAILED", path);
      return 0;
    }
    long long size = Os_File_Size(path);
    if (size <= 0) {
      D3DError_Log.Error_Printf("Texture::Save() GetFileSize %d FAILED", n);
      return 0;
    }
    std::string bytes;
    if (!Os_Read_File(path, bytes)) {
      D3DError_Log.Error_Printf("Texture::Save() CreateFile bitmap file %d OPEN READ FAILED", n);
      return 0;
    }
    if (static_cast<long long>(bytes.size()) != size) {
      D3DError_Log.Error_Printf("Texture::Save(): Invalid file read of %ld bytes EXPECTED: %ld bytes",
                                static_cast<long>(bytes.size()), static_cast<long>(size));
      return 0;
    }
    Pack_Append(pack, bytes);
  }
  if (!Os_Write_File_Atomic(TEXTURE_PACK_NAME, pack.data(), pack.size())) {
    D3DError_Log.Error_Printf("Texture::Save CreateFile FILE FAILED");
    return 0;
  }
  return 1;
}
