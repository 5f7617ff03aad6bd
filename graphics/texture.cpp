#include "graphics/texture.h"

#include "graphics/d3d_util.h"
#include "graphics/pack.h"
#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/sage.h"

#include <string>
#include <vector>

Texture D3DTexture;

const char *const TEXTURE_FILE_NAMES[TEXTURE_COUNT] = {"Textures\\space01.bmp",
                                                       "Textures\\space02.bmp",
                                                       "Textures\\space03.bmp",
                                                       "Textures\\space04.bmp",
                                                       "Textures\\space05.bmp",
                                                       "Textures\\space06.bmp",
                                                       "Textures\\space07.bmp",
                                                       "Textures\\space08.bmp",
                                                       "Textures\\space09.bmp",
                                                       "Textures\\space10.bmp",
                                                       "Textures\\space11.bmp",
                                                       "Textures\\space12.bmp",
                                                       "Textures\\space13.bmp",
                                                       "Textures\\space14.bmp",
                                                       "Textures\\space15.bmp",
                                                       "Textures\\space16.bmp",
                                                       "Textures\\space17.bmp",
                                                       "Textures\\space18.bmp",
                                                       "Textures\\alien_0.bmp",
                                                       "Textures\\bullet_0.dds",
                                                       "Textures\\bullet_1.dds",
                                                       "Textures\\bullet_2.dds",
                                                       "Textures\\bullet_3.dds",
                                                       "Textures\\bullet_4.dds",
                                                       "Textures\\cloud_0.bmp",
                                                       "Textures\\cloud_1.bmp",
                                                       "Textures\\cloud_2.bmp",
                                                       "Textures\\debris_0.dds",
                                                       "Textures\\energy_bar_0.dds",
                                                       "Textures\\explosion_0.bmp",
                                                       "Textures\\explosion_1.bmp",
                                                       "Textures\\letter_0.dds",
                                                       "Textures\\letter_1.dds",
                                                       "Textures\\letter_2.dds",
                                                       "Textures\\letter_3.dds",
                                                       "Textures\\letter_4.dds",
                                                       "Textures\\letter_5.dds",
                                                       "Textures\\letter_6.dds",
                                                       "Textures\\letter_7.dds",
                                                       "Textures\\letter_8.dds",
                                                       "Textures\\letter_9.dds",
                                                       "Textures\\letter_A.dds",
                                                       "Textures\\letter_B.dds",
                                                       "Textures\\letter_C.dds",
                                                       "Textures\\letter_D.dds",
                                                       "Textures\\letter_E.dds",
                                                       "Textures\\letter_F.dds",
                                                       "Textures\\letter_G.dds",
                                                       "Textures\\letter_H.dds",
                                                       "Textures\\letter_I.dds",
                                                       "Textures\\letter_J.dds",
                                                       "Textures\\letter_K.dds",
                                                       "Textures\\letter_L.dds",
                                                       "Textures\\letter_M.dds",
                                                       "Textures\\letter_N.dds",
                                                       "Textures\\letter_O.dds",
                                                       "Textures\\letter_P.dds",
                                                       "Textures\\letter_Q.dds",
                                                       "Textures\\letter_R.dds",
                                                       "Textures\\letter_S.dds",
                                                       "Textures\\letter_T.dds",
                                                       "Textures\\letter_U.dds",
                                                       "Textures\\letter_V.dds",
                                                       "Textures\\letter_W.dds",
                                                       "Textures\\letter_X.dds",
                                                       "Textures\\letter_Y.dds",
                                                       "Textures\\letter_Z.dds",
                                                       "Textures\\letter_question.dds",
                                                       "Textures\\letter_asterisk.dds",
                                                       "Textures\\letter_slash.dds",
                                                       "Textures\\letter_hyphen.dds",
                                                       "Textures\\letter_exclamation.dds",
                                                       "Textures\\letter_fullstop.dds",
                                                       "Textures\\letter_comma.dds",
                                                       "Textures\\letter_apostrophe.dds",
                                                       "Textures\\letter_underscore.dds",
                                                       "Textures\\letter_plus.dds",
                                                       "Textures\\progress_0.bmp",
                                                       "Textures\\ring_0.bmp",
                                                       "Textures\\ring_1.bmp",
                                                       "Textures\\ring_2.bmp",
                                                       "Textures\\ring_3.bmp",
                                                       "Textures\\ring_4.bmp",
                                                       "Textures\\ring_5.bmp",
                                                       "Textures\\ring_6.bmp",
                                                       "Textures\\ring_7.bmp",
                                                       "Textures\\ring_8.bmp",
                                                       "Textures\\ring_9.bmp",
                                                       "Textures\\ring_10.bmp",
                                                       "Textures\\ring_11.bmp",
                                                       "Textures\\ring_0.bmp",
                                                       "Textures\\star0.bmp",
                                                       "Textures\\star1.bmp",
                                                       "Textures\\star2.bmp",
                                                       "Textures\\star3.bmp",
                                                       "Textures\\star4.bmp",
                                                       "Textures\\star5.bmp",
                                                       "Textures\\star6.bmp",
                                                       "Textures\\vapour_0.dds",
                                                       "Textures\\radar_0.dds",
                                                       "Textures\\haze_0.bmp",
                                                       "Textures\\vapour_1.bmp",
                                                       "Textures\\bullet_5.dds",
                                                       "Textures\\bullet_6.dds",
                                                       "Textures\\bullet_7.dds",
                                                       "Textures\\bubble_0.dds",
                                                       "Textures\\scorch_0.dds",
                                                       "Textures\\vapour_2.dds",
                                                       "Textures\\bullet_8.dds",
                                                       "Textures\\bullet_tail.dds",
                                                       "Textures\\vapour_3.dds",
                                                       "Textures\\bullet_9.bmp",
                                                       "Textures\\sights.dds",
                                                       "Textures\\bombs_0.dds",
                                                       "Textures\\bombs_1.dds",
                                                       "Textures\\bombs_2.dds",
                                                       "Textures\\bombs_3.dds",
                                                       "Textures\\bombs_4.dds",
                                                       "Textures\\bombs_5.dds",
                                                       "Textures\\crates_0.dds",
                                                       "Textures\\crates_1.dds",
                                                       "Textures\\crates_2.dds",
                                                       "Textures\\crates_3.dds",
                                                       "Textures\\crates_4.dds",
                                                       "Textures\\crates_5.dds",
                                                       "Textures\\crates_6.dds",
                                                       "Textures\\crates_7.dds",
                                                       "Textures\\crates_8.dds",
                                                       "Textures\\life_0.dds",
                                                       "Textures\\life_1.dds",
                                                       "Textures\\life_2.dds",
                                                       "Textures\\life_3.dds",
                                                       "Textures\\life_4.dds",
                                                       "Textures\\shields_0.dds",
                                                       "Textures\\shields_1.dds",
                                                       "Textures\\shields_2.dds",
                                                       "Textures\\shields_3.dds",
                                                       "Textures\\shields_4.dds",
                                                       "Textures\\shields_5.dds",
                                                       "Textures\\shields_6.dds",
                                                       "Textures\\shields_7.dds",
                                                       "Textures\\shields_8.dds",
                                                       "Textures\\Brimwold.dds",
                                                       "Textures\\Spiral.dds",
                                                       "Textures\\Fuel_White.dds",
                                                       "Textures\\Fuel_Black.dds",
                                                       "Textures\\Energy_360.dds",
                                                       "Textures\\Energy_180.dds",
                                                       "Textures\\Energy_90.dds",
                                                       "Textures\\Energy_45.dds",
                                                       "Textures\\Energy_22.dds",
                                                       "Textures\\Energy_11.dds",
                                                       "Textures\\Siphon.dds",
                                                       "Textures\\sphere_map.bmp"};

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
  for (int n = 0; n < TEXTURE_COUNT; ++n) {
    GPU_RESULT r = Create_Texture(device, TEXTURE_FILE_NAMES[n], &textures[n]);
    if (Gpu_Failed(r)) {
      D3DError_Log.Error_Printf("Texture::InitDeviceObjects - D3DUtil_CreateTexture(%s) FAILED with code %ld",
                                TEXTURE_FILE_NAMES[n], static_cast<long>(r));
      return 0;
    }
  }
  if (!Save()) {
    D3DError_Log.Error_Printf("Texture::InitDeviceObjects - Save FAILED");
    return 0;
  }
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
  return 1;
}

