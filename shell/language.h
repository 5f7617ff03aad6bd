// The language texts: one file "String\<LANGUAGE>.txt" cut into lines; line k is text id k.
#pragma once
#include <cstdint>

constexpr int STRING_LANGUAGE_COUNT = 5;
// The texts the screens fetch: ids 0..338. A file with fewer lines leaves menus without words.
constexpr int STRING_COUNT = 340;

class String {
public:
  struct Index_Entry {
    std::uint32_t offset;
    std::uint32_t length;
  };

  // The whole file and one NUL past its end, so no scan can leave the buffer.
  char *buffer = nullptr;
  std::uint32_t file_size = 0;
  std::uint32_t string_count = 0;
  Index_Entry *index = nullptr;

  int One_Time_Init();
  // Loads a language 0..4 (English, German, French, Spanish, Italian); a missing language, or one with
  // fewer lines than STRING_COUNT, falls back to English and stores language 0 in the settings.
  int Load(unsigned language);
  // The text of id, NUL-terminated, without its line end; null when id is out of range or nothing is loaded.
  const char *Get(int id) const;
  int Cleanup();
  // Counts the lines of buffer[0..size) up to the end mark, turning each line end into a NUL; with
  // an index, also records where each line starts and how long it is.
  int Count_Strings(char *text, std::uint32_t size, Index_Entry *entries);
};

extern String D3DString;

// File names of the languages, by language number.
constexpr const char *kLanguage_Names[STRING_LANGUAGE_COUNT] = {"ENGLISH", "GERMAN", "FRENCH", "SPANISH", "ITALIAN"};
