/*
 * Loads a whole asset pack into one tracked block, walks its entries and builds packs of the same
 * layout. A reader starts `at` at 0 and calls Next until it returns false; the entry pointers lead
 * into the block and die with the next Read or Free.
 */
#include "graphics/pack.h"

#include "platform/os.h"
#include "shell/sage.h"

#include <climits>
#include <cstdio>

Pack_Read_Status Pack_File::Read(const char *game_path) {
  Free();
  long long size = Os_File_Size(game_path);
  std::FILE *f = Os_Open(game_path, "rb");
  if (!f) return PACK_OPEN_FAILED;
  // The allocator takes an int, hence the upper limit; an empty file is refused too.
  if (size <= 0 || size > INT_MAX) {
    std::fclose(f);
    return PACK_SIZE_FAILED;
  }
  data_ = static_cast<std::uint8_t *>(R3AVuzi.Malloc(static_cast<int>(size)));
  if (!data_) {
    std::fclose(f);
    return PACK_MALLOC_FAILED;
  }
  size_ = static_cast<std::size_t>(size);
  bytes_read_ = std::fread(data_, 1, size_, f);
  std::fclose(f);
  return bytes_read_ == size_ ? PACK_READ_OK : PACK_READ_SHORT;
}

void Pack_File::Free() {
  if (data_) R3AVuzi.Free(data_, static_cast<std::uint32_t>(size_));
  data_ = nullptr;
  size_ = bytes_read_ = 0;
}

bool Pack_File::Next(std::size_t &at, const std::uint8_t *&entry, std::uint32_t &length, std::uint64_t &needed) const {
  needed = static_cast<std::uint64_t>(at) + 4;
  if (at > size_ || size_ - at < 4) return false;
  const std::uint8_t *p = data_ + at;
  length = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  needed += length;
  // Subtracting from what is left cannot wrap. `at` moves only on success: an entry of length 6 at
  // 0 moves it to 10.
  if (size_ - at - 4 < length) return false;
  entry = p + 4;
  at += 4 + static_cast<std::size_t>(length);
  return true;
}

void Pack_Append(std::vector<std::uint8_t> &pack, const std::string &bytes) {
  std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) pack.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  pack.insert(pack.end(), bytes.begin(), bytes.end());
}
