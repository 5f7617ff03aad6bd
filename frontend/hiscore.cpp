#include "frontend/hiscore.h"

#include "platform/cipher.h"
#include "shell/error_log.h"
#include "shell/file_key.h"
#include "shell/settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

Hiscore D3DHiscore;

const char *const kMonth_Names[13] = {"DUMMY MONTH", "JANUARY", "FEBRUARY",  "MARCH",   "APRIL",    "MAY",     "JUNE",
                                      "JULY",        "AUGUST",  "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// The image is copied to and from the file as it lies in memory: every target we build for is
// little-endian, like the file.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr const char *kDefault_Names[HISCORE_PLACES] = {".ACE.",   ".BLAZE.", ".COMET.", ".DRIFT.", ".EMBER.",
                                                        ".FLARE.", ".GHOST.", ".HALO.",  ".ION.",   ".JOLT."};
constexpr float kDefault_Best_Time = 9999.0f;
constexpr float kDefault_Best_Time_No_Death = 180.0f;
constexpr const char *kNo_Record_Holder = "NO ONE";

// Highest score first; at equal scores the higher wave. Stable, so entries that tie on both keep
// their order and a merge lists the table's own entries before incoming ones.
void Sort_Entries(Hiscore_Entry *first, Hiscore_Entry *last) {
  std::stable_sort(first, last, [](const Hiscore_Entry &a, const Hiscore_Entry &b) {
    return a.score != b.score ? a.score > b.score : a.wave > b.wave;
  });
}

// A text field ends at its first NUL, and nothing follows it.
void Terminate(char *field, std::size_t size, std::size_t max_length) {
  std::size_t length = strnlen(field, size);
  if (length > max_length) length = max_length;
  std::memset(field + length, 0, size - length);
}

void Set_Field(char *field, std::size_t size, const char *text) {
  std::memset(field, 0, size);
  if (text) std::memcpy(field, text, strnlen(text, size - 1));
}

// Twenty candidates, the table's own ten and then ten incoming; the best ten become the table.
// An incoming entry that is refused is emptied so that it sorts below every real one.
template <typename Accept>
void Merge_Table(Hiscore_Entry *table, const Hiscore_Entry *kept, const Hiscore_Entry *incoming, Accept accept) {
  Hiscore_Entry candidates[2 * HISCORE_PLACES];
  std::memcpy(candidates, kept, sizeof(Hiscore_Entry) * HISCORE_PLACES);
  for (int i = 0; i < HISCORE_PLACES; ++i) {
    Hiscore_Entry &c = candidates[HISCORE_PLACES + i];
    c = incoming[i];
    if (!accept(incoming[i])) {
      c = Hiscore_Entry{};
      c.score = -1;
    }
  }
  Sort_Entries(candidates, candidates + 2 * HISCORE_PLACES);
  std::memcpy(table, candidates, sizeof(Hiscore_Entry) * HISCORE_PLACES);
}

