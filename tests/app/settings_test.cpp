/*
 * Checks how the settings record goes to disk and comes back, together with the hiscore file that
 * is saved and loaded alongside it. The fixture puts the global settings, hiscore and log objects
 * into a known state, and the tests then work on real files. A typical test changes the record,
 * saves it, disturbs the file or the folder, loads again and compares. The objects are global, so
 * whatever one step or loop round leaves in them is still there for the next; that is why the
 * loops clear leftovers before they load.
 */
#include "shell/settings.h"

#include "app/modules.h"
#include "frontend/hiscore.h"
#include "platform/cipher.h"
#include "shell/file_key.h"
#include "support/fixed_day.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <string>

namespace {

// Two records alike apart from the file version, which Load fills from the program.
bool Same_Settings(Settings_Record a, Settings_Record b) {
  // Both parameters are copies, so blanking the version leaves the caller's record alone. The
  // comparison is bytewise and therefore covers the unused tail of each text field as well, not
  // only the text before its end.
  std::memset(a.file_version, 0, sizeof a.file_version);
  std::memset(b.file_version, 0, sizeof b.file_version);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Holds the scratch folder and a snapshot of the defaults. The settings under test live in the
// global D3DSettings, so each test starts by resetting the globals instead of building its own
// object.
class Settings_File : public ::testing::Test {
protected:
  void SetUp() override {
    // The reset has to come first, because the lines below place this fixture's own clock, file
    // name and record in the globals.
    Reset_All();
    D3DHiscore.read_clock = &Fixed_Day;
    std::snprintf(D3DSettings.file_name, sizeof D3DSettings.file_name, "%s", SETTINGS_FILE_NAME);
    ASSERT_EQ(D3DSettings.Default(1), 1);
    // The empty marker makes Classic count as a game folder, and writing it also brings the folder
    // into being. Without the folder, Save writes the settings but no hiscores.
    Scratch_Folder::Write(std::string("Classic/") + SETTINGS_GAME_FOLDER_MARKER, "");
    // Taken last, once Default has filled the record and before a test can change it.
    defaults_ = D3DSettings.record;
  }

  // A hiscore file in the folder whose top entry shows whether it was the one loaded.
  static void Write_Hiscores(const char *folder, const char *top_name) {
    // The folder needs its trailing separator, because the hiscore file name is appended to it
    // directly below. This also changes the folder in the live record, so callers that care about
    // it must set or load it afterwards.
    std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "%s", folder);
    ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
    std::snprintf(D3DHiscore.image.table[HISCORE_LOCAL][0].name, HISCORE_NAME_SIZE, "%s", top_name);
    D3DHiscore.image.table[HISCORE_LOCAL][0].score = 77777;
    ASSERT_EQ(D3DHiscore.Export((std::string(folder) + HISCORE_FILE_NAME).c_str()), 1);
    // Clears the name from memory again after the export, so that a later match in Top_Name can
    // only come from a load of the file.
    ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
  }
  static std::string Top_Name() { return D3DHiscore.image.table[HISCORE_LOCAL][0].name; }

  static std::string Saved_File() {
    // A fatal assertion cannot be used in a function that returns a value, hence the EXPECT here.
    EXPECT_EQ(D3DSettings.Save(), 1);
    return Scratch_Folder::Read(SETTINGS_FILE_NAME);
  }

  // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans the
  // whole of each test.
  Scratch_Folder folder_;
  Settings_Record defaults_{};
};

// Covers two starts in a row: one with no file at all, then one that reads back what the first run
// saved.
TEST_F(Settings_File, FirstStartTakesDefaultsWithoutAnErrorAndTheNextStartGetsTheSavedValues) {
  // A missing file still gives 1. Only the log line checked below tells it apart from a normal
  // load, and that line does not count as an error.
  ASSERT_EQ(D3DSettings.Load(), 1);
  EXPECT_TRUE(Same_Settings(D3DSettings.record, defaults_));
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << Scratch_Folder::Log();
  EXPECT_NE(Scratch_Folder::Log().find("Settings::Load R3AVuzi.File_Exists Settings.DAT FAILED"), std::string::npos);
  EXPECT_NE(Scratch_Folder::Log().find("Hiscore::Load Classic\\highscore.dat NOT FOUND"), std::string::npos);
  EXPECT_EQ(D3DSettings.record.world_hiscores_on_exit, 0) << "no browser opens at exit unless the player asks";

  // A reference to the global record, so the assignments below change exactly what Save writes.
  Settings_Record &r = D3DSettings.record;
  r.world_hiscores_on_exit = 1;
  r.language = 2;
  r.key_binding[4] = 30;
  r.render_distance = 321.5f;
  r.game_mode = 1;
  r.games_started = 12;
  std::snprintf(r.music_folder, sizeof r.music_folder, "/home/player/My Music/");
  r.reserved_368 = 99;
  ASSERT_EQ(D3DSettings.Save(), 1);
  // Copied after Save rather than before, because Save itself changes the record: reserved_368
  // goes in as 99 and comes out as 0.
  Settings_Record saved = r;
  EXPECT_EQ(saved.reserved_368, 0u);

  std::string file = Scratch_Folder::Read(SETTINGS_FILE_NAME);
  ASSERT_EQ(file.size(), SETTINGS_FILE_SIZE);
  EXPECT_EQ(file.find("My Music"), std::string::npos) << "the file is not enciphered";
  EXPECT_TRUE(Scratch_Folder::Exists("Classic/highscore.dat"));

  // Fills the record with a pattern that matches neither the defaults nor the saved values, so the
  // comparison below passes only if Load really wrote the fields.
  std::memset(&r, 0xA5, sizeof r);
  ASSERT_EQ(D3DSettings.Load(), 1);
  EXPECT_TRUE(Same_Settings(r, saved));
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << Scratch_Folder::Log();
}

// Every damaged file gives the defaults, a logged error, the folder's real hiscores and the bad
// file kept aside; never a crash or a read past the record.
TEST_F(Settings_File, DamagedFilesGiveDefaultsAndAreKeptAside) {
  const std::string valid = Saved_File();
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  std::string noise(SETTINGS_FILE_SIZE, 0);
  for (char &c : noise) c = static_cast<char>(random());
  std::string flipped_field = valid, flipped_tag = valid;
  // XOR with a single set bit changes the byte whatever its enciphered value is; storing a fixed
  // value might happen to leave it as it was.
  flipped_field[1240] ^= 0x01;
  flipped_tag[SETTINGS_TAG_OFFSET + 3] ^= 0x40;
  // A file that is whole under another key, tag and all.
  std::string other_key = valid;
  unsigned char key[CIPHER_KEY_SIZE];
  std::memcpy(key, kFile_Key, sizeof key);
  key[17] ^= 0x80;
  auto *bytes = reinterpret_cast<unsigned char *>(other_key.data());
  // Works in place: decipher with the real key, compute the tag over the plain bytes with the
  // altered key, then encipher with that same key. The tag has to be made before enciphering,
  // while the bytes are plain. The result agrees with itself and differs only in one bit of key
  // byte 17.
  ASSERT_EQ(Cipher_Decipher(bytes, SETTINGS_CIPHER_LENGTH, kFile_Key), 0);
  ASSERT_EQ(Cipher_Tag(bytes, SETTINGS_CIPHER_LENGTH, key, bytes + SETTINGS_TAG_OFFSET), 0);
  ASSERT_EQ(Cipher_Encipher(bytes, SETTINGS_CIPHER_LENGTH, key), 0);

  // The length cases sit on both sides of the exact size, one byte short and one byte long, so
  // neither a truncated nor an extended file may pass. The later cases have the right length and
  // must be caught by their content.
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", valid.substr(0, 1)},
      {"only the enciphered part", valid.substr(0, SETTINGS_CIPHER_LENGTH)},
      {"one byte short", valid.substr(0, SETTINGS_FILE_SIZE - 1)},
      {"one byte long", valid + "x"},
      {"twice the size", valid + valid},
      {"random bytes", noise},
      {"one field byte changed", flipped_field},
      {"tag changed", flipped_tag},
      {"another key", other_key},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Runs in every round because it also resets the table in memory. The name KEPT left by the
    // previous round's load would otherwise satisfy the check below.
    Write_Hiscores("Classic\\", "KEPT");
    // Clears the copy set aside in the round before. On the first round there is none, and remove
    // then just returns false.
    std::filesystem::remove("Settings.DAT.bad");
    Scratch_Folder::Write(SETTINGS_FILE_NAME, c.bytes);
    // The previous round ended with a logged error, which would otherwise make this round's error
    // check pass by itself.
    D3DError_Log.first_error_seen = 0;
    // Defaults left over from the round before would hide a Load that never touched the record.
    std::memset(&D3DSettings.record, 0x5A, sizeof D3DSettings.record);
    D3DError_Log.notice_count = 0;

    // Damage gives 0, unlike a missing file, which gives 1, although both end with the defaults in
    // the record.
    EXPECT_EQ(D3DSettings.Load(), 0);
    // The player hears of it on the title, not only from the log at exit.
    char notice[ERROR_LOG_TEXT_SIZE] = {};
    EXPECT_TRUE(D3DError_Log.Take_Notice(notice, sizeof notice));
    EXPECT_STREQ(notice, "Settings.DAT was damaged - it is kept as Settings.DAT.bad");
    EXPECT_TRUE(Same_Settings(D3DSettings.record, defaults_));
    EXPECT_TRUE(Scratch_Folder::Error_Seen());
    EXPECT_EQ(Top_Name(), "KEPT") << "the folder's hiscore file was not loaded";
    // The bad file is moved rather than copied: its old name is free again, and the set-aside file
    // holds the same bytes.
    EXPECT_FALSE(Scratch_Folder::Exists(SETTINGS_FILE_NAME));
    EXPECT_EQ(Scratch_Folder::Read("Settings.DAT.bad"), c.bytes);
  }
}

