// Where the game keeps the player's files: beside the program when its folder can be written, else in the
// user's data folder, read back from there before the program folder; with neither, nothing is saved.
#include "app/modules.h"
#include "frontend/hiscore.h"
#include "platform/os.h"
#include "shell/settings.h"
#include "support/fixed_day.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every file under a folder, as paths relative to it.
std::vector<std::string> Files_Under(const fs::path &root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) out.push_back(fs::relative(it->path(), root).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Save_Folder_Choice, TheProgramFolderWhenWritableElseTheUsersDataFolderElseNowhere) {
  Scratch_Folder scratch;
  const std::string here = fs::current_path().string();
  Scratch_Folder::Write("a_file", "");
  struct Case {
    const char *what;
    bool program_writable;
    std::string xdg, home; // "-" for unset
    Os_Save_Place place;
    std::string path;
  };
  const Case cases[] = {
      {"a writable program folder keeps today's place", true, here + "/xdg", here + "/home", OS_SAVE_PROGRAM_FOLDER,
       ""},
      {"read-only, XDG_DATA_HOME set (its parents made too)", false, here + "/deep/xdg", here + "/home",
       OS_SAVE_USER_FOLDER, here + "/deep/xdg/zorun"},
      {"read-only, no XDG_DATA_HOME", false, "-", here + "/home", OS_SAVE_USER_FOLDER,
       here + "/home/.local/share/zorun"},
      {"read-only, a relative XDG_DATA_HOME is ignored", false, "rel/xdg", here + "/home2", OS_SAVE_USER_FOLDER,
       here + "/home2/.local/share/zorun"},
      {"read-only, a home that cannot hold folders", false, "-", here + "/a_file/home", OS_SAVE_NOWHERE,
       here + "/a_file/home/.local/share/zorun"},
      {"read-only, no XDG_DATA_HOME nor HOME", false, "-", "-", OS_SAVE_NOWHERE, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Os_Save_Folder f = Os_Choose_Save_Folder(c.program_writable, c.xdg == "-" ? nullptr : c.xdg.c_str(),
                                             c.home == "-" ? nullptr : c.home.c_str());
    EXPECT_EQ(f.place, c.place);
    EXPECT_EQ(f.path, c.path);
    EXPECT_EQ(f.error.empty(), c.place != OS_SAVE_NOWHERE) << f.error;
    if (c.place == OS_SAVE_USER_FOLDER) {
      EXPECT_TRUE(Os_Folder_Writable(f.path.c_str()));
    }
  }
  EXPECT_FALSE(fs::exists("xdg")) << "a writable program folder makes no user folder";
  EXPECT_FALSE(fs::exists("rel")) << "a relative XDG_DATA_HOME names no folder";
  EXPECT_TRUE(Os_Folder_Writable(here.c_str()));
  EXPECT_FALSE(Os_Folder_Writable((here + "/missing").c_str()));
  EXPECT_FALSE(Os_Folder_Writable((here + "/a_file").c_str()));
  if (::geteuid() != 0) { // the superuser may write into any folder
    fs::create_directory("locked");
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(Os_Folder_Writable("locked"));
    fs::permissions("locked", fs::perms::owner_all);
  }
}

// The program folder is the working folder (read-only in play; here only never written), the user's
// folder another; the game's own writers are driven.
class Save_Folder_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Reset_All();
    D3DHiscore.read_clock = &Fixed_Day;
    Scratch_Folder::Write(std::string("Classic/") + SETTINGS_GAME_FOLDER_MARKER, "");
    Scratch_Folder::Write("Data/level.txt", "shipped");
    std::string pattern = (fs::temp_directory_path() / "zorun_user_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    user_ = pattern;
    Use(OS_SAVE_USER_FOLDER);
    shipped_ = Files_Under(".");
  }
  void TearDown() override {
    Os_Use_Save_Folder(Os_Save_Folder{});
    std::error_code ignored;
    fs::remove_all(user_, ignored);
  }
  void Use(Os_Save_Place place) {
    Os_Save_Folder f;
    f.place = place;
    f.path = user_.string();
    Os_Use_Save_Folder(f);
  }
  static std::string Read(const char *game_path) {
    std::string bytes;
    return Os_Read_File(game_path, bytes) ? bytes : "(unreadable)";
  }

  Scratch_Folder scratch_;
  fs::path user_;
  std::vector<std::string> shipped_;
};

