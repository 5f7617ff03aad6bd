/*
 * Exercises the high score tables through the global D3DHiscore: default contents, sorting,
 * checksum, the enciphered file, merging and the month table. The tests share that object's image,
 * so a fixture puts it into a known state, with a fixed clock and a recorder for on-screen
 * messages, before each test. Most file tests follow one path: write rows straight into the image,
 * Export them, change or overwrite the image, then Load or Import and compare. Load answers a bad
 * file with default tables, while Import puts back what was there before. The game folder setting
 * must match between saving and reading, so some tests switch it on purpose.
 */
#include "frontend/hiscore.h"

#include "app/modules.h"
#include "shell/settings.h"
#include "support/fixed_day.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Row = std::pair<std::string, int>; // name, score
using Rows = std::vector<Row>;

std::vector<std::string> g_messages;
// Takes the place of the real message display. It returns 1 for success and checks that each
// message is asked for with a display time of 3 seconds, so every import in these tests verifies
// that as well.
int Record_Message(const char *text, float seconds) {
  g_messages.push_back(text);
  EXPECT_FLOAT_EQ(seconds, 3.0f);
  return 1;
}
// Returns 0, the failure result, which Import is expected to log and pass on to its caller.
int Refuse_Message(const char *, float) { return 0; }

class Hiscore_File : public ::testing::Test {
protected:
  // The order matters: the clock and the folder setting must be in place before Reset_Table,
  // because the default entries take their date from the clock and the image its game_folder from
  // the setting. The Classic directory must exist before a test exports into it. An ASSERT that
  // fails here keeps the test body from running.
  void SetUp() override {
    Reset_All();
    D3DHiscore.read_clock = &Fixed_Day;
    D3DHiscore.display_message = &Record_Message;
    D3DHiscore.table_mode = 0;
    g_messages.clear();
    Set_Folder("Classic\\");
    std::filesystem::create_directory("Classic");
    ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
  }

  // Changes the setting only. The image keeps its own game_folder text until the high score code
  // writes it, which lets a test save under one folder and read under another.
  static void Set_Folder(const char *folder) {
    std::snprintf(D3DSettings.record.game_folder, sizeof D3DSettings.record.game_folder, "%s", folder);
  }
  static Hiscore_Image &Image() { return D3DHiscore.image; }
  // Fills a table from the rows, best first, dated today; places without a row get low fillers.
  static Row Filler(int place) { return Row("FILL" + std::to_string(place), 9 - place); }
  // The rows, then the fillers from place `from` on, to a full table.
  static Rows Then_Fillers(Rows rows, int from) {
    while (static_cast<int>(rows.size()) < HISCORE_PLACES) rows.push_back(Filler(from++));
    // The fillers continue from the number given, not from the row's place. Three rows with from =
    // 2 are followed by FILL2 (7) to FILL8 (1), which is what remains after one new row has pushed
    // FILL9 (0) off the end.
    return rows;
  }
  // Here a filler is numbered by its place, so two rows are followed by FILL2 (7) to FILL9 (0).
  // Rows must come best first, as nothing is sorted here. Each entry is cleared first, which sets
  // the wave to 0 and leaves no old bytes behind a shorter name.
  static void Set_Table(int t, const Rows &rows) {
    for (int p = 0; p < HISCORE_PLACES; ++p) {
      Hiscore_Entry &e = Image().table[t][p];
      e = Hiscore_Entry{};
      Row row = p < static_cast<int>(rows.size()) ? rows[p] : Filler(p);
      std::snprintf(e.name, sizeof e.name, "%s", row.first.c_str());
      e.score = row.second;
      e.day = 14;
      e.month = 3;
      e.year = 2026;
    }
  }
  static Rows Table(int t) {
    Rows rows;
    for (const Hiscore_Entry &e : Image().table[t]) rows.emplace_back(e.name, e.score);
    return rows;
  }
  // Compares raw bytes, so the checksum, the bytes after a name's end and any padding must match
  // too, not just the visible fields.
  static bool Image_Is(const Hiscore_Image &expected) { return std::memcmp(&Image(), &expected, sizeof expected) == 0; }
  // Default scores rise with the place, from 15 to 150, an order that no sorted table of different
  // scores has. For the records, one time and one holder serve as a sample; the first test checks
  // them more fully.
  static bool Is_Default_Tables() {
    for (const auto &table : Image().table)
      for (int p = 0; p < HISCORE_PLACES; ++p)
        if (table[p].score != 15 * (p + 1)) return false;
    return Image().best_time[0] == 9999.0f && std::strcmp(Image().record_holder_1, "NO ONE") == 0;
  }