// A file that is ours but holds values the game cannot use: each field is repaired on its own.
TEST_F(Settings_File, OutOfRangeFieldsAndUnendedTextsAreRepairedAfterLoading) {
  // Each case pairs a function that spoils one field with one that recognises the repaired value.
  // For example, game_mode 7 must come back as 0, a joystick_pov of -7 as -1, and a
  // render_distance that is not a number as 150. The lambdas capture nothing, which is what lets
  // them convert to plain function pointers.
  struct Case {
    const char *what;
    void (*poke)(Settings_Record &);
    bool (*repaired)(const Settings_Record &);
  } cases[] = {
      {"key past the keyboard table", [](Settings_Record &r) { r.key_binding[3] = 300; },
       [](const Settings_Record &r) { return r.key_binding[3] == 47u; }},
      {"game mode", [](Settings_Record &r) { r.game_mode = 7; },
       [](const Settings_Record &r) { return r.game_mode == 0u; }},
      {"language", [](Settings_Record &r) { r.language = 12; },
       [](const Settings_Record &r) { return r.language == 0u; }},
      {"joystick number", [](Settings_Record &r) { r.joystick_number = 9; },
       [](const Settings_Record &r) { return r.joystick_number == 0u; }},
      {"joystick button", [](Settings_Record &r) { r.joystick_button[2][1] = 77; },
       [](const Settings_Record &r) { return r.joystick_button[2][1] == 1u; }},
      {"mouse button", [](Settings_Record &r) { r.mouse_button[5] = 8; },
       [](const Settings_Record &r) { return r.mouse_button[5] == 0u; }},
      {"point-of-view hat", [](Settings_Record &r) { r.joystick_pov[1] = -7; },
       [](const Settings_Record &r) { return r.joystick_pov[1] == -1; }},
      {"render distance not a number", [](Settings_Record &r) { r.render_distance = std::nanf(""); },
       [](const Settings_Record &r) { return r.render_distance == 150.0f; }},
      {"brightness below the option page's range", [](Settings_Record &r) { r.brightness = 0.0f; },
       [](const Settings_Record &r) { return r.brightness == 1.0f; }},
      {"flag", [](Settings_Record &r) { r.shadows = 3; }, [](const Settings_Record &r) { return r.shadows == 1; }},
      {"music folder without an end",
       [](Settings_Record &r) { std::memset(r.music_folder, 'M', sizeof r.music_folder); },
       [](const Settings_Record &r) { return std::strlen(r.music_folder) == sizeof r.music_folder - 1; }},
      {"hiscore name too long",
       [](Settings_Record &r) { std::memset(r.default_hiscore_name, 'Z', sizeof r.default_hiscore_name); },
       [](const Settings_Record &r) { return std::strlen(r.default_hiscore_name) == 21; }},
      {"game folder climbing out", [](Settings_Record &r) { std::snprintf(r.game_folder, 100, "Classic\\..\\..\\"); },
       [](const Settings_Record &r) { return std::strcmp(r.game_folder, "Classic\\") == 0; }},
      {"absolute game folder", [](Settings_Record &r) { std::snprintf(r.game_folder, 100, "/etc/"); },
       [](const Settings_Record &r) { return std::strcmp(r.game_folder, "Classic\\") == 0; }},
      {"game folder too long for a path",
       [](Settings_Record &r) {
         // Fills positions 0 to 249, then puts the separator at 250 and the terminator at 251. The
         // text is properly ended and has its trailing separator, so its 251 characters are the
         // only thing wrong with it.
         std::memset(r.game_folder, 'a', 250);
         std::snprintf(r.game_folder + 250, 2, "\\");
       },
       [](const Settings_Record &r) { return std::strcmp(r.game_folder, "Classic\\") == 0; }},
      {"game folder without an end", [](Settings_Record &r) { std::memset(r.game_folder, 'C', sizeof r.game_folder); },
       [](const Settings_Record &r) { return std::strcmp(r.game_folder, "Classic\\") == 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starts every case from clean defaults, so a value spoiled in the case before cannot reach
    // this one's file.
    ASSERT_EQ(D3DSettings.Default(1), 1);
    c.poke(D3DSettings.record);
    // Writing through Save gives the file a valid cipher and tag, so Load accepts it as whole and
    // the field checks are what is tested.
    ASSERT_EQ(D3DSettings.Save(), 1);
    std::memset(&D3DSettings.record, 0, sizeof D3DSettings.record);
    // A repaired field is not damage: Load returns 1 and logs no error, in contrast to the damaged
    // files above.
    EXPECT_EQ(D3DSettings.Load(), 1);
    EXPECT_TRUE(c.repaired(D3DSettings.record));
    EXPECT_FALSE(Scratch_Folder::Error_Seen()) << Scratch_Folder::Log();
  }
}

TEST_F(Settings_File, AGameFolderCountsOnlyWithItsMarkerAndBringsItsOwnHiscores) {
  Scratch_Folder::Write(std::string("Other/") + SETTINGS_GAME_FOLDER_MARKER, "");
  std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "Other\\");
  ASSERT_EQ(D3DSettings.Save(), 1);
  // Saving wrote the tables in memory to the folder; these files stand for what earlier runs left.
  Write_Hiscores("Classic\\", "CLASSIC");
  Write_Hiscores("Other\\", "OTHER");
  ASSERT_EQ(D3DSettings.Load(), 1);
  EXPECT_STREQ(D3DSettings.record.game_folder, "Other\\");
  EXPECT_EQ(Top_Name(), "OTHER");

  // A folder that lost its marker reverts before any hiscore file is read.
  std::filesystem::remove(std::string("Other/") + SETTINGS_GAME_FOLDER_MARKER);
  // The settings file still names Other and that folder still has its hiscore file; only the
  // marker is gone. The result therefore depends on the marker alone.
  ASSERT_EQ(D3DSettings.Load(), 1);
  EXPECT_STREQ(D3DSettings.record.game_folder, "Classic\\");
  EXPECT_EQ(Top_Name(), "CLASSIC");
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << Scratch_Folder::Log();
}

TEST_F(Settings_File, AFailedSaveLeavesThePreviousFileWholeAndStillSavesTheHiscores) {
  D3DSettings.record.language = 2;
  ASSERT_EQ(D3DSettings.Save(), 1);
  const std::string before = Scratch_Folder::Read(SETTINGS_FILE_NAME);
  // The first Save wrote this file. Removing it means that finding it again below proves the
  // failing Save still wrote the scores.
  std::filesystem::remove("Classic/highscore.dat");
  // The temporary file cannot be made where a folder of its name stands.
  std::filesystem::create_directory("Settings.DAT.tmp");

  D3DSettings.record.language = 4;
  EXPECT_EQ(D3DSettings.Save(), 0);
  EXPECT_TRUE(Scratch_Folder::Error_Seen());
  EXPECT_EQ(Scratch_Folder::Read(SETTINGS_FILE_NAME), before);
  EXPECT_TRUE(Scratch_Folder::Exists("Classic/highscore.dat"));
  EXPECT_EQ(D3DSettings.record.language, 4u) << "the record in memory stays plain";

  // Clears the obstacle, then loads to show that disk and memory had parted: memory held 4, while
  // the file still gives 2.
  std::filesystem::remove("Settings.DAT.tmp");
  ASSERT_EQ(D3DSettings.Load(), 1);
  EXPECT_EQ(D3DSettings.record.language, 2u);
}

TEST_F(Settings_File, WithoutTheGameFolderOnlyTheSettingsAreSaved) {
  // Removes the marker along with the folder. Save must still succeed, and it must not create the
  // folder again to hold the scores.
  std::filesystem::remove_all("Classic");
  EXPECT_EQ(D3DSettings.Save(), 1);
  EXPECT_TRUE(Scratch_Folder::Exists(SETTINGS_FILE_NAME));
  EXPECT_FALSE(Scratch_Folder::Exists("Classic"));
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << Scratch_Folder::Log();
}

// What the exit does when the display hardware changed: the scores are kept, the settings not.
TEST_F(Settings_File, SavingTheHiscoresAloneLeavesNoSettingsFile) {
  EXPECT_EQ(D3DSettings.Save_Hiscores(), 1);
  EXPECT_TRUE(Scratch_Folder::Exists("Classic/highscore.dat"));
  EXPECT_FALSE(Scratch_Folder::Exists(SETTINGS_FILE_NAME));
}

TEST_F(Settings_File, DefaultsKeepTheGameCountersUnlessTheTablesAreReset) {
  // Sets the counters, the mode flags, two ordinary settings and a top score away from their
  // defaults, so the two calls of Default can be told apart. With 0 only the ordinary settings go
  // back, music_volume from 3 to 255; with 1 the counters, flags and tables go too, and the top
  // score becomes 15.
  Settings_Record &r = D3DSettings.record;
  r.games_started = 40;
  r.game_mode_1_enabled = 1;
  r.game_mode_2_enabled = 1;
  r.display_stored = 1;
  r.music_volume = 3;
  D3DHiscore.image.table[HISCORE_LOCAL][0].score = 123456;
  ASSERT_EQ(D3DSettings.Default(0), 1);
  EXPECT_EQ(D3DSettings.Validate(), 0) << "a default is out of its own range";
  EXPECT_EQ(r.games_started, 40u);
  EXPECT_EQ(r.game_mode_1_enabled, 1);
  EXPECT_EQ(r.game_mode_2_enabled, 1);
  EXPECT_EQ(r.display_stored, 0);
  EXPECT_EQ(r.music_volume, 255u);
  EXPECT_EQ(D3DHiscore.image.table[HISCORE_LOCAL][0].score, 123456);
  ASSERT_EQ(D3DSettings.Default(1), 1);
  EXPECT_EQ(r.games_started, 0u);
  EXPECT_EQ(r.game_mode_1_enabled, 0);
  EXPECT_EQ(r.game_mode_2_enabled, 0);
  EXPECT_EQ(D3DHiscore.image.table[HISCORE_LOCAL][0].score, 15);
}

// Needs no fixture, since the check is a static function of the text alone. Two dots are refused
// only when they make up a whole path part, so "..a\" passes and "a\..\b\" does not. Either slash
// may end the folder, but one of them must.
TEST(Settings_Game_Folder, OnlyShortRelativeFoldersWithoutClimbingAreUsable) {
  struct Case {
    const char *folder;
    bool usable;
  } cases[] = {
      {"Classic\\", true}, {"My Levels/", true},   {"a\\b\\", true}, {"..\\", false},        {"a\\..\\b\\", false},
      {"a/../", false},    {"\\Classic\\", false}, {"/tmp/", false}, {"C:\\Games\\", false}, {"Classic", false},
      {"", false},         {"Tab\there\\", false}, {"..a\\", true},  {"a..\\", true},
  };
  for (const Case &c : cases) EXPECT_EQ(Settings::Is_Usable_Game_Folder(c.folder), c.usable) << c.folder;
  // With the separator added, this text is exactly SETTINGS_GAME_FOLDER_MAX characters long and
  // still passes; one more x takes it over the limit.
  std::string longest(SETTINGS_GAME_FOLDER_MAX - 1, 'x');
  EXPECT_TRUE(Settings::Is_Usable_Game_Folder((longest + "\\").c_str()));
  EXPECT_FALSE(Settings::Is_Usable_Game_Folder((longest + "x\\").c_str()));
}

// Something under a player file's name that cannot be read (a folder here; a file without read
// permission for an ordinary user) is the player's: the game runs on the defaults, says so, and never
// writes over it or moves it.
TEST_F(Settings_File, AnUnreadablePlayerFileIsKeptAndNeverWrittenOver) {
  const bool root = ::geteuid() == 0; // permissions do not stop root
  for (bool as_folder : {true, false}) {
    if (!as_folder && root) continue;
    SCOPED_TRACE(as_folder ? "a folder" : "no read permission");
    Write_Hiscores("Classic\\", "KEPT");
    D3DSettings.record.language = 2;
    ASSERT_EQ(D3DSettings.Save(), 1);
    // Kept for the permission pass, which compares the files byte for byte once they can be read
    // again.
    const std::string settings = Scratch_Folder::Read(SETTINGS_FILE_NAME),
                      scores = Scratch_Folder::Read("Classic/highscore.dat");
    if (as_folder) {
      // The file has to go first, because a folder cannot be created under a name that is taken.
      std::filesystem::remove(SETTINGS_FILE_NAME);
      std::filesystem::remove("Classic/highscore.dat");
      std::filesystem::create_directory(SETTINGS_FILE_NAME);
      std::filesystem::create_directory("Classic/highscore.dat");
    } else {
      std::filesystem::permissions(SETTINGS_FILE_NAME, std::filesystem::perms::none);
      std::filesystem::permissions("Classic/highscore.dat", std::filesystem::perms::none);
    }
    D3DError_Log.first_error_seen = 0;
    // Unreadable is treated differently from damaged: Load returns 1 and sets nothing aside, yet
    // the record holds the default language 0 and not the saved 2.
    EXPECT_EQ(D3DSettings.Load(), 1);
    EXPECT_EQ(D3DSettings.record.language, 0u);
    EXPECT_TRUE(Top_Name().empty() || Top_Name() != "KEPT");
    EXPECT_NE(Scratch_Folder::Log().find("Settings.DAT is there but cannot be read"), std::string::npos)
        << Scratch_Folder::Log();
    EXPECT_NE(Scratch_Folder::Log().find("highscore.dat is there but cannot be read"), std::string::npos);

    D3DSettings.record.language = 4;
    // Save returns 1 even though the settings were not written; the refusal shows only in the log.
    // A write that fails, as with the blocked temporary file above, returns 0.
    EXPECT_EQ(D3DSettings.Save(), 1);
    EXPECT_TRUE(Scratch_Folder::Error_Seen()) << "the exit says the settings were not saved";
    EXPECT_NE(Scratch_Folder::Log().find("cannot be read, so it was kept as it is: this run's settings"),
              std::string::npos);
    EXPECT_FALSE(Scratch_Folder::Exists(std::string(SETTINGS_FILE_NAME) + ".bad"));
    if (as_folder) {
      EXPECT_TRUE(std::filesystem::is_directory(SETTINGS_FILE_NAME));
      EXPECT_TRUE(std::filesystem::is_directory("Classic/highscore.dat"));
      // The folders are empty, so remove can delete them. They must go before the next pass, whose
      // Save needs both names for ordinary files.
      std::filesystem::remove(SETTINGS_FILE_NAME);
      std::filesystem::remove("Classic/highscore.dat");
    } else {
      // Access has to be restored before the contents can be read and compared.
      std::filesystem::permissions(SETTINGS_FILE_NAME, std::filesystem::perms::owner_all);
      std::filesystem::permissions("Classic/highscore.dat", std::filesystem::perms::owner_all);
      EXPECT_EQ(Scratch_Folder::Read(SETTINGS_FILE_NAME), settings);
      EXPECT_EQ(Scratch_Folder::Read("Classic/highscore.dat"), scores);
    }
  }
}

TEST_F(Settings_File, AStaleTemporaryFileOfAnInterruptedSaveIsRemovedAtStart) {
  D3DSettings.record.language = 3;
  ASSERT_EQ(D3DSettings.Save(), 1);
  // The real file is complete and says 3. The leftovers must neither replace it nor be mixed into
  // it, only disappear.
  Scratch_Folder::Write(std::string(SETTINGS_FILE_NAME) + ".tmp", "half a save");
  Scratch_Folder::Write("Classic/highscore.dat.tmp", "half a save");
  ASSERT_EQ(D3DSettings.Load(), 1);
  EXPECT_EQ(D3DSettings.record.language, 3u);
  EXPECT_FALSE(Scratch_Folder::Exists(std::string(SETTINGS_FILE_NAME) + ".tmp"));
  EXPECT_FALSE(Scratch_Folder::Exists("Classic/highscore.dat.tmp"));
}

} // namespace
