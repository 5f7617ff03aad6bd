/*
 * Writes small language files into a scratch folder, loads them through the global D3DString and
 * checks the texts, the stored language setting, the log and the player's notice. The parsing
 * tests use English, which is accepted at whatever length, while another language must have
 * STRING_COUNT lines or English replaces it. Each test ends by freeing the texts and comparing the
 * allocation total with the one taken at its start.
 */
#include "shell/language.h"

#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class Language : public ::testing::Test {
protected:
  // The allocation total is noted after the reset and the cap, so that neither of them can shift
  // the balance checked in TearDown.
  void SetUp() override {
    Reset_All();
    R3AVuzi.Set_Malloc_Cap(96);
    malloc_before_ = R3AVuzi.malloc_total;
    D3DSettings.record.language = 0;
  }
  // Cleanup must return the total to its starting value even after a failed load or several loads
  // in one test.
  void TearDown() override {
    D3DString.Cleanup();
    EXPECT_EQ(R3AVuzi.malloc_total, malloc_before_) << "the texts were not given back";
  }
  // Copies the texts into strings, so a whole list can be compared at once and the comparison does
  // not depend on D3DString's memory.
  static std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < D3DString.string_count; ++i) texts.emplace_back(D3DString.Get(static_cast<int>(i)));
    return texts;
  }

  // As a member it exists before SetUp and until after TearDown, so the files are there for the
  // whole test.
  Scratch_Folder folder_;
  std::uint64_t malloc_before_ = 0;
};

struct File_Case {
  const char *what;
  std::string bytes;
  std::vector<std::string> texts; // empty: the load fails
};

TEST_F(Language, LinesBecomeTextsUpToTheEndMark) {
  // A line's last character is dropped as if it were the CR: "A\r\n" gives "A", but "AB\n" also
  // gives "A". A line cut off by the end mark is not kept, so "B*C" adds nothing. The s suffix
  // keeps the bytes after a NUL, and the 0xFF literal is split because the following C would be
  // read as another hex digit.
  const File_Case cases[] = {
      {"two lines and the end mark", "A\r\nB\r\n*\r\n", {"A", "B"}},
      {"an empty line is an empty text", "A\r\n\r\nB\r\n*", {"A", "", "B"}},
      {"nothing after the end mark is read", "A\r\n*\r\nB\r\n", {"A"}},
      {"an end mark inside a line ends the list there", "A\r\nB*C\r\nD\r\n", {"A"}},
      {"bare LF line ends lose each line's last character", "AB\nCD\n*\n", {"A", "C"}},
      {"no end mark: the file's end ends the list", "A\r\nB\r\n", {"A", "B"}},
      {"a last line without a line end still counts", "A\r\nBC", {"A", "B"}},
      // NULs end lines as LF does; the index must stay on the lines the count saw.
      {"NUL bytes end lines", "A\r\n\0\0B\r\n*"s, {"A", "", "", "B"}},
      {"bare LF empty lines keep their places", "AB\n\n\nCD\n*", {"A", "", "", "C"}},
      {"a 0xFF byte ends the list",
       "A\r\nB\xff"
       "C\r\nD\r\n*",
       {"A"}},
      {"an end mark first gives no texts", "*A\r\n", {}},
      {"a 0xFF byte first gives no texts", "\xff", {}},
      {"an empty file gives no texts", "", {}},
  };
  for (const File_Case &c : cases) {
    Scratch_Folder::Write("String/ENGLISH.txt", c.bytes);
    int loaded = D3DString.Load(0);
    // An empty expected list means that the load reports failure and leaves no text behind, not
    // that it succeeds with zero texts.
    if (c.texts.empty()) {
      EXPECT_EQ(loaded, 0) << c.what;
      EXPECT_EQ(D3DString.Get(0), nullptr) << c.what;
    } else {
      ASSERT_EQ(loaded, 1) << c.what;
      EXPECT_EQ(Texts(), c.texts) << c.what;
    }
    D3DString.Cleanup();
  }
}

TEST_F(Language, GetOutsideTheTextsIsNull) {
  EXPECT_EQ(D3DString.Get(0), nullptr);
  Scratch_Folder::Write("String/ENGLISH.txt", "A\r\nB\r\n*");
  ASSERT_EQ(D3DString.Load(0), 1);
  EXPECT_STREQ(D3DString.Get(1), "B");
  EXPECT_EQ(D3DString.Get(2), nullptr);
  EXPECT_EQ(D3DString.Get(-1), nullptr);
}

// A missing file is an ordinary fallback, so no error may be shown. The setting is rewritten to 0
// so that it names the language really in use.
TEST_F(Language, AMissingLanguageFallsBackToEnglishAndStoresIt) {
  Scratch_Folder::Write("String/ENGLISH.txt", "Hello\r\n*");
  D3DSettings.record.language = 3;
  ASSERT_EQ(D3DString.Load(3), 1);
  EXPECT_STREQ(D3DString.Get(0), "Hello");
  EXPECT_EQ(D3DSettings.record.language, 0u);
  EXPECT_FALSE(Scratch_Folder::Error_Seen());
}