  // Constructed with the fixture, before SetUp runs, and destroyed after the test body, so it
  // covers every file a test writes.
  Scratch_Folder folder_;
};

TEST_F(Hiscore_File, ResetTableGivesAscendingDefaultsDatedTodayAndDefaultRecords) {
  for (const auto &table : Image().table) {
    for (int p = 0; p < HISCORE_PLACES; ++p) {
      EXPECT_EQ(table[p].score, 15 * (p + 1));
      EXPECT_EQ(table[p].wave, 0);
      EXPECT_EQ(table[p].day, 14u);
      EXPECT_EQ(table[p].month, 3u);
      EXPECT_EQ(table[p].year, 2026u);
      EXPECT_GT(std::strlen(table[p].name), 0u);
      EXPECT_LE(std::strlen(table[p].name), static_cast<std::size_t>(HISCORE_NAME_MAX));
    }
  }
  for (int i = 0; i < HISCORE_LEVEL_SLOTS; ++i) {
    EXPECT_EQ(Image().best_time[i], 9999.0f);
    EXPECT_EQ(Image().best_time_no_death[i], 180.0f);
    EXPECT_EQ(Image().points_record[i], 0);
    EXPECT_EQ(Image().counter_record[3][i], 0);
  }
  EXPECT_STREQ(Image().record_holder_1, "NO ONE");
  EXPECT_STREQ(Image().record_holder_2, "NO ONE");
  EXPECT_STREQ(Image().game_folder, "Classic\\");
}

TEST_F(Hiscore_File, SortPutsHigherScoresFirstAndTheHigherWaveFirstAtEqualScores) {
  struct Item {
    const char *name;
    int score, wave;
  };
  // Covers each kind of tie. At 100 points the waves 5, 3, 3, 1 give C, D, F, A; D and F are equal
  // in both and must keep their original order, so the sort has to be stable. At 50 points J with
  // wave 10 goes before E with wave 9. The negative score ends up last.
  const Item items[] = {{"A", 100, 1}, {"B", 200, 0}, {"C", 100, 5}, {"D", 100, 3}, {"E", 50, 9},
                        {"F", 100, 3}, {"G", 0, 0},   {"H", -1, 0},  {"I", 300, 0}, {"J", 50, 10}};
  const char *expected[] = {"I", "B", "C", "D", "F", "A", "J", "E", "G", "H"};
  // Above the last table is this month's.
  D3DHiscore.table_mode = 7;
  for (int p = 0; p < HISCORE_PLACES; ++p) {
    Hiscore_Entry &e = Image().table[HISCORE_MONTH][p];
    std::snprintf(e.name, sizeof e.name, "%s", items[p].name);
    e.score = items[p].score;
    e.wave = items[p].wave;
  }
  ASSERT_EQ(D3DHiscore.Sort(), 1);
  for (int p = 0; p < HISCORE_PLACES; ++p) EXPECT_STREQ(Image().table[HISCORE_MONTH][p].name, expected[p]) << p;
  // The local table still has its ascending defaults, so its first score is 15; sorting it would
  // have brought 150 to the top.
  EXPECT_EQ(Image().table[HISCORE_LOCAL][0].score, 15) << "another table was sorted";
}

