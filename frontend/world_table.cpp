// The world and month tables' stepped refresh through the per-month file, and the posting of the best
// local score to the score page, which opens in the player's web browser.
#include "frontend/filter.h"
#include "frontend/hiscore.h"
#include "frontend/reset.h"
#include "shell/cipher.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The score page splits the text at commas and takes printable ASCII only: anything else in a field
// becomes '_' (a folder named with accents still posts, and a comma cannot shift the fields).
std::string Escaped_Field(const char *text, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; text && i < size && text[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += c == ',' || c < 0x20 || c > 0x7E ? '_' : static_cast<char>(c);
  }
  return out;
}

// The folder as the per-month name and the posting carry it: without its final separator.
std::string Folder_Without_Separator(const char *folder) {
  std::string f = folder ? folder : "";
  while (!f.empty() && (f.back() == '\\' || f.back() == '/'))
    f.pop_back();
  return f;
}

} // namespace

std::string Hiscore::World_File_Name(int month) const {
  const char *folder = D3DSettings.record.game_folder;
  char name[HISCORE_TEXT_SIZE + 16];
  std::snprintf(name, sizeof name, "%s_%d", Folder_Without_Separator(folder).c_str(), month);
  return std::string(folder) + name + ".dat";
}

const char *Hiscore::World_Table_Row(int step) {
  if (step < 1 || step > 5) return nullptr;
  return step <= 3 ? "Downloading world table..." : "Uploading world table...";
}

int Hiscore::Update_World_Table() {
  int month = 0;
  if (!Grab_Date(nullptr, &month, nullptr, nullptr)) {
    D3DError_Log.Error_Printf("Hiscore::Update_World_Table-Grab_Date FAILED");
    return 0;
  }
  const std::string file = World_File_Name(month);
  ++world_table_step;
  if (world_table_step >= 6) {
    world_table_step = -1;
    world_step_clock_ = 0.0f;
    if (!D3DReset.Refresh_Hiscore_Display(HISCORE_WORLD)) {
      D3DError_Log.Error_Printf("Hiscore::Update_World_Table D3DReset.Refresh_Hiscore_Display FAILED");
      return 0;
    }
    // The import's and the posting's words show over the table that just swept the screen.
    if (!Show_Held_Message()) {
      D3DError_Log.Error_Printf("Hiscore::Update_World_Table - D3DHiscore.Import FAILED");
      return 0;
    }
    return 1;
  }
  // A refresh on the first day of a month must not carry last month's entries into the new month's file.
  if (world_table_step == 1 && !Check_Month()) {
    D3DError_Log.Error_Printf("Hiscore::Update_World_Table - Check_Month FAILED");
    return 0;
  }
  if (world_table_step == 1 && !Local_To_World()) {
    D3DError_Log.Error_Printf("Hiscore::Update_World_Table - Local To World FAILED");
    return 0;
  }
  // A missing or damaged month file leaves the tables as they are; only a message that cannot show fails.
  if (world_table_step == 3 && !Import(file.c_str(), 1)) {
    D3DError_Log.Error_Printf("Hiscore::Update_World_Table - D3DHiscore.Import FAILED");
    return 0;
  }
  // A month file that cannot be written (a read-only folder, a name taken by what could not be moved
  // aside) keeps this machine's scores out of the exchange, nothing more.
  if (world_table_step == 4 && !Export(file.c_str())) {
    D3DError_Log.Error_Printf("Hiscore::Update_World_Table - Export FAILED");
    if (!Show_Message("UPLOAD FAILED", 3.0f)) return 0;
  }
  D3DError_Log.Defer_Printf("%s", World_Table_Row(world_table_step));
  return 1;
}

std::string Hiscore::Posting_Argument(long score, int wave, const char *name, std::size_t name_size, const char *folder,
                                      int version) {
  char head[64];
  std::snprintf(head, sizeof head, "%ld,%d,", score, wave);
  char tail[32];
  std::snprintf(tail, sizeof tail, ",%d,%d", 1, version);
  const std::string f = Folder_Without_Separator(folder);
  return head + Escaped_Field(name, name_size) + "," + Escaped_Field(f.c_str(), f.size()) + tail;
}

std::size_t Hiscore::Posting_Length(const std::string &argument) {
  char prefix[24];
  return static_cast<std::size_t>(
             std::snprintf(prefix, sizeof prefix, "%ld,", static_cast<long>(D3DCipher.Checksum(argument.c_str())))) +
         argument.size();
}

int Hiscore::Add_To_World_Table(int score, char *name, std::size_t name_size, int wave) {
  if (!D3DFilter.Clean(name, name_size)) {
    D3DError_Log.Error_Printf("Hiscore::Add_To_World_Table - Clean FAILED");
    return 0;
  }
  char version[HISCORE_TEXT_SIZE];
  if (!R3AVuzi.Get_File_Version("Zorun.exe", 7, "040904B0", version, sizeof version)) {
    D3DError_Log.Error_Printf("Hiscore::Add_To_World_Table R3AVuzi.Get_File_Version FAILED");
    return 0;
  }
  const std::string argument =
      Posting_Argument(score, wave, name, name_size, D3DSettings.record.game_folder, std::atoi(version));
  // The page takes a bounded text: a game folder with a very long name cannot be posted. That is the
  // player's data, not a fault of the program, so it is said on screen and the game goes on.
  if (Posting_Length(argument) > HISCORE_POSTING_MAX) {
    D3DError_Log.Log_Printf("Hiscore::Add_To_World_Table - posting of %zu bytes too long for the score page",
                            Posting_Length(argument));
    return Show_Message("POSTING FAILED", 3.0f);
  }
  std::string url;
  if (!D3DCipher.Arg_To_URL(argument.c_str(), url)) {
    D3DError_Log.Error_Printf("Hiscore::Add_To_World_Table- D3DCipher.Arg_To_URL FAILED");
    return Show_Message("POSTING FAILED", 3.0f);
  }
  D3DError_Log.Log_Printf("Hiscore::Add_To_World_Table - posting %s", url.c_str());
  if (!(open_url ? open_url(url.c_str()) : Os_Open_Url(url.c_str()))) {
    // No browser to open it (no desktop, no opener installed): the score stays in the table.
    D3DError_Log.Log_Printf("Hiscore::Add_To_World_Table - no browser opened the score page");
    return Show_Message("POSTING FAILED", 3.0f);
  }
  return 1;
}

int Hiscore::Post_Top_Score() {
  Hiscore_Entry *local = image.table[HISCORE_LOCAL];
  Hiscore_Entry &top =
      *std::max_element(local, local + HISCORE_PLACES, [](const Hiscore_Entry &a, const Hiscore_Entry &b) {
        return a.score != b.score ? a.score < b.score : a.wave < b.wave;
      });
  if (!Add_To_World_Table(top.score, top.name, sizeof top.name, top.wave)) {
    D3DError_Log.Error_Printf("Hiscore::Post_Top_Score - D3DHiscore.Add_To_World_Table");
    return 0;
  }
  return 1;
}
