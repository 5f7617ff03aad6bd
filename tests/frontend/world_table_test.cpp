// The world and month tables' refresh through the per-month file (two machines exchanging it, a new
// month, a damaged file) and the posting of the best score to the score page's address. What the player
// is told is read where the player reads it: among the texts on screen.
#include "front_end_support.h"
#include "frontend/controls.h"
#include "frontend/hiscore.h"

#include "platform/os.h"
#include "player/player.h"
#include "shell/cipher.h"
#include "shell/settings.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

Os_Local_Time g_today{2026, 3, 14, 6, 12, 0, 0, 0};
Os_Local_Time Today() { return g_today; }

std::vector<std::string> g_urls;
bool Record_Url(const char *url) {
  g_urls.push_back(url);
  return true;
}

class World_Table : public Front_End_Test {
protected:
  void SetUp() override {
    Front_End_Test::SetUp();
    g_today = {2026, 3, 14, 6, 12, 0, 0, 0};
    D3DHiscore.read_clock = &Today;
    D3DHiscore.display_message = &Controls_Generic_Message;
    D3DHiscore.open_url = &Record_Url;
    D3DHiscore.world_table_step = -1;
    D3DHiscore.table_mode = 0;
    D3DHiscore.Reset();
    D3DControls.generic_message_id = -1;
    g_urls.clear();
    std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "%s", "Classic\\");
    std::filesystem::create_directory("Classic");
    ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
  }
  // The message line standing on screen, empty for none.
  static void Clear_Screen() {
    D3DText.Dequeue_All_Texts();
    D3DControls.generic_message_id = -1;
  }
  // The message line on screen, empty for none: one whose time is up has shrunk away.
  static std::string Message() {
    for (const Text_Slot *t = D3DText.head; t; t = t->next)
      if (t->text_id == D3DControls.generic_message_id && (t->hold_time > 0.0f || t->scale.y > 0.0f)) return t->text;
    return "";
  }
  static Hiscore_Entry *Table(int t) { return D3DHiscore.image.table[t]; }
  // This machine's own scores: the local table, dated as given.
  static void Set_Local(const std::vector<std::pair<const char *, int>> &rows, int month = 3) {
    for (int p = 0; p < HISCORE_PLACES; ++p) {
      Hiscore_Entry &e = Table(HISCORE_LOCAL)[p];
      if (p < static_cast<int>(rows.size())) {
        e = Hiscore_Entry{};
        std::snprintf(e.name, sizeof e.name, "%s", rows[p].first);
        e.score = rows[p].second;
        e.day = 2;
        e.month = static_cast<std::uint32_t>(month);
        e.year = 2026;
      }
    }
    ASSERT_EQ(D3DHiscore.Sort(), 1);
  }
  // The whole refresh as the frames run it: steps 1 to 6.
  static void Refresh() {
    D3DHiscore.world_table_step = 0;
    for (int i = 0; i < 6; ++i)
      ASSERT_EQ(D3DHiscore.Update_World_Table(), 1) << "step " << i + 1;
    ASSERT_EQ(D3DHiscore.world_table_step, -1);
  }
  static int Place_Of(int t, const char *name, int score) {
    for (int p = 0; p < HISCORE_PLACES; ++p)
      if (std::strcmp(Table(t)[p].name, name) == 0 && Table(t)[p].score == score) return p;
    return -1;
  }
};

