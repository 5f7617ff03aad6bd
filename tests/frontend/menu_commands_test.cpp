// The window menu's commands that reach the front end: the hiscore table, the credits and the stars'
// refill, each acting once per arming of its gate, and only over attract play.
#include "app/menu.h"
#include "effects/stars.h"
#include "front_end_support.h"
#include "frontend/credits.h"
#include "frontend/hiscore.h"

namespace {

// Arms both gates before each test and resets the credits, so a command finds nothing left over
// from an earlier test. The tests arm a gate again by hand where they need another press.
class Menu_Commands : public Front_End_Test {
protected:
  void SetUp() override {
    Front_End_Test::SetUp();
    D3DGlobals.gate_hiscores = D3DGlobals.gate_credits = 1;
    D3DCredits.Reset();
  }
  static int Command(int id) {
    bool pass_on = false;
    return D3DMenu.Command(id, pass_on);
  }
  // Counts the log entries since the log began, so a test compares running totals: a total that
  // stays at 1 means that the last command showed nothing.
  static int Tables_Shown() {
    const std::string log = Scratch_Folder::Log();
    int n = 0;
    for (std::size_t at = log.find("SCREEN hiscore table"); at != std::string::npos;
         at = log.find("SCREEN hiscore table", at + 1))
      ++n;
    return n;
  }
};

TEST_F(Menu_Commands, TheHiscoreTableShowsOncePerArmingAndNotDuringAGame) {
  ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
  ASSERT_EQ(Command(IDM_SHOW_HISCORES), 1);
  EXPECT_EQ(Tables_Shown(), 1);
  EXPECT_GT(D3DText.count, 10) << "the heading and ten rows";
  EXPECT_EQ(D3DGlobals.gate_hiscores, 0);
  ASSERT_EQ(Command(IDM_SHOW_HISCORES), 1);
  EXPECT_EQ(Tables_Shown(), 1) << "a held key shows it once";

  // With the gate armed again, only the running game can hold the table back.
  D3DGlobals.gate_hiscores = 1;
  D3DPlayer.players[0].autoplaying = 0; // a game is running
  ASSERT_EQ(Command(IDM_SHOW_HISCORES), 1);
  EXPECT_EQ(Tables_Shown(), 1);
}

TEST_F(Menu_Commands, EachPressOverATableShowsTheNextAndAFreshPressStartsWithTheLocalOne) {
  ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
  D3DHiscore.table_mode = HISCORE_MONTH; // where the last visit left it
  for (const char *heading : {"LINE 320", "LINE 244", "LINE 245", "LINE 320"}) {
    SCOPED_TRACE(heading);
    D3DGlobals.gate_hiscores = 1;
    ASSERT_EQ(Command(IDM_SHOW_HISCORES), 1);
    EXPECT_NE(Text_With(heading), nullptr);
  }
  // With its texts gone no table is on screen, so the next press counts as fresh, whatever
  // table_mode says.
  D3DText.Dequeue_All_Texts();
  D3DHiscore.table_mode = HISCORE_WORLD;
  D3DGlobals.gate_hiscores = 1;
  ASSERT_EQ(Command(IDM_SHOW_HISCORES), 1);
  EXPECT_NE(Text_With("LINE 320"), nullptr);
}

TEST_F(Menu_Commands, TheCreditsStartFromAttractPlay) {
  ASSERT_EQ(Command(IDM_CREDITS), 1);
  EXPECT_EQ(D3DCredits.active, 1);
  EXPECT_EQ(D3DGlobals.gate_credits, 0);
}

TEST_F(Menu_Commands, ANewCountOfStarsFillsTheSkyAtOnce) {
  Settings_Record &s = D3DSettings.record;
  s.extra_stars = 0;
  // Fills the sky with no extra stars to get a count to compare with. After the dialog's Ok the
  // test doesn't fill it again, so any increase comes from the dialog.
  ASSERT_EQ(D3DStars.Enqueue_All_Stars(), 1);
  const int few = D3DStars.Num_Stars();
  Value_Dialog d;
  ASSERT_TRUE(d.Open(IDM_STARS));
  d.Set(400);
  d.Ok();
  EXPECT_EQ(s.extra_stars, 400u);
  EXPECT_GT(D3DStars.Num_Stars(), few);
  D3DStars.Dequeue_All_Stars();
}

} // namespace
