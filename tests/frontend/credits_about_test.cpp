// The credits and about screens: when they show, what lines they spawn and when each line starts.
#include "front_end_support.h"
#include "frontend/about.h"
#include "frontend/credits.h"
#include "frontend/hiscore.h"

#include <cstdlib>
#include <cstring>

namespace {

// Drives the about and credits screens with hand-fed frame times and reads the result from the
// text list. The Frame_Move that passes a screen's delay spawns its lines together, and each text
// carries its own later start in its delay field, so one frame is enough to check the timing of a
// whole screen. The credits also depend on a count of showings and on the player's records, which
// the tests set beforehand.
constexpr float kCredits_Frame = 1.0f / 60.0f;

class Timed_Screens : public Front_End_Test {
protected:
  void SetUp() override {
    Front_End_Test::SetUp();
    D3DCredits.Reset();
    // The count of showings decides whether the testers appear, so each test starts it from
    // nought.
    D3DCredits.shown = 0;
    D3DAbout.Reset();
  }
  static const Text_Slot *With(const std::string &s) { return Text_With(s.c_str()); }
  static void Show_Credits() {
    // Text_With returns the first match from the head, so lines left from an earlier showing would
    // be found in place of the new ones.
    D3DText.Dequeue_All_Texts();
    ASSERT_EQ(D3DCredits.Start(0.0), 1);
    ASSERT_EQ(D3DCredits.Frame_Move(nullptr, kCredits_Frame), 1);
    ASSERT_EQ(D3DCredits.active, 0) << "the screen is done once its lines are out";
  }
};

TEST_F(Timed_Screens, AboutWaitsForItsDelayThenSpawnsEveryLineOnce) {
  ASSERT_EQ(D3DAbout.Start(0.5), 1);
  // Two steps of 0.3 s straddle the 0.5 s delay: nothing at 0.3, everything at 0.6.
  ASSERT_EQ(D3DAbout.Frame_Move(nullptr, 0.3f), 1);
  EXPECT_EQ(D3DText.count, 0);
  EXPECT_EQ(D3DAbout.active, 1);
  ASSERT_EQ(D3DAbout.Frame_Move(nullptr, 0.3f), 1);
  EXPECT_EQ(D3DAbout.active, 0);
  EXPECT_EQ(D3DText.count, ABOUT_LAST_STRING + 1) << "55 lines and the way back";
  const Text_Slot *first = Text_With("LINE 1"), *last = Text_With("LINE 55");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(first->position.y, -24.0f);
  EXPECT_FLOAT_EQ(last->delay, static_cast<float>(54 * ABOUT_LINE_GAP));
  EXPECT_NE(Text_With("RETURN TO INDEX"), nullptr);
  ASSERT_EQ(D3DAbout.Frame_Move(nullptr, 0.3f), 1);
  EXPECT_EQ(D3DText.count, ABOUT_LAST_STRING + 1) << "shown once per start";
  D3DAbout.Start(1.0);
  D3DAbout.Reset();
  EXPECT_EQ(D3DAbout.active, 0);
}

TEST_F(Timed_Screens, HeadingsHaveAGapBeforeAndTwiceItAfter) {
  const auto times = About::Start_Times({"@HEAD", "A", "B", "@NEXT", "C"});
  const double g = ABOUT_LINE_GAP, after = ABOUT_HEADING_GAP_AFTER;
  // A heading takes one extra gap before it: B starts at 2g + after, so @NEXT comes at 4g + after
  // rather than 3g + after, and C follows it by the heading's own gap instead of g.
  const double expected[] = {g, g + after, 2 * g + after, 4 * g + after, 4 * g + 2 * after};
  ASSERT_EQ(times.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_DOUBLE_EQ(times[i], expected[i]) << i;
}

TEST_F(Timed_Screens, AboutHeadingDropsItsMarkAndStandsLarger) {
  std::string text;
  for (int id = 0; id < 340; ++id)
    text += (id == 3 ? std::string("@STORY") : "LINE " + std::to_string(id)) + "\r\n";
  // This replaces the language file from SetUp, so it has to be loaded again before the screen
  // starts.
  Scratch_Folder::Write("String/ENGLISH.txt", text + "*");
  ASSERT_EQ(D3DString.Load(0), 1);
  D3DAbout.Start(0.0);
  ASSERT_EQ(D3DAbout.Frame_Move(nullptr, kCredits_Frame), 1);
  const Text_Slot *heading = Text_With("STORY");
  ASSERT_NE(heading, nullptr);
  EXPECT_FLOAT_EQ(heading->full_scale.x, 0.84f);
  EXPECT_FLOAT_EQ(heading->delay, static_cast<float>(3 * ABOUT_LINE_GAP));
  EXPECT_FLOAT_EQ(Text_With("LINE 4")->delay, static_cast<float>(3 * ABOUT_LINE_GAP + ABOUT_HEADING_GAP_AFTER));
  EXPECT_FLOAT_EQ(Text_With("LINE 4")->full_scale.x, 0.5631f);
}

TEST_F(Timed_Screens, TestersAreThankedOnTheSecondShowingOnly) {
  for (int showing = 0; showing < 3; ++showing) {
    SCOPED_TRACE(showing);
    Show_Credits();
    const bool thanks = showing == 1;
    for (int id = 60; id <= 63; ++id)
      EXPECT_EQ(With("LINE " + std::to_string(id)) != nullptr, thanks) << id;
    const float t = thanks ? 12.25f : 7.0f;
    ASSERT_NE(With("LINE 66"), nullptr);
    EXPECT_FLOAT_EQ(With("LINE 64")->delay, t + 3.0f);
    EXPECT_FLOAT_EQ(With("LINE 66")->delay, t + 6.0f);
    EXPECT_EQ(With("LINE 56")->position.y, -24.0f);
    // The two message lines close the credits 4 and 5 seconds after the last named line.
    const Text_Slot *tail = D3DText.tail;
    ASSERT_NE(tail, nullptr);
    EXPECT_STREQ(tail->text, "RETURN TO INDEX");
    // The way back is spawned last, so the two messages are the texts just before the tail and can
    // be checked whatever their random wording.
    EXPECT_FLOAT_EQ(tail->prev->delay, t + 11.0f);
    EXPECT_FLOAT_EQ(tail->prev->prev->delay, t + 10.0f);
  }
  EXPECT_EQ(D3DCredits.shown, 3);
}

TEST_F(Timed_Screens, CreditMessagesFromThePlayersRecords) {
  Hiscore_Image &image = D3DHiscore.image;
  std::memset(image.record_holder_1, 0, sizeof image.record_holder_1);
  std::memset(image.record_holder_2, 0, sizeof image.record_holder_2);
  std::snprintf(image.record_holder_2, sizeof image.record_holder_2, "%s", "BOB");
  D3DSettings.record.games_started = 5;
  const struct {
    int index;
    std::uint8_t mode_2;
    int record_value;
    const char *holder_1;
    const char *line_1, *line_2;
  } cases[] = {
      {0, 0, 0, "ACE", "LINE 70", "LINE 71"},      {0, 1, 0, "ACE", "ACE LINE 68", "LINE 69"},
      {0, 1, 0, "", "LINE 67 LINE 68", "LINE 69"}, {1, 0, 0, "", "LINE 72", "5 LINE 73"},
      {2, 0, 3, "", "LINE 75", "3 LINE 77 BOB"},   {2, 0, 0, "", "LINE 78", "LINE 79"},
      {3, 0, 0, "", "LINE 80", "LINE 81"},         {10, 0, 0, "", "LINE 92", "LINE 94"},
      {14, 0, 0, "", "LINE 101", "LINE 96"},       {22, 0, 0, "", "LINE 115", "LINE 107"},
      {25, 0, 0, "", "LINE 120", "LINE 119"},      {27, 0, 0, "", "LINE 123", "LINE 124"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    D3DSettings.record.game_mode_2_enabled = c.mode_2;
    image.record_value = c.record_value;
    std::snprintf(image.record_holder_1, sizeof image.record_holder_1, "%s", c.holder_1);
    std::string a, b;
    ASSERT_EQ(D3DCredits.Random_Credit_Message(c.index, a, b), 1);
    EXPECT_EQ(a, c.line_1);
    EXPECT_EQ(b, c.line_2);
  }

  // A random message is case rand() % 28 of the program's generator.
  std::srand(1234);
  const int expected = std::rand() % CREDITS_MESSAGES;
  // The same seed again gives the call the number just drawn, so the test holds whatever sequence
  // the library's rand() yields.
  std::srand(1234);
  std::string a, b, want_a, want_b;
  D3DCredits.Random_Credit_Message(-1, a, b);
  D3DCredits.Random_Credit_Message(expected, want_a, want_b);
  EXPECT_EQ(a, want_a);
  EXPECT_EQ(b, want_b);
}

} // namespace