TEST_F(Save_Folder_Test, SettingsHiscoresAndLogAreWrittenToTheUserFolderAndReadBackFromIt) {
  ASSERT_EQ(D3DSettings.Default(1), 1);
  std::snprintf(D3DSettings.file_name, sizeof D3DSettings.file_name, "%s", SETTINGS_FILE_NAME);
  ASSERT_EQ(D3DSettings.Load(), 1);
  D3DSettings.record.language = 2;
  D3DSettings.record.key_binding[4] = 30;
  std::snprintf(D3DHiscore.image.table[HISCORE_LOCAL][0].name, HISCORE_NAME_SIZE, "%s", "KEPT");
  D3DHiscore.image.table[HISCORE_LOCAL][0].score = 424242;
  ASSERT_EQ(D3DSettings.Save(), 1);
  D3DError_Log.Log_Printf("a line of this run");

  // The hiscores go in the game folder's name inside the user folder, made on the way.
  EXPECT_TRUE(fs::is_regular_file(user_ / SETTINGS_FILE_NAME));
  EXPECT_TRUE(fs::is_regular_file(user_ / "Classic" / HISCORE_FILE_NAME));
  EXPECT_TRUE(fs::is_regular_file(user_ / "test_log.txt"));
  EXPECT_EQ(Files_Under("."), shipped_) << "nothing is written to the program folder";

  std::memset(&D3DSettings.record, 0, sizeof D3DSettings.record);
  ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
  ASSERT_EQ(D3DSettings.Load(), 1);
  EXPECT_EQ(D3DSettings.record.language, 2);
  EXPECT_EQ(D3DSettings.record.key_binding[4], 30);
  EXPECT_STREQ(D3DHiscore.image.table[HISCORE_LOCAL][0].name, "KEPT");
  EXPECT_EQ(D3DHiscore.image.table[HISCORE_LOCAL][0].score, 424242);
  EXPECT_FALSE(Scratch_Folder::Error_Seen());
}

TEST_F(Save_Folder_Test, TheUserFoldersCopyComesFirstAndTheGameDataIsReadFromTheProgramFolder) {
  EXPECT_EQ(Read("data\\LEVEL.TXT"), "shipped") << "game data, its name spelt in another case";
  ASSERT_TRUE(Os_Write_File_Atomic("Data\\level.txt", "mine", 4));
  EXPECT_EQ(Scratch_Folder::Read("Data/level.txt"), "shipped");
  EXPECT_EQ(Read("Data\\level.txt"), "mine");
  EXPECT_EQ(Os_File_Size("Data\\level.txt"), 4);
  // Written again under another spelling: the one file in the user folder is replaced, not joined.
  ASSERT_TRUE(Os_Write_File_Atomic("DATA\\Level.txt", "again", 5));
  EXPECT_EQ(Read("Data\\level.txt"), "again");
  ASSERT_TRUE(Os_Write_File_Atomic("Data\\extra.txt", "x", 1));
  EXPECT_EQ(Os_Count_Files("Data\\*.txt"), 2) << "a file in both folders counts once";

  // The crash-safe save's leftovers are looked for where it writes.
  Scratch_Folder::Write((user_ / "Data/extra.txt.tmp").string(), "half");
  EXPECT_TRUE(Os_Remove_Stale_Temp("Data\\extra.txt"));
  EXPECT_FALSE(fs::exists(user_ / "Data/extra.txt.tmp"));

  // Deleting takes the user's copy away and leaves the shipped file.
  EXPECT_TRUE(Os_Delete_File("Data\\level.txt"));
  EXPECT_EQ(Read("Data\\level.txt"), "shipped");
  EXPECT_FALSE(Os_Delete_File("Data\\level.txt")) << "the program folder's file is not the game's to delete";

  std::FILE *f = Os_Open("Packs\\pack.dat", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(user_ / "Packs/pack.dat"));
  EXPECT_TRUE(Os_File_Exists("Packs\\pack.dat"));
  EXPECT_EQ(Files_Under("."), shipped_);
}

TEST_F(Save_Folder_Test, WithNowhereToSaveWritesAreRefusedAndTheGameFilesStillRead) {
  Use(OS_SAVE_NOWHERE);
  EXPECT_EQ(Read("Data\\level.txt"), "shipped");
  EXPECT_FALSE(Os_Write_File_Atomic("Settings.DAT", "x", 1));
  EXPECT_EQ(Os_Open("error_log.txt", "ab"), nullptr);
  EXPECT_FALSE(Os_Make_Folder("Packs\\"));
  EXPECT_FALSE(Os_Delete_File("Data\\level.txt"));
  ASSERT_EQ(D3DSettings.Default(1), 1);
  std::snprintf(D3DSettings.file_name, sizeof D3DSettings.file_name, "%s", SETTINGS_FILE_NAME);
  EXPECT_EQ(D3DSettings.Save(), 0) << "a save that could not be made says so";
  EXPECT_EQ(Files_Under("."), shipped_);
  EXPECT_TRUE(Files_Under(user_).empty());
  // A path the player chose (an exported table) is theirs, not the game's: it is written as chosen.
  const fs::path chosen = user_ / "export.dat";
  EXPECT_TRUE(Os_Write_File_Atomic(chosen.c_str(), "x", 1));
}

} // namespace