TEST_F(Hiscore_File, ChecksumWeighsScoresByPlaceAndNameAndFolderBytes) {
  // With everything zero the sum is 0, so each value set below shows its own contribution alone.
  std::memset(&Image(), 0, sizeof(Hiscore_Image));
  EXPECT_EQ(D3DHiscore.Checksum(), 0u);
  Image().table[HISCORE_WORLD][2].score = 1000; // 1000 + 3000 / 713
  EXPECT_EQ(D3DHiscore.Checksum(), 1004u);
  Image().table[HISCORE_WORLD][2].score = -1000; // -1000 + (-3000 / 713), truncated toward zero
  EXPECT_EQ(D3DHiscore.Checksum(), static_cast<std::uint32_t>(-1004));
  Image().table[HISCORE_WORLD][2].score = 0;

  std::snprintf(Image().table[HISCORE_LOCAL][4].name, HISCORE_NAME_SIZE, "ACE");
  std::uint32_t before = D3DHiscore.Checksum();
  // The letters add up to 65 + 67 + 69 = 201, and 17 times that is 3417. Changing C to K, eight
  // higher, must then add exactly 136.
  EXPECT_EQ(before, 17u * ('A' + 'C' + 'E'));
  Image().table[HISCORE_LOCAL][4].name[1] = 'K';
  EXPECT_EQ(D3DHiscore.Checksum() - before, 17u * ('K' - 'C'));
  // Bytes of 0x80 and above count as negative numbers.
  Image().table[HISCORE_LOCAL][4].name[1] = static_cast<char>(0xE9);
  // 0xE9 read as a signed byte is -23, so replacing C (67) changes the sum by 17 * -90 = -1530,
  // from 3417 to 1887. The cast wraps the negative number, and the unsigned addition wraps it
  // back. The plain cast to char alone would not fix the sign on every platform.
  EXPECT_EQ(D3DHiscore.Checksum(), before + static_cast<std::uint32_t>(17 * (-23 - 'C')));

  std::memset(&Image(), 0, sizeof(Hiscore_Image));
  std::snprintf(Image().game_folder, sizeof Image().game_folder, "Ab\\");
  EXPECT_EQ(D3DHiscore.Checksum(), 7u * ('A' + 'b' + '\\'));
}

TEST_F(Hiscore_File, ExportThenLoadGivesTheSameImage) {
  Set_Table(HISCORE_LOCAL, {{"BEST PLAYER", 90210}, {"SECOND", 500}});
  Image().table[HISCORE_LOCAL][0].wave = 12;
  Set_Table(HISCORE_WORLD, {{"WORLD", 123456}});
  Image().best_time[17] = 63.5f;
  Image().best_time_no_death[117] = 80.25f;
  Image().points_record[299] = 4242;
  Image().counter_record[2][5] = 31;
  std::snprintf(Image().record_holder_1, sizeof Image().record_holder_1, "HOLDER");
  Image().record_value = 77;
  ASSERT_EQ(D3DHiscore.Export("Classic\\highscore.dat"), 1);
  // Copied after Export, so that anything Export itself writes into the image is part of the
  // comparison.
  const Hiscore_Image saved = Image();

  std::string file = Scratch_Folder::Read("Classic/highscore.dat");
  ASSERT_EQ(file.size(), HISCORE_FILE_SIZE);
  EXPECT_EQ(file.find("BEST PLAYER"), std::string::npos) << "the file is not enciphered";

  // Overwrites every byte, so a field that Load failed to fill would still hold 0x33 and break the
  // comparison.
  std::memset(&Image(), 0x33, sizeof(Hiscore_Image));
  ASSERT_EQ(D3DHiscore.Load("Classic\\highscore.dat"), 1);
  EXPECT_TRUE(Image_Is(saved));
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << Scratch_Folder::Log();
}

TEST_F(Hiscore_File, AMissingFileGivesTheDefaultTablesWithoutAnError) {
  std::memset(&Image(), 0, sizeof(Hiscore_Image));
  ASSERT_EQ(D3DHiscore.Load("Classic\\highscore.dat"), 1);
  EXPECT_TRUE(Is_Default_Tables());
  EXPECT_FALSE(Scratch_Folder::Error_Seen());
  EXPECT_NE(Scratch_Folder::Log().find("Hiscore::Load Classic\\highscore.dat NOT FOUND"), std::string::npos);
}

