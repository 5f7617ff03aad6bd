// The language files built from data/strings/strings.txt.
#include "tools/text_strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Built from the source directory, so the test finds the file whatever directory it is started in.
const std::string kSource =
    (std::filesystem::path(ZORUN_SOURCE_DIR) / "data" / "strings" / "strings.txt")
        .string();

// Binary mode matters here: the tests check the CR LF line ends themselves. A missing file reads
// as an empty string.
std::string Read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Splits a language file the way the game's loader does: CR LF lines up to the line holding '*'.
std::vector<std::string> Lines(const std::string &file, bool &ended, bool &crlf_everywhere) {
  std::vector<std::string> lines;
  ended = false;
  crlf_everywhere = true;
  std::size_t at = 0;
  while (at < file.size()) {
    const std::size_t lf = file.find('\n', at);
    // Text after the last LF is dropped, and without an end mark before it `ended` stays false.
    if (lf == std::string::npos) break;
    std::string line = file.substr(at, lf - at);
    at = lf + 1;
    if (line.empty() || line.back() != '\r')
      crlf_everywhere = false;
    else
      line.pop_back();
    if (line.find('*') != std::string::npos) {
      // The mark counts only when it stands alone on the very last line. "A\r\n*\r\n" gives the
      // one line "A" and a true `ended`; a '*' inside a text, or anything after the mark, stops
      // the reading with `ended` false. The marked line itself is not returned.
      ended = line == "*" && at == file.size();
      break;
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(Text_Strings, Every_Language_Has_The_Same_Ids_And_The_End_Mark) {
  std::array<std::string, TEXT_LANGUAGE_COUNT> files;
  std::string error;
  ASSERT_TRUE(Text_Build_Language_Files(Read(kSource), files, error)) << error;
  std::vector<std::vector<std::string>> languages;
  for (int l = 0; l < TEXT_LANGUAGE_COUNT; ++l) {
    bool ended = false, crlf = false;
    languages.push_back(Lines(files[l], ended, crlf));
    EXPECT_TRUE(ended) << kText_Language_Names[l] << " lacks its final '*' line";
    EXPECT_TRUE(crlf) << kText_Language_Names[l] << " has a line without CR LF";
    EXPECT_EQ(languages.back().size(), static_cast<std::size_t>(TEXT_STRING_COUNT)) << kText_Language_Names[l];
  }
  for (int id = 0; id < TEXT_STRING_COUNT; ++id) {
    // An empty line stands for an unused id. The first language is the reference: the others must
    // have text for exactly the same ids, or a screen would show a blank in one language.
    const bool english = !languages[0][id].empty();
    for (int l = 1; l < TEXT_LANGUAGE_COUNT; ++l)
      EXPECT_EQ(!languages[l][id].empty(), english) << "id " << id << " in " << kText_Language_Names[l];
    if (english) {
      // If the second language lacks the text, index 0 reads the string's terminator, which counts
      // as no heading mark.
      EXPECT_EQ(languages[0][id][0] == '@', languages[1][id][0] == '@') << "heading mark of id " << id;
    }
  }
  // Texts the screens fetch by id: a few spot checks of the numbering.
  EXPECT_EQ(languages[0][176], "GAME OVER");
  EXPECT_EQ(languages[0][338], "OFF");
  EXPECT_EQ(languages[0][339], "ABORT THIS GAME?");
  EXPECT_EQ(languages[1][327], "JA");
  EXPECT_EQ(languages[0][1], "@ZORUN");
}

TEST(Text_Strings, Wrong_Sources_Are_Refused_With_Their_Line) {
  struct Case {
    const char *source;
    // Only a fragment of the message, looked for anywhere in it.
    const char *expected;
  };
  // Each source breaks one rule. 340 is one past the last id, 339. The '@' is refused for id 125
  // but accepted for id 3 further down, so whether it is allowed depends on the id.
  const Case cases[] = {
      {"[5]\nEN A\nDE A\nFR A\nES A\n", "lacks a language"},
      {"[5]\nALL A\n[5]\nALL B\n", "given twice"},
      {"[340]\nALL A\n", "ID 0..339"},
      {"[x]\nALL A\n", "ID 0..339"},
      {"ALL A\n", "before the first [ID]"},
      {"[5]\nEN A\nEN B\n", "gives EN twice"},
      {"[5]\nXX A\n", "starts with EN"},
      {"[5]\nALL 50% OFF\n", "cannot draw the character '%'"},
      {"[5]\nALL STAR * MARK\n", "cannot draw the character '*'"},
      {"[125]\nALL @HEADING\n", "cannot draw the character '@'"},
      {"[5]\nALL "
       "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789\n",
       "longer than 99"},
  };
  for (const Case &c : cases) {
    std::array<std::string, TEXT_LANGUAGE_COUNT> files;
    std::string error;
    EXPECT_FALSE(Text_Build_Language_Files(c.source, files, error)) << c.source;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(error.rfind("strings.txt:", 0), 0u) << error;
  }
  // A heading mark is fine on the about screen and an unlisted id is an empty line.
  std::array<std::string, TEXT_LANGUAGE_COUNT> files;
  std::string error;
  ASSERT_TRUE(Text_Build_Language_Files("[3]\nALL @HEADING\n", files, error)) << error;
  // Ids 0 to 2 are not listed and give three bare CR LF, 6 characters; the heading line takes 10
  // and the empty id 4 takes 2, together 18. Reading the fifth file also shows that ALL reaches
  // the later languages.
  EXPECT_EQ(files[4].substr(0, 18), "\r\n\r\n\r\n@HEADING\r\n\r\n");
}

} // namespace