TEST_F(World_Table, TwoMachinesMeetThroughTheMonthFile) {
  EXPECT_EQ(D3DHiscore.World_File_Name(3), "Classic\\Classic_3.dat");
  // The first machine's refresh writes its scores to the month file and shows the world table.
  Set_Local({{"ANNA", 5000}, {"BEN", 4000}});
  Refresh();
  EXPECT_EQ(D3DHiscore.table_mode, HISCORE_WORLD);
  ASSERT_TRUE(Scratch_Folder::Exists("Classic/Classic_3.dat"));
  EXPECT_EQ(Message(), "IMPORT SUCCESSFUL") << "no month file yet: nothing exchanged, nothing failed";
  EXPECT_NE(Text_With("LINE 244"), nullptr) << "under the world table's own heading";

  // The second machine: its own scores, the first machine's through the file.
  ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
  Set_Local({{"CARL", 4500}});
  Clear_Screen();
  Refresh();
  EXPECT_EQ(Message(), "IMPORT SUCCESSFUL");
  for (int t : {HISCORE_WORLD, HISCORE_MONTH}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Place_Of(t, "ANNA", 5000), 0);
    EXPECT_EQ(Place_Of(t, "CARL", 4500), 1);
    EXPECT_EQ(Place_Of(t, "BEN", 4000), 2);
  }
  EXPECT_EQ(Place_Of(HISCORE_LOCAL, "ANNA", 5000), -1) << "another machine's scores stay out of the local table";

  // Run again, nothing is counted twice.
  Refresh();
  int annas = 0;
  for (int p = 0; p < HISCORE_PLACES; ++p)
    annas += std::strcmp(Table(HISCORE_WORLD)[p].name, "ANNA") == 0;
  EXPECT_EQ(annas, 1);
}

TEST_F(World_Table, ANewMonthStartsAnEmptyMonthTableAndItsOwnFile) {
  Set_Local({{"MARCH", 3000}});
  Refresh();
  EXPECT_EQ(Place_Of(HISCORE_MONTH, "MARCH", 3000), 0);

  g_today = {2026, 4, 1, 3, 8, 0, 0, 0};
  Set_Local({{"APRIL", 2000}}, 4);
  Refresh();
  EXPECT_TRUE(Scratch_Folder::Exists("Classic/Classic_4.dat"));
  EXPECT_EQ(Place_Of(HISCORE_WORLD, "MARCH", 3000), 0) << "the world table keeps every month";
  EXPECT_EQ(Place_Of(HISCORE_WORLD, "APRIL", 2000), 1);
  EXPECT_EQ(Place_Of(HISCORE_MONTH, "MARCH", 3000), -1) << "last month's score left the month table";
  EXPECT_EQ(Place_Of(HISCORE_MONTH, "APRIL", 2000), 0);
  EXPECT_STREQ(Table(HISCORE_MONTH)[1].name, "Zorun");
  EXPECT_EQ(Table(HISCORE_MONTH)[1].score, 0);

  // A new year's March is another month again.
  g_today = {2027, 3, 2, 2, 8, 0, 0, 0};
  ASSERT_EQ(D3DHiscore.Check_Month(), 1);
  EXPECT_EQ(Place_Of(HISCORE_MONTH, "APRIL", 2000), -1);
}