TEST_F(Hiscore_File, DamagedFilesGiveTheDefaultTablesAndAreKeptAside) {
  Set_Table(HISCORE_LOCAL, {{"REAL", 5000}});
  ASSERT_EQ(D3DHiscore.Export("Classic\\highscore.dat"), 1);
  const std::string valid = Scratch_Folder::Read("Classic/highscore.dat");
  Set_Folder("Other\\");
  // Exports the same tables again under another folder setting. The file is intact in itself and
  // must be refused only because of the folder.
  ASSERT_EQ(D3DHiscore.Export("Classic\\highscore.dat"), 1);
  const std::string other_folder = Scratch_Folder::Read("Classic/highscore.dat");
  Set_Folder("Classic\\");

  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(99);
  std::string noise(HISCORE_FILE_SIZE, 0);
  for (char &c : noise) c = static_cast<char>(random());
  std::string name_byte = valid, level_byte = valid, tag_byte = valid;
  // Each XOR flips a single bit, the smallest possible damage, in three different regions of the
  // file.
  name_byte[3] ^= 0x02;
  level_byte[5000] ^= 0x10;
  tag_byte[HISCORE_TAG_OFFSET] ^= 0x01;
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", valid.substr(0, 1)},
      {"only the enciphered part", valid.substr(0, HISCORE_CIPHER_LENGTH)},
      {"one byte short", valid.substr(0, HISCORE_FILE_SIZE - 1)},
      {"one byte long", valid + "\n"},
      {"random bytes", noise},
      {"a name byte changed", name_byte},
      {"a level record byte changed", level_byte},
      {"tag changed", tag_byte},
      {"saved in another game folder", other_folder},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the copy kept by the previous case, so the last check can't pass on an old file. The
    // error flag and the image are reset below for the same reason: each case must raise its own
    // error and build its own defaults.
    std::filesystem::remove("Classic/highscore.dat.bad");
    Scratch_Folder::Write("Classic/highscore.dat", c.bytes);
    D3DError_Log.first_error_seen = 0;
    std::memset(&Image(), 0x77, sizeof(Hiscore_Image));

    EXPECT_EQ(D3DHiscore.Load("Classic\\highscore.dat"), 1);
    EXPECT_TRUE(Is_Default_Tables());
    EXPECT_STREQ(Image().game_folder, "Classic\\");
    EXPECT_TRUE(Scratch_Folder::Error_Seen());
    EXPECT_FALSE(Scratch_Folder::Exists("Classic/highscore.dat"));
    EXPECT_EQ(Scratch_Folder::Read("Classic/highscore.dat.bad"), c.bytes);
  }
}

// A file of ours can still hold fields no reader expects (written by an older build, say).
TEST_F(Hiscore_File, LoadingEndsEveryTextAndBringsNumbersIntoRange) {
  // A reference into the image, so after Load it shows the loaded and corrected entry rather than
  // the values set here.
  Hiscore_Entry &e = Image().table[HISCORE_WORLD][0];
  std::memset(e.name, 'N', sizeof e.name);
  e.month = 40;
  e.wave = 5000;
  // NaN makes every ordered comparison false, so a check that only asks whether the time is too
  // small or too large would let it through.
  Image().best_time[3] = std::nanf("");
  Image().best_time_no_death[4] = -2.0f;
  Image().points_record[5] = -9;
  std::memset(Image().record_holder_2, 'H', sizeof Image().record_holder_2);
  ASSERT_EQ(D3DHiscore.Export("Classic\\highscore.dat"), 1);
  ASSERT_EQ(D3DHiscore.Load("Classic\\highscore.dat"), 1);
  EXPECT_EQ(std::strlen(e.name), static_cast<std::size_t>(HISCORE_NAME_MAX));
  EXPECT_EQ(e.month, 12u);
  EXPECT_EQ(e.wave, 99);
  EXPECT_EQ(Image().best_time[3], 9999.0f);
  EXPECT_EQ(Image().best_time_no_death[4], 180.0f);
  EXPECT_EQ(Image().points_record[5], 0);
  EXPECT_EQ(std::strlen(Image().record_holder_2), sizeof Image().record_holder_2 - 1);
}

