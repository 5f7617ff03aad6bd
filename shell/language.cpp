#include "shell/language.h"

#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

String D3DString;

namespace {

constexpr unsigned char kEnd_Mark = '*';
// A 0xFF byte is no text; it ends the list like the end mark rather than leaving a line open.
constexpr unsigned char kBad_Byte = 0xFF;

} // namespace

int String::One_Time_Init() {
  TRACE_METHOD("String::One_Time_Init");
  return 1;
}

int String::Count_Strings(char *text, std::uint32_t size, Index_Entry *entries) {
  auto *bytes = reinterpret_cast<unsigned char *>(text);
  std::uint32_t count = 0;
  std::uint32_t pos = 0;
  while (pos < size) {
    std::uint32_t start = pos;
    while (pos < size && bytes[pos] != '\n' && bytes[pos] != 0 && bytes[pos] != kBad_Byte && bytes[pos] != kEnd_Mark)
      ++pos;
    // The end of the file closes a last line that has text but no line end.
    if (pos == size && pos == start) break;
    if (pos < size && (bytes[pos] == kEnd_Mark || bytes[pos] == kBad_Byte)) break;
    if (entries) {
      entries[count].offset = start;
      entries[count].length = pos - start;
    }
    if (pos < size) bytes[pos++] = 0;
    ++count;
  }
  return static_cast<int>(count);
}

int String::Load(unsigned language) {
  TRACE_METHOD("String::Load");
  if (language >= STRING_LANGUAGE_COUNT) {
    // A stored number from a newer or damaged settings file must not stop the game: use English.
    D3DError_Log.Error_Printf("String::Load - INVALID language - %d expect 0..%d", static_cast<int>(language),
                              STRING_LANGUAGE_COUNT - 1);
    language = 0;
    D3DSettings.record.language = 0;
  }
  char path[260];
  std::snprintf(path, sizeof path, "String\\%s.txt", kLanguage_Names[language]);
  if (!Os_File_Exists(path)) {
    D3DError_Log.Log_Printf("String::Load R3AVuzi.File_Exists %s FAILED", path);
    if (language == 0) return 0;
    D3DSettings.record.language = 0;
    std::snprintf(path, sizeof path, "String\\%s.txt", kLanguage_Names[0]);
    if (!Os_File_Exists(path)) {
      D3DError_Log.Error_Printf("String::Load R3AVuzi.File_Exists %s FAILED", path);
      return 0;
    }
  }

  Cleanup();

  std::FILE *file = Os_Open(path, "rb");
  if (!file) {
    D3DError_Log.Error_Printf("String::Load() - CreateFile OPEN_EXISTING %s FAILED", path);
    return 0;
  }
  long long size = Os_File_Size(path);
  // The index keeps 32-bit offsets; a text file anywhere near that size is not ours.
  if (size <= 0 || size >= (1ll << 30)) {
    D3DError_Log.Error_Printf("String::Load() - GetFileSize FAILED");
    std::fclose(file);
    return 0;
  }
  std::uint32_t bytes = static_cast<std::uint32_t>(size);
  char *text = static_cast<char *>(R3AVuzi.Malloc(static_cast<int>(bytes + 1)));
  if (!text) {
    D3DError_Log.Error_Printf("String::Load - Malloc FAILED");
    std::fclose(file);
    return 0;
  }
  std::memset(text, 0, bytes + 1);
  std::size_t read = std::fread(text, 1, bytes, file);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    D3DError_Log.Error_Printf("Load() ReadFile %s FAILED", path);
    R3AVuzi.Free(text, bytes + 1);
    return 0;
  }
  if (read != bytes) {
    D3DError_Log.Error_Printf("String::Load(): Invalid file read of %ld bytes, should have been %ld",
                              static_cast<long>(read), static_cast<long>(bytes));
    R3AVuzi.Free(text, bytes + 1);
    return 0;
  }
  buffer = text;
  file_size = bytes;

  int count = Count_Strings(buffer, file_size, nullptr);
  if (count < 1) {
    D3DError_Log.Error_Printf("String::Load - Count_Strings() FAILED %d", count);
    Cleanup();
    return 0;
  }
  index = static_cast<Index_Entry *>(R3AVuzi.Malloc(static_cast<int>(sizeof(Index_Entry) * count)));
  if (!index) {
    D3DError_Log.Error_Printf("String::Load - R3AVuzi.Malloc Indexes FAILED");
    Cleanup();
    return 0;
  }
  string_count = static_cast<std::uint32_t>(count);
  if (count < STRING_COUNT) {
    if (language != 0) {
      D3DError_Log.Log_Printf("String::Load - %s has %d lines, the game needs %d: using English instead", path, count,
                              STRING_COUNT);
      D3DError_Log.Notice_Printf("%s has only %d of its %d lines - English is used", kLanguage_Names[language], count,
                                 STRING_COUNT);
      Cleanup();
      D3DSettings.record.language = 0;
      return Load(0);
    }
    D3DError_Log.Log_Printf("String::Load - %s has %d lines, the game needs %d: the texts past line %d are missing",
                            path, count, STRING_COUNT, count);
    D3DError_Log.Notice_Printf("%s has only %d of its %d lines", kLanguage_Names[language], count, STRING_COUNT);
  }
  // The first pass turned every line end into a NUL, which this pass reads as a line end again,
  // so both passes cut the same lines.
  Count_Strings(buffer, file_size, index);
  for (std::uint32_t i = 0; i < string_count; ++i) {
    // Drops the CR before each LF; a file with bare LF line ends loses its last character instead.
    Index_Entry &entry = index[i];
    entry.length = entry.length > 0 ? entry.length - 1 : 0;
    buffer[entry.offset + entry.length] = 0;
  }
  return 1;
}

const char *String::Get(int id) const {
  if (!buffer || !index || id < 0 || static_cast<std::uint32_t>(id) >= string_count) return nullptr;
  return buffer + index[id].offset;
}

int String::Cleanup() {
  TRACE_METHOD("String::Cleanup");
  if (index) R3AVuzi.Free(index, static_cast<std::uint32_t>(sizeof(Index_Entry) * string_count));
  if (buffer) R3AVuzi.Free(buffer, file_size + 1);
  index = nullptr;
  buffer = nullptr;
  string_count = 0;
  file_size = 0;
  return 1;
}
