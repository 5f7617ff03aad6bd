// The name filter: trimming, cutting listed words wherever and however often they stand, and the
// name that is left when nothing is.
#include "frontend/filter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

TEST(Name_Filter, CleansNames) {
  const struct {
    const char *name, *clean;
  } cases[] = {
      {"  ABC  ", "ABC"},
      {"", "LOVE"},
      {"   ", "LOVE"},
      {"FUCK", "LOVE"},
      {"SHITBITCH", "LOVE"},
      {"ASHITBSHITC", "ABC"},    // a word twice goes twice
      {"FUSHITCK", "LOVE"},      // cutting a later word joins an earlier one: cut too
      {"fuck you", " YOU"},      // any case; the blank left behind stays
      {"A B  F U C K", "A B  "}, // spelled out with blanks
      {"AL  BERT", "AL  BERT"},  // inner blanks of a clean name stay
      {"TORPEDO SCRAPPY JANUS", "TORPEDO SCRAPPY JANUS"},
  };
  for (const auto &c : cases) {
    std::string name = c.name;
    ASSERT_EQ(D3DFilter.Clean(name), 1) << c.name;
    std::string upper = name;
    for (char &ch : upper)
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(upper, c.clean) << c.name;
  }
}

TEST(Name_Filter, CleansAFixedBufferInPlaceWithinItsSize) {
  char name[24];
  std::memset(name, 'Q', sizeof name); // no end inside the buffer
  ASSERT_EQ(D3DFilter.Clean(name, sizeof name), 1);
  EXPECT_EQ(std::string(name), std::string(23, 'Q'));
  char small[8] = "  PISS ";
  ASSERT_EQ(D3DFilter.Clean(small, sizeof small), 1);
  EXPECT_STREQ(small, "LOVE");
  char tiny[4] = "ABC";
  EXPECT_EQ(D3DFilter.Clean(tiny, sizeof tiny), 0) << "no room for the name a cleaned-out one gets";
}

TEST(Name_Filter, FindAndRemoveCountFromOne) {
  EXPECT_EQ(Filter::Find("ABCABC", "CA"), 3);
  EXPECT_EQ(Filter::Find("ABC", "abc"), 1);
  EXPECT_EQ(Filter::Find("AB", "ABC"), -1);
  EXPECT_EQ(Filter::Find("ABC", ""), -1);
  std::string text = "ABCDEF";
  ASSERT_EQ(Filter::Remove_From_String(text, "CD", 3), 1);
  EXPECT_EQ(text, "ABEF");
  ASSERT_EQ(Filter::Remove_From_String(text, "XY", 9), 1);
  EXPECT_EQ(text, "ABEF") << "a place past the end changes nothing";
  EXPECT_EQ(Filter::Remove_From_String(text, "LONGER", 1), 0);
}

TEST(Name_Filter, WordListKeepsItsForm) {
  for (std::size_t i = 0; i < kFilter_Word_Count; ++i) {
    const std::string word = kFilter_Words[i];
    EXPECT_GE(word.size(), 4u) << word;
    EXPECT_LE(word.size(), static_cast<std::size_t>(FILTER_WORD_MAX)) << word;
    for (char c : word)
      EXPECT_TRUE(c >= 'A' && c <= 'Z') << word;
  }
}

} // namespace
