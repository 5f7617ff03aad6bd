// The spreads of effects and structures are written against a 15-bit generator. The C library's rand()
// runs to 31 bits here, so a raw difference of two draws scales a quarter-unit spark spread out to
// thousands of units. Every spread goes through effects/effect_random.h; this check keeps it so.
#include "effects/effect_random.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Random_Spread_Test, NoSourceTakesARawDifferenceOfTwoDraws) {
  namespace fs = std::filesystem;
  const std::regex raw(R"(rand\(\)\s*-\s*(std::)?rand\(\))");
  std::vector<std::string> found;
  int files = 0;
  for (const char *folder :
       {"graphics", "effects", "player", "world", "frontend", "app", "shell", "sound", "platform", "tools"}) {
    const fs::path root = fs::path(ZORUN_SOURCE_DIR) / folder;
    if (!fs::is_directory(root)) continue;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number)
        if (std::regex_search(line, raw)) found.push_back(entry.path().string() + ":" + std::to_string(number));
    }
  }
  EXPECT_GT(files, 100) << "the source tree was not found";
  for (const std::string &where : found) ADD_FAILURE() << "a raw rand() - rand() spread at " << where;
}

TEST(Random_Spread_Test, TheHelperStaysWithinOneEvenWithAWideGenerator) {
  // glibc's rand() gives 31 bits: the helper must still land in -1..1.
  std::srand(12345);
  float lowest = 0.0f, highest = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float s = Effect_Spread();
    lowest = std::min(lowest, s);
    highest = std::max(highest, s);
  }
  EXPECT_GE(lowest, -1.0f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_LT(lowest, -0.5f);
  EXPECT_GT(highest, 0.5f);
}

} // namespace