Gpu_Texture *Texture::Get_Texture(int texture_number) {
  return texture_number >= 0 && texture_number < TEXTURE_COUNT ? textures[texture_number] : nullptr;
}

int Texture::Set_Texture(Gpu_Device *device, int texture_number, int stage) {
  if (!device || texture_number < 0 || texture_number >= TEXTURE_COUNT) {
    D3DError_Log.Error_Printf(
        "Texture::Set_Texture FAILED - device address %ld texture_number %d expected range [0..%d]",
        static_cast<long>(reinterpret_cast<std::intptr_t>(device)), texture_number, TEXTURE_COUNT);
    return 0;
  }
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
  std::size_t at = 0;
  for (int n = 0; n < TEXTURE_COUNT; ++n) {
    const std::uint8_t *entry = nullptr;
    std::uint32_t length = 0;
    std::uint64_t needed = 0;
    bool ok = pack.Next(at, entry, length, needed);
    if (!ok) {
      D3DError_Log.Error_Printf("Texture::Load byte_counter > file_size %ld > %ld", static_cast<long>(needed),
                                static_cast<long>(pack.Size()));
    } else if (Gpu_Failed(Create_Texture_From_Memory(device, entry, length, &textures[n]))) {
      D3DError_Log.Error_Printf("Texture::Load Could not load texture_id %d bitmap size %ld", n,
                                static_cast<long>(length));
      ok = false;
    }
    if (!ok) {
      pack.Free();
      Free_All_Textures();
      return 0;
    }
  }
  return 1;
}

int Texture::Save() {
  // The pack is built in memory and replaces the old one only when whole.
  std::vector<std::uint8_t> pack;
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