// A whole language file: `first` on line 0, then numbered lines up to `count`.
std::string Language_Text(const std::string &first, int count) {
  std::string text = first + "\r\n";
  for (int i = 1; i < count; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  return text + "*";
}

TEST_F(Language, APresentLanguageIsUsed) {
  Scratch_Folder::Write("String/ENGLISH.txt", "Hello\r\n*");
  // German needs its full line count to be accepted here, while the one-line English file beside
  // it is enough for the second load.
  Scratch_Folder::Write("String/GERMAN.txt", Language_Text("Hallo", STRING_COUNT));
  D3DSettings.record.language = 1;
  ASSERT_EQ(D3DString.Load(1), 1);
  EXPECT_STREQ(D3DString.Get(0), "Hallo");
  EXPECT_EQ(D3DSettings.record.language, 1u);
  // Loading another language frees the one before.
  ASSERT_EQ(D3DString.Load(0), 1);
  EXPECT_STREQ(D3DString.Get(0), "Hello");
}

// A translation with a line lost would show every later text against the wrong id, or none.
TEST_F(Language, ALanguageWithTooFewLinesIsRefusedWithALineAndEnglishUsed) {
  Scratch_Folder::Write("String/ENGLISH.txt", Language_Text("Hello", STRING_COUNT));
  Scratch_Folder::Write("String/GERMAN.txt", Language_Text("Hallo", STRING_COUNT - 1));
  D3DSettings.record.language = 1;
  ASSERT_EQ(D3DString.Load(1), 1);
  EXPECT_STREQ(D3DString.Get(0), "Hello");
  EXPECT_EQ(D3DSettings.record.language, 0u);
  // The numbers are written out, with 340 standing for STRING_COUNT and 339 for one line fewer.
  // Changing STRING_COUNT means changing these messages and the notices in the next test.
  EXPECT_TRUE(Scratch_Folder::Log().find("GERMAN.txt has 339 lines, the game needs 340: using English instead") !=
              std::string::npos)
      << Scratch_Folder::Log();
}

// A short file leaves menus blank: the player is told on the title, and the log names the file.
TEST_F(Language, AShortLanguageFileIsToldToThePlayer) {
  const struct {
    unsigned language;
    int english_lines, german_lines;
    const char *notice;
  } cases[] = {
      {0, 10, STRING_COUNT, "ENGLISH has only 10 of its 340 lines"},
      {1, STRING_COUNT, 10, "GERMAN has only 10 of its 340 lines - English is used"},
      {1, 10, 10, "GERMAN has only 10 of its 340 lines - English is used"},
  };
  for (const auto &c : cases) {
    Scratch_Folder::Write("String/ENGLISH.txt", Language_Text("Hello", c.english_lines));
    Scratch_Folder::Write("String/GERMAN.txt", Language_Text("Hallo", c.german_lines));
    // Clears notices from the previous case, so the one taken below belongs to this load. In the
    // third case both files are short, and the first notice taken must be about German, the
    // language that was asked for.
    D3DError_Log.notice_count = 0;
    D3DSettings.record.language = c.language;
    ASSERT_EQ(D3DString.Load(c.language), 1) << c.notice;
    EXPECT_STREQ(D3DString.Get(0), "Hello");
    char notice[ERROR_LOG_TEXT_SIZE] = {};
    ASSERT_TRUE(D3DError_Log.Take_Notice(notice, sizeof notice)) << c.notice;
    EXPECT_STREQ(notice, c.notice);
  }
  EXPECT_NE(Scratch_Folder::Log().find("String\\ENGLISH.txt has 10 lines, the game needs 340"), std::string::npos);
}

// Valid numbers are 0 to 4. A bad stored setting such as 9 is logged and replaced by 0, and the
// load still succeeds.
TEST_F(Language, AnInvalidLanguageNumberLoadsEnglishSoTheGameStarts) {
  Scratch_Folder::Write("String/ENGLISH.txt", "Hello\r\n*");
  D3DSettings.record.language = 9;
  EXPECT_EQ(D3DString.Load(9), 1);
  EXPECT_STREQ(D3DString.Get(0), "Hello");
  EXPECT_EQ(D3DSettings.record.language, 0u);
  EXPECT_NE(Scratch_Folder::Log().find("String::Load - INVALID language - 9 expect 0..4"), std::string::npos);
}

TEST_F(Language, WithoutTheEnglishFileTheLoadFails) {
  EXPECT_EQ(D3DString.Load(0), 0);
  // Language 2 has no file either, so its fallback to English finds nothing and this load fails
  // like the direct one.
  EXPECT_EQ(D3DString.Load(2), 0);
  EXPECT_NE(Scratch_Folder::Log().find("String::Load R3AVuzi.File_Exists String\\ENGLISH.txt FAILED"),
            std::string::npos);
}

} // namespace