// A damaged own file is an error the player should hear about; a file chosen for import that
// does not load is told on screen, so the log only notes it.
void Report(bool error, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Report(bool error, const char *format, ...) {
  char text[ERROR_LOG_TEXT_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (error)
    D3DError_Log.Error_Printf("%s", text);
  else
    D3DError_Log.Log_Printf("%s", text);
}

} // namespace

int Hiscore::One_Time_Init() {
  TRACE_METHOD("Hiscore::One_Time_Init");
  return 1;
}

int Hiscore::Cleanup() {
  TRACE_METHOD("Hiscore::Cleanup");
  return 1;
}

int Hiscore::Show_Message(const char *text, float seconds) {
  if (holding_messages_ || world_table_step != -1) {
    held_message_ = text;
    return 1;
  }
  return display_message(text, seconds);
}

int Hiscore::Show_Held_Message() {
  holding_messages_ = false;
  // A world-table refresh under way shows it when it draws its table.
  if (held_message_.empty() || world_table_step != -1) return 1;
  const std::string message = std::move(held_message_);
  held_message_.clear();
  return Show_Message(message.c_str(), 3.0f);
}

int Hiscore::Grab_Date(int *day, int *month, int *year, const char **month_name) {
  Os_Local_Time now = read_clock ? read_clock() : Os_Get_Local_Time();
  if (day) *day = now.day;
  if (month) *month = now.month;
  if (year) *year = now.year;
  if (month_name) *month_name = kMonth_Names[std::clamp(now.month, 0, 12)];
  return 1;
}

int Hiscore::Reset_Table() {
  int day = 0, month = 0, year = 0;
  if (!Grab_Date(&day, &month, &year, nullptr)) {
    D3DError_Log.Error_Printf("Hiscore::Read Name - Grab_Date FAILED");
    return 0;
  }
  for (auto &table : image.table) {
    for (int j = 0; j < HISCORE_PLACES; ++j) {
      Hiscore_Entry &e = table[j];
      e = Hiscore_Entry{};
      Set_Field(e.name, sizeof e.name, kDefault_Names[j]);
      e.score = 15 * (j + 1);
      e.wave = 0;
      e.day = static_cast<std::uint32_t>(day);
      e.month = static_cast<std::uint32_t>(month);
      e.year = static_cast<std::uint32_t>(year);
    }
  }
  std::fill(std::begin(image.best_time), std::end(image.best_time), kDefault_Best_Time);
  std::fill(std::begin(image.best_time_no_death), std::end(image.best_time_no_death), kDefault_Best_Time_No_Death);
  std::fill(std::begin(image.points_record), std::end(image.points_record), 0);
  for (auto &counter : image.counter_record) std::fill(std::begin(counter), std::end(counter), 0);
  Set_Field(image.record_holder_1, sizeof image.record_holder_1, kNo_Record_Holder);
  Set_Field(image.record_holder_2, sizeof image.record_holder_2, kNo_Record_Holder);
  image.record_value = 0;
  Set_Field(image.game_folder, sizeof image.game_folder, D3DSettings.record.game_folder);
  return 1;
}

Hiscore_Entry *Hiscore::Get_Current_Table() {
  int mode = std::clamp(table_mode, 0, HISCORE_TABLES - 1);
  return image.table[mode];
}

int Hiscore::Get_Table_Position(int score) {
  const Hiscore_Entry *table = Get_Current_Table();
  int place = 0;
  while (place < HISCORE_PLACES && table[place].score >= score)
    ++place;
  return place;
}

int Hiscore::Sort() {
  Hiscore_Entry *table = Get_Current_Table();
  if (!table) {
    D3DError_Log.Error_Printf("Hiscore::Sort - NULL hiscore");
    return 0;
  }
  Sort_Entries(table, table + HISCORE_PLACES);
  return 1;
}

std::uint32_t Hiscore::Checksum() const {
  std::uint32_t sum = 0;
  for (const auto &table : image.table) {
    for (int p = 0; p < HISCORE_PLACES; ++p) {
      const Hiscore_Entry &e = table[p];
      // Signed 32-bit arithmetic that wraps, as the stored checksums were made.
      auto weighted =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(e.score) * static_cast<std::uint32_t>(p + 1));
      sum += static_cast<std::uint32_t>(e.score) + static_cast<std::uint32_t>(weighted / 713);
      for (std::size_t i = 0; i < sizeof e.name && e.name[i]; ++i)
        sum += static_cast<std::uint32_t>(17 * static_cast<std::int32_t>(static_cast<signed char>(e.name[i])));
    }
  }
  for (std::size_t i = 0; i < sizeof image.game_folder && image.game_folder[i]; ++i)
    sum += static_cast<std::uint32_t>(7 * static_cast<std::int32_t>(static_cast<signed char>(image.game_folder[i])));
  return sum;
}

int Hiscore::Is_Unique(const Hiscore_Entry *table, const Hiscore_Entry &entry) const {
  for (int i = 0; i < HISCORE_PLACES; ++i)
    if (table[i].score == entry.score && std::strncmp(table[i].name, entry.name, HISCORE_NAME_SIZE) == 0) return 0;
  return 1;
}

int Hiscore::Check_Month() {
  int month = 0, year = 0;
  if (!Grab_Date(nullptr, &month, &year, nullptr)) {
    D3DError_Log.Error_Printf("Hiscore::Check_Month - Hiscore::Check_Month FAILED");
    return 0;
  }
  for (Hiscore_Entry &e : image.table[HISCORE_MONTH]) {
    if (e.month == static_cast<std::uint32_t>(month) && e.year == static_cast<std::uint32_t>(year)) continue;
    e.month = static_cast<std::uint32_t>(month);
    e.year = static_cast<std::uint32_t>(year);
    Set_Field(e.name, sizeof e.name, "Zorun");
    e.score = 0;
    e.wave = 0;
    e.day = 0;
  }
  return 1;
}

int Hiscore::Local_To_World() {
  int month = 0, year = 0;
  if (!Grab_Date(nullptr, &month, &year, nullptr)) {
    D3DError_Log.Error_Printf("Hiscore::Local_To_World - Grab_Date FAILED");
    return 0;
  }
  Hiscore_Entry copy[HISCORE_TABLES][HISCORE_PLACES];
  std::memcpy(copy, image.table, sizeof copy);
  for (int t = 0; t < HISCORE_TABLES; ++t) {
    Merge_Table(image.table[t], copy[t], copy[HISCORE_LOCAL], [&](const Hiscore_Entry &e) {
      if (!Is_Unique(copy[t], e)) return false;
      return t != HISCORE_MONTH ||
             (e.month == static_cast<std::uint32_t>(month) && e.year == static_cast<std::uint32_t>(year));
    });
  }
  return 1;
}