TEST_F(World_Table, AnUnusableMonthFileIsSetAsideAndTheRefreshGoesOn) {
  // A good file of this folder with one byte changed, whatever size, and a folder in the file's place.
  Set_Local({{"DORA", 7000}});
  ASSERT_EQ(D3DHiscore.Export("Classic\\Classic_3.dat"), 1);
  std::string changed = Scratch_Folder::Read("Classic/Classic_3.dat");
  changed[100] ^= 1;
  const struct {
    const char *what;
    std::string bytes; // empty: a folder
  } cases[] = {
      {"noise of the right size", std::string(HISCORE_FILE_SIZE, '\x5a')},
      {"one byte changed", changed},
      {"too short", std::string(100, 'x')},
      {"empty", std::string(1, '\0').substr(1)},
      {"a folder", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    std::filesystem::remove_all("Classic/Classic_3.dat", ignored);
    std::filesystem::remove_all("Classic/Classic_3.dat.bad", ignored);
    if (c.bytes.empty() && std::string(c.what) == "a folder")
      Scratch_Folder::Write("Classic/Classic_3.dat/inside.txt", "kept");
    else
      Scratch_Folder::Write("Classic/Classic_3.dat", c.bytes);
    Clear_Screen();
    Refresh();
    EXPECT_EQ(Message(), "WORLD FILE DAMAGED, SET ASIDE");
    EXPECT_EQ(Place_Of(HISCORE_WORLD, "DORA", 7000), 0);
    EXPECT_EQ(Place_Of(HISCORE_LOCAL, "DORA", 7000), 0);
    EXPECT_TRUE(Scratch_Folder::Exists("Classic/Classic_3.dat.bad")) << "kept for the player to look at";
    if (std::string(c.what) == "a folder")
      EXPECT_EQ(Scratch_Folder::Read("Classic/Classic_3.dat.bad/inside.txt"), "kept");
    else
      EXPECT_EQ(Scratch_Folder::Read("Classic/Classic_3.dat.bad"), c.bytes);
    // The refresh wrote a good file in its place: a later refresh reads it.
    Clear_Screen();
    Refresh();
    EXPECT_EQ(Message(), "IMPORT SUCCESSFUL");
    EXPECT_EQ(Place_Of(HISCORE_WORLD, "DORA", 7000), 0);
  }
}

TEST_F(World_Table, AMonthFileThatCannotBeWrittenIsSaidAndTheGameGoesOn) {
  // A folder in the file's place that cannot be moved aside, a file of that name already standing there.
  Scratch_Folder::Write("Classic/Classic_3.dat/inside.txt", "kept");
  Scratch_Folder::Write("Classic/Classic_3.dat.bad/inside.txt", "older");
  Set_Local({{"ERIN", 6000}});
  Refresh();
  EXPECT_EQ(Message(), "UPLOAD FAILED");
  EXPECT_EQ(Place_Of(HISCORE_WORLD, "ERIN", 6000), 0) << "the world table still shows this machine's scores";
  EXPECT_EQ(Scratch_Folder::Read("Classic/Classic_3.dat/inside.txt"), "kept");
}

TEST_F(World_Table, ImportLeavesItsMessageOnScreenForItsSecondsAndTheRefreshLinesCanBeRead) {
  Set_Local({{"FINN", 5000}});
  ASSERT_EQ(D3DHiscore.Export("Classic\\Classic_3.dat"), 1);
  D3DHiscore.world_table_step = 0;
  // The frames as the game runs them: the hiscore module, the texts, and the screen's rows drawn and
  // emptied after each frame.
  float refresh_time = 0.0f;
  int frames_without_row = 0;
  std::vector<std::string> rows;
  while (D3DHiscore.world_table_step != -1 && refresh_time < 10.0f) {
    D3DError_Log.deferred_count = 0;
    ASSERT_EQ(D3DHiscore.Frame_Move(nullptr, 1.0f / 60.0f), 1);
    ASSERT_EQ(D3DText.Frame_Move(nullptr, 1.0f / 60.0f), 1);
    refresh_time += 1.0f / 60.0f;
    if (D3DHiscore.world_table_step == -1) break;
    if (D3DError_Log.deferred_count == 0)
      ++frames_without_row;
    else if (rows.empty() || rows.back() != D3DError_Log.deferred[0])
      rows.push_back(D3DError_Log.deferred[0]);
  }
  ASSERT_EQ(D3DHiscore.world_table_step, -1);
  EXPECT_GT(refresh_time, 2.0f) << "each line stays long enough to be read";
  EXPECT_EQ(frames_without_row, 0);
  EXPECT_EQ(rows, (std::vector<std::string>{"Downloading world table...", "Uploading world table..."}));

  ASSERT_NE(Text_With("LINE 244"), nullptr) << "the world table is drawn";
  const auto run = [](float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
      ASSERT_EQ(D3DHiscore.Frame_Move(nullptr, 1.0f / 60.0f), 1);
      ASSERT_EQ(D3DText.Frame_Move(nullptr, 1.0f / 60.0f), 1);
    }
  };
  run(2.5f);
  EXPECT_EQ(Message(), "IMPORT SUCCESSFUL") << "still on screen after 2.5 of its 3 seconds";
  run(3.0f);
  EXPECT_EQ(Message(), "") << "gone once its time is up";
  EXPECT_NE(Text_With("LINE 244"), nullptr) << "the table stays";
}