TEST_F(Hiscore_File, CheckMonthEmptiesOnlyTheMonthEntriesOfAnotherMonth) {
  Set_Table(HISCORE_MONTH, {{"NOW", 900}, {"FEBRUARY", 800}, {"LAST YEAR", 700}});
  Image().table[HISCORE_MONTH][1].month = 2;
  // Only the year differs here; the month is still March. Comparing months alone would keep this
  // entry.
  Image().table[HISCORE_MONTH][2].year = 2025;
  Set_Table(HISCORE_WORLD, {{"OLD WORLD", 600}});
  Image().table[HISCORE_WORLD][0].month = 1;
  ASSERT_EQ(D3DHiscore.Export("Classic\\highscore.dat"), 1);
  ASSERT_EQ(D3DHiscore.Load("Classic\\highscore.dat"), 1);

  const Hiscore_Entry *month = Image().table[HISCORE_MONTH];
  EXPECT_STREQ(month[0].name, "NOW");
  EXPECT_EQ(month[0].score, 900);
  // The emptied places carry the current month and year with day 0, so they count as this month's
  // from then on.
  for (int p : {1, 2}) {
    EXPECT_STREQ(month[p].name, "Zorun");
    EXPECT_EQ(month[p].score, 0);
    EXPECT_EQ(month[p].wave, 0);
    EXPECT_EQ(month[p].day, 0u);
    EXPECT_EQ(month[p].month, 3u);
    EXPECT_EQ(month[p].year, 2026u);
  }
  EXPECT_STREQ(Image().table[HISCORE_WORLD][0].name, "OLD WORLD");
}

TEST_F(Hiscore_File, GrabDateNamesTheMonthAndAcceptsNullArguments) {
  int day = 0, month = 0, year = 0;
  const char *name = nullptr;
  ASSERT_EQ(D3DHiscore.Grab_Date(&day, &month, &year, &name), 1);
  EXPECT_EQ(day, 14);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(year, 2026);
  EXPECT_STREQ(name, "MARCH");
  EXPECT_EQ(D3DHiscore.Grab_Date(nullptr, nullptr, nullptr, nullptr), 1);
  // Month 13 is out of range and must give the last name instead of reading past the month names.
  D3DHiscore.read_clock = [] { return Os_Local_Time{2026, 13, 1, 0, 0, 0, 0, 0}; };
  ASSERT_EQ(D3DHiscore.Grab_Date(nullptr, nullptr, nullptr, &name), 1);
  EXPECT_STREQ(name, "DECEMBER");
}

// The merge rule, seen through the world table of an import: the table's ten and the file's ten
// compete, and a file entry with a name and score the table already holds does not count.
TEST_F(Hiscore_File, ImportMergesEachTableKeepingTheBestTenWithoutDuplicates) {
  const Rows ten_better = {{"A", 1009}, {"B", 1008}, {"C", 1007}, {"D", 1006}, {"E", 1005},
                           {"F", 1004}, {"G", 1003}, {"H", 1002}, {"I", 1001}, {"J", 1000}};
  struct Case {
    const char *what;
    Rows kept, incoming, expected;
  } cases[] = {
      {"an entry already in the table is not added again",
       {{"X", 500}, {"Y", 400}},
       {{"X", 500}, {"Y", 400}, {"Z", 300}},
       Then_Fillers({{"X", 500}, {"Y", 400}, {"Z", 300}}, 2)},
      {"the same name with another score is a new entry",
       {{"X", 500}},
       {{"X", 450}},
       Then_Fillers({{"X", 500}, {"X", 450}}, 1)},
      {"another name with the same score is a new entry, listed after the table's own",
       {{"X", 500}},
       {{"W", 500}},
       Then_Fillers({{"X", 500}, {"W", 500}}, 1)},
      {"ten better entries replace the whole table", {}, ten_better, ten_better},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both tables fill their free places with the same entries, which the file therefore never adds again.
    Set_Table(HISCORE_WORLD, c.incoming);
    ASSERT_EQ(D3DHiscore.Export("in.dat"), 1);
    Set_Table(HISCORE_WORLD, c.kept);
    ASSERT_EQ(D3DHiscore.Import("in.dat", 0), 1);
    EXPECT_EQ(g_messages.back(), "IMPORT SUCCESSFUL");
    // Traced for the first case: the table holds X, Y, FILL2 to FILL9 and the file X, Y, Z, FILL3
    // to FILL9. Only Z is new, so it takes third place and FILL9 drops out.
    EXPECT_EQ(Table(HISCORE_WORLD), c.expected);
  }
}

