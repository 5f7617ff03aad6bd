// The asset packs of the mesh and texture libraries: u32 little-endian length, then that many bytes of
// the original file, entry after entry. Read whole into one tracked block; every length is checked
// against what is left before it is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum Pack_Read_Status { PACK_READ_OK, PACK_OPEN_FAILED, PACK_SIZE_FAILED, PACK_MALLOC_FAILED, PACK_READ_SHORT };

// A whole file in a block of the tracked allocator, freed with the object.
class Pack_File {
public:
  Pack_File() = default;
  Pack_File(const Pack_File &) = delete;
  Pack_File &operator=(const Pack_File &) = delete;
  ~Pack_File() { Free(); }
  Pack_Read_Status Read(const char *game_path);
  void Free();
  const std::uint8_t *Data() const { return data_; }
  std::size_t Size() const { return size_; }
  std::size_t Bytes_Read() const { return bytes_read_; }

  // The next entry from `at`; false when the length field or the entry would run past the end, with
  // `needed` set to the bytes the entry claims to end at.
  bool Next(std::size_t &at, const std::uint8_t *&entry, std::uint32_t &length, std::uint64_t &needed) const;

private:
  std::uint8_t *data_ = nullptr;
  std::size_t size_ = 0, bytes_read_ = 0;
};

// Appends one entry (length and bytes) to a pack being built in memory.
void Pack_Append(std::vector<std::uint8_t> &pack, const std::string &bytes);
