#include "shell/error_log.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

class Error_Log_Test : public ::testing::Test {
protected:
  void SetUp() override {
    D3DError_Log.Reset_State();
    ASSERT_EQ(Setup_Error_Log(), 1);
  }
  void TearDown() override { D3DError_Log.Reset_State(); }
  Scratch_Folder folder_;
};

TEST_F(Error_Log_Test, LinesCarryTimePrefixAndCrLf) {
  D3DError_Log.Log_Printf("Hello %d", 42);
  std::string text = Scratch_Folder::Read("error_log.txt");
  EXPECT_TRUE(std::regex_search(text, std::regex("\\r\\n\\d+:\\d+:\\d+:\\d+ Hello 42\\r\\n")));
  // The first line is the date stamp with its own CR LF suffix, then a time-prefixed CR LF.
  EXPECT_TRUE(std::regex_search(text, std::regex("^\\d+:\\d+:\\d+:\\d+ \\d+:\\d+:\\d+, [A-Z][a-z]+day [A-Z][a-z]+ \\d+, \\d{4}\\r\\n\\r\\n")));
  EXPECT_NE(text.find("Operating System \t "), std::string::npos);
}

TEST_F(Error_Log_Test, IndentFollowsDepthWithinLimits) {
  struct Case {
    int depth;
    int blanks;
  };
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{21, 20}, Case{30, 20}}) {
    D3DError_Log.depth = c.depth;
    D3DError_Log.Log_Printf("depth %d", c.depth);
  }
  D3DError_Log.depth = 0;
  auto lines = Scratch_Folder::Log_Lines();
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{21, 20}, Case{30, 20}}) {
    std::string want = std::string(c.blanks, ' ') + "depth " + std::to_string(c.depth);
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
  }
}

TEST_F(Error_Log_Test, TracingWritesEnterAndExitOncePerMethod) {
  auto traced = [] { TRACE_METHOD("Aliens::Cleanup"); };
  traced();
  traced();
  auto lines = Scratch_Folder::Log_Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Enter Aliens::Cleanup"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Exit  Aliens::Cleanup"), 1);
  EXPECT_EQ(D3DError_Log.depth, 0);
}

TEST_F(Error_Log_Test, FirstErrorIsKept) {
  D3DError_Log.Error_Printf("first %s", "one");
  D3DError_Log.Error_Printf("second");
  EXPECT_STREQ(D3DError_Log.first_error, "first one");
  EXPECT_EQ(D3DError_Log.first_error_seen, 1);
}

TEST_F(Error_Log_Test, CapStopsLoggingAndMarksOverflow) {
  // Fill the file to 95,700 bytes: a further 60-byte line no longer fits under the cap.
  long size = std::ftell(D3DError_Log.file);
  std::string filler(95700 - size, 'x');
  std::fwrite(filler.data(), 1, filler.size(), D3DError_Log.file);
  std::fflush(D3DError_Log.file);
  EXPECT_EQ(D3DError_Log.Log_Printf("%s", std::string(40, 'y').c_str()), 0);
  EXPECT_EQ(D3DError_Log.overflow, 1);
  EXPECT_EQ(D3DError_Log.logging_on, 0);
  EXPECT_EQ(Scratch_Folder::Read("error_log.txt").size(), 95700u);
}

TEST_F(Error_Log_Test, OverLongTextIsRefusedNotCut) {
  std::string long_text(261, 'z');
  EXPECT_EQ(Save_Error_Log_To_File("error_log.txt", long_text.c_str(), 0), 0);
  EXPECT_EQ(Save_Error_Log_To_File("error_log.txt", "", 0), 1);
  EXPECT_EQ(Save_Error_Log_To_File("", "text", 0), 0);
  // The printf forms cut at 260 characters instead.
  D3DError_Log.Log_Printf("%s", long_text.c_str());
  auto lines = Scratch_Folder::Log_Lines();
  EXPECT_EQ(lines.back().size(), 260u);
}

TEST_F(Error_Log_Test, DeferredRowsKeepTheLastInRow29) {
  for (int i = 0; i < 40; ++i) D3DError_Log.Defer_Printf("row %d", i);
  EXPECT_EQ(D3DError_Log.deferred_count, 29);
  EXPECT_STREQ(D3DError_Log.deferred[0], "row 0");
  EXPECT_STREQ(D3DError_Log.deferred[28], "row 28");
  EXPECT_STREQ(D3DError_Log.deferred[29], "row 39");
}

TEST_F(Error_Log_Test, CloseAppendsAndReopenNeverOverwrites) {
  D3DError_Log.Log_Printf("before close");
  D3DError_Log.Close();
  // A late line reopens the file for appending: the head of the log stays.
  D3DError_Log.logging_on = 1;
  D3DError_Log.Log_Printf("after close");
  auto lines = Scratch_Folder::Log_Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "before close"), lines.end());
  EXPECT_EQ(lines.back(), "after close");
}

} // namespace
