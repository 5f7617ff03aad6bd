/*
 * Tests the error log by writing through the one global log object and reading the file back from
 * a scratch folder. The fixture resets that object and sets up the log before each test, since
 * depth, the logging switch, the first error and the deferred rows would otherwise carry over.
 * Some tests also write filler straight to the log's file to bring it near its size cap. The last
 * part checks how a function finds its own name, and that a failure line joins it with the name of
 * the failed call.
 */
#include "shell/error_log.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// The folder is a member, so it exists before SetUp and is removed only after TearDown has reset
// the log that writes into it.
class Error_Log_Test : public ::testing::Test {
protected:
  void SetUp() override {
    D3DError_Log.Reset_State();
    ASSERT_EQ(Setup_Error_Log(), 1);
  }
  void TearDown() override { D3DError_Log.Reset_State(); }
  Scratch_Folder folder_;
};

// "h:m:s:ms " at the start of a line: four numbers separated by colons, then a blank.
bool Has_Time_Prefix(const std::string &line) {
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    // A group may have any number of digits but not none: "9:5:30:120 " passes, while "9::30:120 "
    // fails at the second group. The end of the line before a separator fails too.
    std::size_t digits = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at, ++digits;
    if (digits == 0 || at >= line.size() || line[at] != (part < 3 ? ':' : ' ')) return false;
    ++at;
  }
  return true;
}

TEST_F(Error_Log_Test, LinesCarryTimePrefixAndCrLf) {
  D3DError_Log.Log_Printf("Hello %d", 42);
  std::string text = Scratch_Folder::Read("error_log.txt");
  std::size_t hello = text.find("Hello 42\r\n");
  ASSERT_NE(hello, std::string::npos);
  // Searches backwards for the CR LF that ends the line before; the 2 added below steps over it to
  // the start of this line.
  std::size_t line_start = text.rfind("\r\n", hello);
  ASSERT_NE(line_start, std::string::npos);
  EXPECT_TRUE(Has_Time_Prefix(text.substr(line_start + 2)));
  // The first line is the date stamp with its own CR LF suffix, then the line's CR LF.
  ASSERT_TRUE(Has_Time_Prefix(text));
  // The stamp's own CR LF and that of the line stand together, so the first double pair ends the
  // date line.
  std::size_t first_end = text.find("\r\n\r\n");
  ASSERT_NE(first_end, std::string::npos);
  const std::string first = text.substr(0, first_end);
  // All English weekday names end in "day", and ", 20" is the start of a year from 2000 on, so the
  // check holds on whichever day it runs.
  EXPECT_NE(first.find("day "), std::string::npos) << first;
  EXPECT_NE(first.find(", 20"), std::string::npos) << first;
  EXPECT_NE(text.find("Operating System \t "), std::string::npos);
}

TEST_F(Error_Log_Test, IndentFollowsDepthWithinLimits) {
  struct Case {
    int depth;
    int blanks;
  };
  // The indent is the depth less one, held between 0 and 20: depth 2 gives 1 blank, 21 gives 20,
  // and 30 still gives 20.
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
  // Both calls go through the same traced body, so only the first may write its pair of lines. The
  // depth must return to 0 after the silent call as well.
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
  // The filler makes up the difference to the present file position and goes straight to the file,
  // past the log's own checks. The flush lets the later read see it.
  std::string filler(95700 - size, 'x');
  std::fwrite(filler.data(), 1, filler.size(), D3DError_Log.file);
  std::fflush(D3DError_Log.file);
  EXPECT_EQ(D3DError_Log.Log_Printf("%s", std::string(40, 'y').c_str()), 0);
  EXPECT_EQ(D3DError_Log.overflow, 1);
  EXPECT_EQ(D3DError_Log.logging_on, 0);
  // The size is unchanged: the refused line left nothing behind, not even a part of itself.
  EXPECT_EQ(Scratch_Folder::Read("error_log.txt").size(), 95700u);
}