void Hiscore::Sanitise() {
  for (auto &table : image.table) {
    for (Hiscore_Entry &e : table) {
      Terminate(e.name, sizeof e.name, HISCORE_NAME_MAX);
      if (e.month > 12) e.month = 12;
      if (e.day > 31) e.day = 0;
      e.wave = std::clamp(e.wave, 0, 99);
    }
  }
  for (int i = 0; i < HISCORE_LEVEL_SLOTS; ++i) {
    float &best = image.best_time[i];
    if (!std::isfinite(best) || best < 0.0f || best > kDefault_Best_Time) best = kDefault_Best_Time;
    float &clean = image.best_time_no_death[i];
    if (!std::isfinite(clean) || clean < 0.0f || clean > kDefault_Best_Time) clean = kDefault_Best_Time_No_Death;
    image.points_record[i] = std::max(image.points_record[i], 0);
    for (auto &counter : image.counter_record) counter[i] = std::max(counter[i], 0);
  }
  Terminate(image.record_holder_1, sizeof image.record_holder_1, sizeof image.record_holder_1 - 1);
  Terminate(image.record_holder_2, sizeof image.record_holder_2, sizeof image.record_holder_2 - 1);
  Terminate(image.game_folder, sizeof image.game_folder, sizeof image.game_folder - 1);
  std::memset(image.tail, 0, sizeof image.tail);
}

Hiscore::Load_Result Hiscore::Load_File(const char *file, bool own_file) {
  if (!file) return Load_Result::Failed;
  if (!Os_File_Exists(file)) {
    if (Os_Path_Exists(file))
      D3DError_Log.Log_Printf("Hiscore::Load %s is there but cannot be read: it is kept as it is, the tables start "
                              "empty",
                              file);
    else
      D3DError_Log.Log_Printf("Hiscore::Load %s NOT FOUND", file);
    if (!Reset_Table()) {
      D3DError_Log.Error_Printf("Hiscore::Load - Reset Table FAILED");
      return Load_Result::Failed;
    }
    return Load_Result::Reset;
  }

  static unsigned char raw[HISCORE_FILE_SIZE + 1];
  long long size = Os_File_Size(file);
  std::FILE *handle = Os_Open(file, "rb");
  bool fault = false; // the file could not be read at all
  bool bad = false;   // it was read but is not a hiscore file of this folder
  if (!handle) {
    Report(own_file, "Hiscore::Load() CreateFile OPEN READ FAILED");
    fault = true;
  } else if (size != static_cast<long long>(HISCORE_FILE_SIZE)) {
    Report(own_file, "Hiscore::Load(): Invalid filesize");
    std::fclose(handle);
    bad = true;
  } else {
    // One byte more than the image, so a file that grew since its size was taken shows.
    std::size_t read = std::fread(raw, 1, sizeof raw, handle);
    bool failed = std::ferror(handle) != 0;
    std::fclose(handle);
    if (failed) {
      Report(own_file, "Hiscore::Load() ReadFile FAILED");
      fault = true;
    } else if (read != HISCORE_FILE_SIZE) {
      Report(own_file, "Hiscore::Load(): Invalid file read of %d bytes", static_cast<int>(read));
      bad = true;
    }
  }

  if (!fault && !bad) {
    unsigned char stored_tag[HISCORE_TAG_SIZE], tag[CIPHER_TAG_SIZE];
    std::memcpy(stored_tag, raw + HISCORE_TAG_OFFSET, sizeof stored_tag);
    if (Cipher_Decipher(raw, HISCORE_FILE_SIZE, kFile_Key) != 0 ||
        Cipher_Tag(raw, HISCORE_CIPHER_LENGTH, kFile_Key, tag) != 0) {
      D3DError_Log.Error_Printf("Hiscore::Load - quesselDecrypt FAILED");
      Reset_Table();
      return Load_Result::Failed;
    }
    std::memcpy(&image, raw, HISCORE_FILE_SIZE);
    std::memset(image.tail, 0, sizeof image.tail);
    if (!Cipher_Tags_Equal(stored_tag, tag) || Checksum() != image.checksum ||
        strncmp(image.game_folder, D3DSettings.record.game_folder, sizeof image.game_folder) != 0) {
      // The reset below replaces every field but the stored checksum, which stays as the file had it.
      Report(own_file, "Hiscore::Load() - Corrupt Hiscore file found, resetting table");
      bad = true;
    } else {
      Sanitise();
    }
  }

  if (fault || bad) {
    if (own_file) Keep_Aside_Bad_File(file);
    if (!Reset_Table()) {
      D3DError_Log.Error_Printf("Hiscore::Load - Reset Table FAILED");
      return Load_Result::Failed;
    }
    if (fault) return Load_Result::Failed;
  }
  if (!Check_Month()) {
    D3DError_Log.Error_Printf("Hiscore::Load - Check_Month_Table FAILED");
    return Load_Result::Failed;
  }
  return bad ? Load_Result::Reset : Load_Result::Loaded;
}

