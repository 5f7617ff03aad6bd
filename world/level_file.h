// Reading one level file whole through the tracked allocator and descrambling it, and finding its
// sections with every length checked against the file's size. The map, the zones and the
// waypoints each read the file this way and log the failures under their own names.
#pragma once
#include <cstddef>
#include <cstdint>

enum Level_File_Status {
  LEVEL_FILE_OK,
  LEVEL_FILE_OPEN,
  LEVEL_FILE_SIZE,
  LEVEL_FILE_MALLOC,
  LEVEL_FILE_READ,
  LEVEL_FILE_DECRYPT
};

enum Level_Section_Status {
  LEVEL_SECTION_OK,
  LEVEL_SECTION_TRUNCATED, // the file ends before the section's length word
  LEVEL_SECTION_OVERRUN,   // the section's length runs past the end of the file
  LEVEL_SECTION_NOT_WHOLE  // the section's length is not a whole number of records
};

// The level sections in file order.
enum Level_Section { LEVEL_SECTION_OBJECTS = 0, LEVEL_SECTION_ZONES = 1, LEVEL_SECTION_WAYPOINTS = 2 };

// "<game folder>Levels\<level>.dat"
void Level_File_Path(int level, char (&path)[260]);

class Level_File {
public:
  Level_File() = default;
  ~Level_File() { Free(); }
  Level_File(const Level_File &) = delete;
  Level_File &operator=(const Level_File &) = delete;

  Level_File_Status Read(const char *path);
  // Read, with a failure logged under owner's Load ("Map::Load() - GetFileSize FAILED"). A failed
  // descramble is logged under descramble_owner: the waypoints have always reported it as the map's.
  bool Read_Logged(const char *path, const char *owner, const char *descramble_owner);
  void Free();
  // The byte range of a section. byte_length is set whenever the length word could be read.
  Level_Section_Status Section(Level_Section section, std::size_t record_size, std::size_t &offset,
                               std::uint32_t &byte_length) const;

  unsigned char *bytes = nullptr;
  std::size_t length = 0;

private:
  std::size_t allocated_ = 0;
};