TEST_F(Error_Log_Test, TheCapEndsTheLogWithOneLastLineAndNothingAfterIt) {
  // Room for a last line, not for a further ordinary one.
  long size = std::ftell(D3DError_Log.file);
  // Leaves 20 bytes before the room kept for the last line, too few for 40 characters and their
  // time prefix.
  std::string filler(ERROR_LOG_SIZE_CAP - ERROR_LOG_LAST_LINE_ROOM - 20 - size, 'x');
  std::fwrite(filler.data(), 1, filler.size(), D3DError_Log.file);
  std::fflush(D3DError_Log.file);
  EXPECT_EQ(D3DError_Log.Log_Printf("%s", std::string(40, 'y').c_str()), 0);
  EXPECT_EQ(D3DError_Log.overflow, 1);
  // With logging stopped this text no longer reaches the file, but it is still kept in memory as
  // the first error.
  D3DError_Log.Error_Printf("an error after the cap");
  D3DError_Log.Close();
  const std::string text = Scratch_Folder::Read("error_log.txt");
  EXPECT_LT(static_cast<long>(text.size()), ERROR_LOG_SIZE_CAP);
  auto lines = Scratch_Folder::Log_Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "The error log is full (95739 bytes): nothing more is written this run");
  EXPECT_EQ(text.find("yyyy"), std::string::npos);
  EXPECT_STREQ(D3DError_Log.first_error, "an error after the cap") << "the first error is still shown at the end";
}

TEST_F(Error_Log_Test, ALineLoggedOnceIsWrittenOnlyTheFirstTimeItsTextComes) {
  for (int i = 0; i < 3; ++i) {
    D3DError_Log.Log_Once_Printf("in view at %d", 1);
    // The same format with another number counts as a new line, because the finished text is what
    // gets remembered and not the format.
    D3DError_Log.Log_Once_Printf("in view at %d", 2);
    D3DError_Log.Log_Printf("plain");
  }
  auto lines = Scratch_Folder::Log_Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "in view at 1"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "in view at 2"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "plain"), 3);
  // A fresh run remembers nothing.
  D3DError_Log.Reset_State();
  ASSERT_EQ(Setup_Error_Log(), 1);
  D3DError_Log.Log_Once_Printf("in view at %d", 1);
  lines = Scratch_Folder::Log_Lines();
  // Still one and not two, so setting up the log again also began a new file.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "in view at 1"), 1);
}

TEST_F(Error_Log_Test, OverLongTextIsRefusedNotCut) {
  // One character more than the 260 that a line may hold.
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
  // Rows 0 to 28 fill the counted places. From row 29 on each new one overwrites the last place,
  // so after 40 rows it holds row 39 and the count stays at 29.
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
  // The file is closed at this point, so the write has to open it again without truncating it.
  D3DError_Log.Log_Printf("after close");
  auto lines = Scratch_Folder::Log_Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "before close"), lines.end());
  EXPECT_EQ(lines.back(), "after close");
}

} // namespace

namespace {

// Each kind of function the game logs from, asking for its own name the way a log line does.
struct Named_Here {
  std::string from_constructor;
  // A constructor cannot return the name, so it is stored while the member is initialised.
  Named_Here() : from_constructor(Here().text) {}
  std::string Method() const { return Here().text; }
  static std::string Static_Method() { return Here().text; }
  std::string From_Lambda() const {
    // Two lambdas deep, yet the expected name is that of the enclosing method.
    auto inner = [] { return [] { return std::string(Here().text); }(); };
    return inner();
  }
  template <int N> std::string Template_Method() { return Here().text; }
};

// The expected name drops the template arguments. The test uses a pair as T, whose own brackets
// and comma must not confuse the search for the name.
template <typename T, int N> struct Named_Template {
  std::string Method(T) { return Here().text; }
};

std::string Free_Function_Here(int, const char *) { return Here().text; }

TEST(Function_Name_Test, NamesTheFunctionALineIsWrittenIn) {
  Named_Here named;
  Named_Template<std::pair<int, long>, 3> templated;
  const struct {
    std::string got;
    const char *want;
  } cases[] = {
      {named.Method(), "Named_Here::Method"},
      {Named_Here::Static_Method(), "Named_Here::Static_Method"},
      {named.from_constructor, "Named_Here::Named_Here"},
      {named.From_Lambda(), "Named_Here::From_Lambda"},
      {named.Template_Method<4>(), "Named_Here::Template_Method"},
      {templated.Method({}), "Named_Template::Method"},
      {Free_Function_Here(1, "x"), "Free_Function_Here"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.got, c.want);
}

TEST_F(Error_Log_Test, FailHereNamesTheCallerAndTheCallee) {
  struct Caller {
    // The result is passed on as the method's own return value, so a failure can be logged and
    // returned as 0 in one statement.
    static int Load() { return Fail_Here("D3DMesh.Load"); }
  };
  EXPECT_EQ(Caller::Load(), 0);
  std::string text = Scratch_Folder::Read("error_log.txt");
  EXPECT_NE(text.find("Caller::Load - D3DMesh.Load FAILED\r\n"), std::string::npos) << text;
  // An exact match, unlike the search in the file: the function that encloses this local struct
  // must not appear in front of the name.
  EXPECT_STREQ(D3DError_Log.first_error, "Caller::Load - D3DMesh.Load FAILED");
}

} // namespace