int Hiscore::Load(const char *file) { return Load_File(file, true) == Load_Result::Failed ? 0 : 1; }

int Hiscore::Export(const char *file) {
  Set_Field(image.game_folder, sizeof image.game_folder, D3DSettings.record.game_folder);
  image.checksum = Checksum();
  std::memset(image.tail, 0, sizeof image.tail);
  static unsigned char out[HISCORE_FILE_SIZE];
  std::memcpy(out, &image, sizeof out);
  if (Cipher_Tag(out, HISCORE_CIPHER_LENGTH, kFile_Key, out + HISCORE_TAG_OFFSET) != 0 ||
      Cipher_Encipher(out, HISCORE_CIPHER_LENGTH, kFile_Key) != 0) {
    D3DError_Log.Error_Printf("Hiscore::Export - quesselEncrypt FAILED");
    return 0;
  }
  if (!file || !Os_Write_File_Atomic(file, out, sizeof out)) {
    D3DError_Log.Error_Printf("Hiscore::Export() CreateFile %s FAILED", file ? file : "(null)");
    return 0;
  }
  return 1;
}

int Hiscore::Import(const char *file, int from_world_update) {
  if (!Grab_Date(nullptr, nullptr, nullptr, nullptr)) {
    D3DError_Log.Error_Printf("Hiscore::Import - Grab Date FAILED");
    return 0;
  }
  // No month file yet is a month with no scores exchanged: an empty table, nothing to take in.
  if (from_world_update && file && !Os_Path_Exists(file)) {
    D3DError_Log.Log_Printf("Hiscore::Import - %s not there yet: no world scores to take in", file);
    return Import_Result("IMPORT SUCCESSFUL");
  }
  static Hiscore_Image copy;
  copy = image;
  std::memset(&image, 0, sizeof image);
  bool loaded = Load_File(file, false) == Load_Result::Loaded && Checksum() == image.checksum;
  const char *message = "IMPORT SUCCESSFUL";
  if (!loaded) {
    image = copy;
    message = "IMPORT FAILED";
    // The exchange file is rewritten from these tables next; a damaged one, or a folder in its place, is
    // first moved aside, as a damaged settings file is, so that nothing is lost and the refresh goes on.
    if (from_world_update && file) {
      D3DError_Log.Error_Printf("Hiscore::Import - %s is not a usable world table", file);
      if (Keep_Aside_Bad_File(file)) message = "WORLD FILE DAMAGED, SET ASIDE";
    }
  } else {
    static Hiscore_Image incoming;
    incoming = image;
    const Hiscore_Entry no_entries[HISCORE_PLACES] = {};
    for (int t = 0; t < HISCORE_TABLES; ++t) {
      // A world update brings world and month scores only; the local table is this machine's.
      bool none = from_world_update && t == HISCORE_LOCAL;
      Merge_Table(image.table[t], copy.table[t], none ? no_entries : incoming.table[t],
                  [&](const Hiscore_Entry &e) { return none || Is_Unique(copy.table[t], e); });
    }
    // The fastest times and the points records are this player's own; the file's other records are taken.
    std::memcpy(image.best_time, copy.best_time, sizeof image.best_time);
    std::memcpy(image.points_record, copy.points_record, sizeof image.points_record);
    std::memcpy(image.record_holder_1, copy.record_holder_1, sizeof image.record_holder_1);
    std::memcpy(image.record_holder_2, copy.record_holder_2, sizeof image.record_holder_2);
    image.record_value = copy.record_value;
  }
  return Import_Result(message);
}

int Hiscore::Import_Result(const char *message) {
  if (!Show_Message(message, 3.0f)) {
    D3DError_Log.Error_Printf("Hiscore::Import = D3DControls.Display_Generic_Message FAILED");
    return 0;
  }
  return 1;
}

void Hiscore::Save_Now() {
  if (!D3DSettings.Save_Hiscores())
    D3DError_Log.Error_Printf("Hiscore::Save_Now - D3DSettings.Save_Hiscores FAILED: tried again at exit");
}