std::string Version() { return std::to_string(std::atoi(Os_File_Version())); }

TEST_F(World_Table, PostingOpensTheScorePageWithTheCleanedBestEntry) {
  Set_Local({{" MAXINE ", 123456}});
  Table(HISCORE_LOCAL)[0].wave = 7;
  ASSERT_EQ(D3DHiscore.Post_Top_Score(), 1);
  std::string expected;
  ASSERT_EQ(D3DCipher.Arg_To_URL(("123456,7,MAXINE,Classic,1," + Version()).c_str(), expected), 1);
  ASSERT_EQ(g_urls.size(), 1u);
  EXPECT_EQ(g_urls[0], expected);
  EXPECT_EQ(g_urls[0].rfind(CIPHER_SCORE_PAGE, 0), 0u);
  EXPECT_STREQ(Table(HISCORE_LOCAL)[0].name, "MAXINE") << "the table keeps the cleaned name";

  // Posting twice posts the same entry twice.
  ASSERT_EQ(D3DHiscore.Post_Top_Score(), 1);
  ASSERT_EQ(g_urls.size(), 2u);
  EXPECT_EQ(g_urls[1], expected);
}

TEST_F(World_Table, ThePostedTextKeepsItsSixFieldsWhateverTheNameAndFolderHold) {
  // Every character a name can be typed with, and a folder with a comma and a non-ASCII byte.
  const char name[] = "1234567890-=!@#$%^&*()_+[]{};':\",./<>?`~\\| ";
  const std::string text = Hiscore::Posting_Argument(99, 3, name, sizeof name, "My,Zone\xC3\xA9\\", 12);
  int commas = 0;
  for (char c : text) {
    commas += c == ',';
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << static_cast<int>(static_cast<unsigned char>(c));
  }
  EXPECT_EQ(commas, 5) << text;
  EXPECT_EQ(text.rfind("99,3,1234567890-=!@#$%^&*()_+[]{};':\"_./<>?`~\\| ,My_Zone__,1,12", 0), 0u) << text;

  // A name field without its end stops at the field's size.
  char full[HISCORE_NAME_SIZE];
  std::memset(full, 'K', sizeof full);
  EXPECT_EQ(Hiscore::Posting_Argument(1, 1, full, sizeof full, "F\\", 1), "1,1," + std::string(24, 'K') + ",F,1,1");
}

TEST_F(World_Table, AFolderTooLongForThePageIsSaidOnScreenAndTheGameGoesOn) {
  Set_Local({{"EVE", 900}});
  const int version = std::atoi(Os_File_Version());
  const auto length_with = [version](std::size_t n) {
    return Hiscore::Posting_Length(Hiscore::Posting_Argument(900, 0, "EVE", 4, std::string(n, 'Z').c_str(), version));
  };
  std::size_t longest = 0;
  while (length_with(longest + 1) <= HISCORE_POSTING_MAX)
    ++longest;
  EXPECT_GT(longest, 200u);
  for (const auto &[length, posts] : {std::pair{longest, true}, {longest + 1, false}, {std::size_t{600}, false}}) {
    SCOPED_TRACE(length);
    std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "%s\\",
                  std::string(length, 'Z').c_str());
    g_urls.clear();
    Clear_Screen();
    EXPECT_EQ(D3DHiscore.Post_Top_Score(), 1) << "never a reason to end the program";
    EXPECT_EQ(g_urls.size(), posts ? 1u : 0u);
    EXPECT_EQ(Message(), posts ? "" : "POSTING FAILED");
  }
}

TEST_F(World_Table, ANameTheFilterEmptiesIsPostedAsLove) {
  Set_Local({{"   ", 800}});
  ASSERT_EQ(D3DHiscore.Post_Top_Score(), 1);
  std::string expected;
  ASSERT_EQ(D3DCipher.Arg_To_URL(("800,0,LOVE,Classic,1," + Version()).c_str(), expected), 1);
  ASSERT_EQ(g_urls.size(), 1u);
  EXPECT_EQ(g_urls[0], expected);
}

} // namespace