TEST_F(Hiscore_File, AWorldUpdateLeavesTheLocalTableAlone) {
  Set_Table(HISCORE_LOCAL, {{"REMOTE", 9000}});
  Set_Table(HISCORE_WORLD, {{"REMOTE", 9000}});
  ASSERT_EQ(D3DHiscore.Export("Classic\\Classic_3.dat"), 1);
  Set_Table(HISCORE_LOCAL, {{"ME", 100}});
  Set_Table(HISCORE_WORLD, {{"ME", 100}});
  const Rows local_before = Table(HISCORE_LOCAL);

  // The second argument, 1, marks a world update. The file's local table also holds REMOTE with
  // 9000, so merging it would show up at once in the comparison below.
  ASSERT_EQ(D3DHiscore.Import("Classic\\Classic_3.dat", 1), 1);
  EXPECT_EQ(Table(HISCORE_LOCAL), local_before);
  EXPECT_EQ(Table(HISCORE_WORLD)[0], Row("REMOTE", 9000));
  EXPECT_EQ(Table(HISCORE_WORLD)[1], Row("ME", 100));
}

TEST_F(Hiscore_File, ImportingTheSameTablesKeepsThemAndTakesOnlyTheFilesOtherLevelRecords) {
  // The default tables are in ascending order. Sorting them first means the import has nothing to
  // reorder, so the byte comparison of the tables can hold.
  for (int t = 0; t < HISCORE_TABLES; ++t) {
    D3DHiscore.table_mode = t;
    D3DHiscore.Sort();
  }
  std::fill(std::begin(Image().best_time), std::end(Image().best_time), 5.0f);
  std::fill(std::begin(Image().best_time_no_death), std::end(Image().best_time_no_death), 6.0f);
  std::fill(std::begin(Image().points_record), std::end(Image().points_record), 7);
  for (auto &counter : Image().counter_record) std::fill(std::begin(counter), std::end(counter), 8);
  std::snprintf(Image().record_holder_1, sizeof Image().record_holder_1, "THEIRS");
  Image().record_value = 1;
  ASSERT_EQ(D3DHiscore.Export("in.dat"), 1);

  std::fill(std::begin(Image().best_time), std::end(Image().best_time), 1.0f);
  std::fill(std::begin(Image().best_time_no_death), std::end(Image().best_time_no_death), 2.0f);
  std::fill(std::begin(Image().points_record), std::end(Image().points_record), 3);
  for (auto &counter : Image().counter_record) std::fill(std::begin(counter), std::end(counter), 4);
  std::snprintf(Image().record_holder_1, sizeof Image().record_holder_1, "MINE");
  Image().record_value = 2;
  Hiscore_Entry tables_before[HISCORE_TABLES][HISCORE_PLACES];
  std::memcpy(tables_before, Image().table, sizeof tables_before);

  ASSERT_EQ(D3DHiscore.Import("in.dat", 0), 1);
  EXPECT_EQ(g_messages.back(), "IMPORT SUCCESSFUL");
  EXPECT_EQ(std::memcmp(Image().table, tables_before, sizeof tables_before), 0);
  // The file held 5, 6, 7 and 8, the image 1, 2, 3 and 4. Best times and points keep the image's
  // values, while no-death times and counters take the file's. Slot 150 stands for the whole of
  // each array, since all were filled evenly.
  EXPECT_EQ(Image().best_time[150], 1.0f);
  EXPECT_EQ(Image().best_time_no_death[150], 6.0f);
  EXPECT_EQ(Image().points_record[150], 3);
  for (const auto &counter : Image().counter_record) EXPECT_EQ(counter[150], 8);
  EXPECT_STREQ(Image().record_holder_1, "MINE");
  EXPECT_EQ(Image().record_value, 2);
}

