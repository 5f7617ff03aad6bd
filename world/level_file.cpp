/*
 * Loads a level file whole into a buffer it owns, decrypts it in place and finds sections by
 * walking their length fields. Read must succeed before Section is useful, and the offsets Section
 * gives are valid only until the next Read or Free. A failed Read leaves the object empty.
 */
#include "world/level_file.h"

#include "platform/os.h"
#include "shell/cipher.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "world/level_format.h"

#include <climits>
#include <cstdio>
#include <cstring>

void Level_File_Path(int level, char (&path)[260]) {
  const int n = std::snprintf(path, sizeof path, "%sLevels\\%d.dat", D3DSettings.record.game_folder, level);
  // A game folder too long for the path opens nothing rather than a cut-off name.
  if (n < 0 || n >= static_cast<int>(sizeof path)) path[0] = '\0';
}

Level_File_Status Level_File::Read(const char *path) {
  // Reading again with the same object would otherwise leak the earlier buffer.
  Free();
  std::FILE *file = Os_Open(path, "rb");
  if (!file) return LEVEL_FILE_OPEN;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  // The limit leaves room for the spare byte, as the allocator is given an int.
  if (size < 0 || size > INT_MAX - 1 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return LEVEL_FILE_SIZE;
  }
  // One spare byte, so an empty file still has a buffer and fails on its missing sections.
  allocated_ = static_cast<std::size_t>(size) + 1;
  bytes = static_cast<unsigned char *>(R3AVuzi.Malloc(static_cast<int>(allocated_)));
  if (!bytes) {
    allocated_ = 0;
    std::fclose(file);
    return LEVEL_FILE_MALLOC;
  }
  std::memset(bytes, 0, allocated_);
  length = static_cast<std::size_t>(size);
  const std::size_t got = length ? std::fread(bytes, 1, length, file) : 0;
  // Closed before the checks, so the returns below have only the buffer to give up.
  std::fclose(file);
  if (got != length) {
    Free();
    return LEVEL_FILE_READ;
  }
  if (!D3DCipher.Decrypt(bytes, length)) {
    Free();
    return LEVEL_FILE_DECRYPT;
  }
  return LEVEL_FILE_OK;
}

void Level_File::Free() {
  // The allocator wants the size back, so allocated_ includes the spare byte while length does
  // not.
  if (bytes) R3AVuzi.Free(bytes, static_cast<std::uint32_t>(allocated_));
  bytes = nullptr;
  length = allocated_ = 0;
}

Level_Section_Status Level_File::Section(Level_Section section, std::size_t record_size, std::size_t &offset,
                                         std::uint32_t &byte_length) const {
  std::size_t at = 0;
  for (int i = 0;; ++i) {
    // A file shorter than 4 bytes is caught first, because length - 4 is unsigned and would wrap
    // to a huge number.
    if (!bytes || length < 4 || at > length - 4) return LEVEL_SECTION_TRUNCATED;
    byte_length = level_bytes::Get_U32(bytes + at);
    at += 4;
    // Tested before the overrun, so a length that fails both reports this one. record_size must
    // not be zero.
    if (i == section && byte_length % record_size != 0) return LEVEL_SECTION_NOT_WHOLE;
    // Comparing with the bytes left avoids a sum that could overflow.
    if (byte_length > length - at) return LEVEL_SECTION_OVERRUN;
    if (i == section) {
      offset = at;
      return LEVEL_SECTION_OK;
    }
    // Steps over this section's data: a first length of 8 is read at 0, its data starts at 4 and
    // the next length is at 12.
    at += byte_length;
  }
}

bool Level_File::Read_Logged(const char *path, const char *owner, const char *descramble_owner) {
  switch (Read(path)) {
  case LEVEL_FILE_OK: return true;
  case LEVEL_FILE_OPEN:
    D3DError_Log.Error_Printf("%s::Load() - CreateFile OPEN_EXISTING %s FAILED", owner, path);
    break;
  case LEVEL_FILE_SIZE: D3DError_Log.Error_Printf("%s::Load() - GetFileSize FAILED", owner); break;
  case LEVEL_FILE_MALLOC: D3DError_Log.Error_Printf("%s::Load - Malloc FAILED", owner); break;
  case LEVEL_FILE_READ: D3DError_Log.Error_Printf("%s::Load() ReadFile %s FAILED", owner, path); break;
  // Decryption failures are logged under their own owner name.
  case LEVEL_FILE_DECRYPT: D3DError_Log.Error_Printf("%s::Load() - D3DCipher.Decrypt FAILED", descramble_owner); break;
  }
  return false;
}