// A failed import puts the whole image back as it was, shows the failure, and leaves the file alone.
TEST_F(Hiscore_File, AFailedImportRestoresTheWholeImage) {
  Set_Table(HISCORE_MONTH, {{"MONTH MAN", 4000}});
  // Makes earlier.dat an intact file of the right folder whose month table has a February entry.
  // Load would empty such an entry, but Import is expected to refuse the file.
  Image().table[HISCORE_MONTH][0].month = 2;
  ASSERT_EQ(D3DHiscore.Export("earlier.dat"), 1);
  ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
  Set_Table(HISCORE_WORLD, {{"FILE", 3000}});
  ASSERT_EQ(D3DHiscore.Export("good.dat"), 1);
  const std::string good = Scratch_Folder::Read("good.dat");
  Set_Folder("Other\\");
  ASSERT_EQ(D3DHiscore.Export("other_folder.dat"), 1);
  Set_Folder("Classic\\");
  std::string flipped = good;
  flipped[100] ^= 0x20;
  Scratch_Folder::Write("flipped.dat", flipped);
  Scratch_Folder::Write("short.dat", good.substr(0, 10000));

  Set_Table(HISCORE_LOCAL, {{"MINE", 111}});
  Image().best_time[0] = 42.0f;
  // A value that does not belong to these tables. Restoring must bring it back as it was, so
  // recomputing the checksum on the way would be noticed.
  Image().checksum = 0xDEADBEEF;
  const Hiscore_Image before = Image();
  for (const char *file : {"missing.dat", "short.dat", "flipped.dat", "other_folder.dat", "earlier.dat"}) {
    SCOPED_TRACE(file);
    bool existed = Scratch_Folder::Exists(file);
    g_messages.clear();
    // Returns 1 even though the import failed: the result tells whether the message could be
    // shown, and the message tells how the import went.
    EXPECT_EQ(D3DHiscore.Import(file, 0), 1);
    EXPECT_TRUE(Image_Is(before));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "IMPORT FAILED");
    EXPECT_EQ(Scratch_Folder::Exists(file), existed) << "an import file is never moved";
  }
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << Scratch_Folder::Log();
}

TEST_F(Hiscore_File, ImportFailsWhenItsMessageCannotBeShown) {
  D3DHiscore.display_message = &Refuse_Message;
  EXPECT_EQ(D3DHiscore.Import("missing.dat", 0), 0);
  EXPECT_NE(Scratch_Folder::Log().find("Hiscore::Import = D3DControls.Display_Generic_Message FAILED"),
            std::string::npos);
}

TEST_F(Hiscore_File, LocalToWorldAddsLocalEntriesAndOnlyThisMonthsToTheMonthTable) {
  Set_Table(HISCORE_LOCAL, {{"NEW", 5000}, {"OLD", 4000}, {"KNOWN", 3000}});
  // Dated in February, so OLD must reach the world table but not the month table.
  Image().table[HISCORE_LOCAL][1].month = 2;
  Set_Table(HISCORE_WORLD, {{"KNOWN", 3000}});
  Set_Table(HISCORE_MONTH, {});
  ASSERT_EQ(D3DHiscore.Local_To_World(), 1);
  Rows world = Table(HISCORE_WORLD), month = Table(HISCORE_MONTH);
  EXPECT_EQ(Rows(world.begin(), world.begin() + 3), (Rows{{"NEW", 5000}, {"OLD", 4000}, {"KNOWN", 3000}}));
  // The world table began as KNOWN, FILL1 and so on. With NEW and OLD placed above KNOWN, the
  // fourth place must be FILL1; a second KNOWN would stand there instead.
  EXPECT_EQ(world[3], Filler(1)) << "KNOWN was added twice";
  EXPECT_EQ(Rows(month.begin(), month.begin() + 2), (Rows{{"NEW", 5000}, {"KNOWN", 3000}}));
}

} // namespace
