// The hiscore screens: the check when a game is over, the name typed with real key codes, the table
// drawn from the image, and the place shown during a game.
#include "front_end_support.h"
#include "frontend/filter.h"
#include "frontend/hiscore.h"
#include "shell/keys.h"
#include "support/fixed_day.h"
#include "world/map.h"

#include <cstring>
#include <filesystem>

namespace {

// Plays the hiscore screens through from the end of a game: Game_Over_With sets a score and starts
// the check, Type and Frame feed key states, and the tests read the table image, the text list and
// the saved file. A score that earns a place takes over the tenth entry at once; the name is typed
// straight into it, and Enter sorts the table and shows it. Every test begins from the default
// table of SetUp, under a fixed clock. Table() points into the live image, so after a sort an
// index names a different entry.
constexpr float kHiscore_Screen_Frame = 1.0f / 60.0f;

class Hiscore_Screen : public Front_End_Test {
protected:
  void SetUp() override {
    Front_End_Test::SetUp();
    D3DHiscore.read_clock = &Fixed_Day;
    ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
    D3DHiscore.table_mode = HISCORE_LOCAL;
    D3DHiscore.world_table_step = -1;
    D3DHiscore.Reset();
    D3DMap.map_number = 12;
    // Set beforehand so that a test can see Enter clear it.
    D3DGlobals.gate_enter = 1;
    for (Player_Record &p : D3DPlayer.players) {
      p.score = 0.0;
      p.wave = 0;
    }
  }

  static Hiscore_Entry *Table() { return D3DHiscore.image.table[HISCORE_LOCAL]; }

  // One frame of the hiscore module and the texts with exactly these keys down.
  static void Frame(std::initializer_list<int> keys = {}) {
    // Only the listed keys are down in this frame; the high bit marks a key as pressed, as in a
    // DirectInput key state.
    std::memset(D3DInput.Keyboard_State, 0, sizeof D3DInput.Keyboard_State);
    for (int k : keys)
      D3DInput.Keyboard_State[k] = 0x80;
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DHiscore.Frame_Move(nullptr, kHiscore_Screen_Frame), 1);
    ASSERT_EQ(D3DText.Frame_Move(nullptr, kHiscore_Screen_Frame), 1);
  }
  // Each key gets one frame down and one frame up. Without the release a repeated key, such as two
  // backspaces, would look held and count once.
  static void Type(std::initializer_list<int> keys) {
    for (int k : keys) {
      Frame({k});
      Frame();
    }
  }
  // The game ends with this score and the countdown has run out into attract play.
  static void Game_Over_With(int score, int wave = 7, std::initializer_list<int> held = {}) {
    // The score must be in place before the check compares it with the table. Only player one's is
    // set here; a test for player two sets its own first. The keys in held are down on the frame
    // that opens the entry.
    D3DPlayer.players[0].score = score;
    D3DPlayer.players[0].wave = wave;
    ASSERT_EQ(D3DHiscore.Start_Check(1.0f), 1);
    Frame(held);
  }
  // Counts exact matches rather than finding one, so a table or notice spawned twice shows up as
  // 2.
  static int Count_Texts(const char *s) {
    int n = 0;
    for (const Text_Slot *t = D3DText.head; t; t = t->next)
      n += std::strcmp(t->text, s) == 0;
    return n;
  }
};

TEST_F(Hiscore_Screen, AScoreMustBeatTheTenthEntryToBeTyped) {
  // The default table sorted: 150 at the top, 15 at the bottom.
  const struct {
    int score;
    bool entry, top;
  } cases[] = {{15, false, false}, {16, true, false}, {150, true, false}, {151, true, true}};
  // 15 only equals the tenth entry and 16 beats it; likewise 150 equals the first and is entered
  // without being a new top score, which takes 151.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.score);
    ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
    D3DHiscore.Reset();
    D3DHiscore.new_top_score = 0;
    D3DText.Dequeue_All_Texts();
    Game_Over_With(c.score);
    EXPECT_EQ(D3DHiscore.Is_Reading_Name(), c.entry ? 1 : 0);
    EXPECT_EQ(D3DHiscore.new_top_score, c.top ? 1 : 0);
    EXPECT_EQ(Count_Texts("LINE 190"), c.entry ? 1 : 0) << "the new-hiscore notice";
    if (c.entry) {
      EXPECT_STREQ(Table()[9].name, "") << "the tenth entry becomes the one typed";
      EXPECT_EQ(Count_Texts("_"), 1) << "an empty name with its cursor";
      EXPECT_EQ(Count_Texts("RETURN TO INDEX"), 0) << "no table while a name is typed";
    } else {
      EXPECT_STREQ(Table()[9].name, ".ACE.");
      EXPECT_EQ(Count_Texts("RETURN TO INDEX"), 1) << "the table shows straight away";
    }
  }
}

TEST_F(Hiscore_Screen, TypedNameIsStoredDatedAndSortedIntoTheTable) {
  // The fire key held from the game is not typed.
  Game_Over_With(100, 23, {DIK_C});
  // C stays down from the game and is not typed. The next frame, with A, releases it, so the later
  // C is a fresh press: A, B, C, backspace, blank, D leaves "AB D".
  Frame({DIK_C});
  Type({DIK_A, DIK_B, DIK_C, DIK_BACK, DIK_SPACE, DIK_D});
  EXPECT_EQ(Count_Texts("AB D_"), 1) << "the name shows as it is typed";
  EXPECT_TRUE(D3DHiscore.Is_Reading_Name());
  // Enter is pressed without a release, so the checks below see the very frame that ends the
  // entry.
  Frame({DIK_RETURN});

  EXPECT_FALSE(D3DHiscore.Is_Reading_Name());
  EXPECT_EQ(D3DGlobals.gate_enter, 0) << "the Enter that ends the name must not open the menu too";
  // 150 135 120 105 100 90 ...: the new entry is fifth.
  const Hiscore_Entry &e = Table()[4];
  EXPECT_STREQ(e.name, "AB D");
  EXPECT_EQ(e.score, 100);
  EXPECT_EQ(e.wave, 23);
  EXPECT_EQ(e.day, 14u);
  EXPECT_EQ(e.month, 3u);
  EXPECT_EQ(e.year, 2026u);
  EXPECT_EQ(Table()[9].score, 30) << "15 fell out of the table";
  EXPECT_EQ(Count_Texts("LINE 190"), 0) << "the notice goes with the entry";
  EXPECT_EQ(Count_Texts("AB D"), 1) << "the table shows the new entry";
  EXPECT_EQ(Count_Texts("RETURN TO INDEX"), 1);

  // The table shows once, though the check finishes on the next frame.
  Frame();
  EXPECT_EQ(Count_Texts("AB D"), 1);
  EXPECT_EQ(Count_Texts(".HALO."), 1);
}

// The game's hiscore file as a later start would read it.
Hiscore_Image Saved_Image() {
  // Load overwrites the live image, so it is copied first and put back afterwards. Otherwise a
  // reading half way through a name would swap the entry being typed for the file's.
  const Hiscore_Image now = D3DHiscore.image;
  EXPECT_EQ(D3DHiscore.Load("Classic\\highscore.dat"), 1);
  const Hiscore_Image saved = D3DHiscore.image;
  D3DHiscore.image = now;
  return saved;
}
// Name and score must both match, since an empty name alone might belong to another entry. Gives
// the index of the first match, or -1.
int Place_In(const Hiscore_Image &image, const char *name, int score) {
  for (int p = 0; p < HISCORE_PLACES; ++p)
    if (std::strcmp(image.table[HISCORE_LOCAL][p].name, name) == 0 && image.table[HISCORE_LOCAL][p].score == score)
      return p;
  return -1;
}

TEST_F(Hiscore_Screen, AnEntryHoldsItsScoreWhileTypedAndReachesTheFileAtOnce) {
  std::filesystem::create_directory("Classic");
  Game_Over_With(100, 23);
  ASSERT_TRUE(D3DHiscore.Is_Reading_Name());
  EXPECT_EQ(Table()[9].score, 100) << "the entry is the new score from the start, not the old tenth's";
  EXPECT_EQ(Table()[9].wave, 23);
  EXPECT_EQ(Table()[9].day, 14u);
  EXPECT_NE(Place_In(Saved_Image(), "", 100), -1) << "a crash now keeps the score, under the default name";
  EXPECT_EQ(Place_In(Saved_Image(), ".ACE.", 15), -1) << "the score it pushed out is gone";

  // The program quits half way through the name: the clean exit saves what was typed.
  Type({DIK_A, DIK_B});
  // No Enter has come yet: the table goes to the file with a two-letter name, and typing then
  // carries on in the same entry.
  ASSERT_EQ(D3DSettings.Save_Hiscores(), 1);
  const Hiscore_Image at_exit = Saved_Image();
  EXPECT_NE(Place_In(at_exit, "AB", 100), -1);
  for (const Hiscore_Entry &e : at_exit.table[HISCORE_LOCAL])
    EXPECT_NE(e.score, 15) << e.name;

  // Finished, the entry is in the file without waiting for the exit.
  Type({DIK_C});
  Frame({DIK_RETURN});
  EXPECT_NE(Place_In(Saved_Image(), "ABC", 100), -1);
  EXPECT_FALSE(Scratch_Folder::Error_Seen()) << Scratch_Folder::Log();
}

TEST_F(Hiscore_Screen, AGameEndedOnTheTrainingLevelIsNotEnteredButTheTableShows) {
  // The same 1000 points are tried on both levels, so only the level can make the difference. On
  // the training level the tenth entry keeps its 15.
  for (const int level : {MAP_TRAINING_LEVEL, 13}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(D3DHiscore.Reset_Table(), 1);
    D3DHiscore.Reset();
    D3DText.Dequeue_All_Texts();
    D3DMap.map_number = level;
    Game_Over_With(1000);
    const bool trained = level == MAP_TRAINING_LEVEL;
    EXPECT_EQ(D3DHiscore.Is_Reading_Name(), trained ? 0 : 1);
    EXPECT_EQ(Count_Texts("RETURN TO INDEX"), trained ? 1 : 0) << "the table follows at once";
    EXPECT_EQ(Table()[9].score, trained ? 15 : 1000);
  }
}

TEST_F(Hiscore_Screen, EachTableShowsUnderItsOwnHeadingAndLeftOrRightTurnsToTheNext) {
  std::snprintf(D3DHiscore.image.table[HISCORE_WORLD][0].name, HISCORE_NAME_SIZE, "%s", "FARAWAY");
  D3DHiscore.image.table[HISCORE_WORLD][0].score = 9000;
  ASSERT_EQ(D3DHiscore.Display(0.0f), 1);
  EXPECT_EQ(Count_Texts("LINE 320"), 1);
  EXPECT_EQ(Count_Texts("LINE 246"), 1) << "the hint says how to reach the others";
  // Right goes local, world, month and round to local; left from local goes straight to month, so
  // both directions wrap.
  const struct {
    int key;
    int mode;
    const char *heading;
  } turns[] = {{DIK_RIGHT, HISCORE_WORLD, "LINE 244"},
               {DIK_RIGHT, HISCORE_MONTH, "LINE 245"},
               {DIK_RIGHT, HISCORE_LOCAL, "LINE 320"},
               {DIK_LEFT, HISCORE_MONTH, "LINE 245"}};
  for (const auto &t : turns) {
    SCOPED_TRACE(t.heading);
    Frame({t.key});
    Frame({t.key}); // held, it turns once
    Frame();
    EXPECT_EQ(D3DHiscore.table_mode, t.mode);
    EXPECT_EQ(Count_Texts(t.heading), 1);
    EXPECT_EQ(Count_Texts("LINE 320") + Count_Texts("LINE 244") + Count_Texts("LINE 245"), 1) << "one table at a time";
    EXPECT_EQ(Count_Texts("FARAWAY"), t.mode == HISCORE_WORLD ? 1 : 0);
  }

  // With no table on screen the arrows turn nothing.
  D3DText.Dequeue_All_Texts();
  Type({DIK_RIGHT});
  EXPECT_EQ(D3DHiscore.table_mode, HISCORE_MONTH);
  EXPECT_EQ(D3DText.count, 0);
}

TEST_F(Hiscore_Screen, TypedNameStopsAtTwentyAndALongStoredNameIsCut) {
  Game_Over_With(1000);
  for (int i = 0; i < 25; ++i)
    Type({DIK_Q});
  EXPECT_EQ(std::string(Table()[9].name), std::string(20, 'Q'));
  Type({DIK_1, DIK_SLASH});
  EXPECT_EQ(strnlen(Table()[9].name, HISCORE_NAME_SIZE), 20u) << "only letters and blanks are typed";

  // A name that fills its whole field with no end: cut to 21 at the next key, never read past the field.
  std::memset(Table()[9].name, 'W', HISCORE_NAME_SIZE);
  Type({DIK_E});
  EXPECT_EQ(std::string(Table()[9].name), std::string(21, 'W'));
  // The cut name of 21 is over the typing limit, so the E before added nothing. Two backspaces
  // bring it to 19 and this E makes 20.
  Type({DIK_BACK, DIK_BACK, DIK_E});
  EXPECT_EQ(std::string(Table()[9].name), std::string(19, 'W') + "E");
}

TEST_F(Hiscore_Screen, SecondPlayerTypesAfterTheFirst) {
  D3DSettings.record.two_players = 1;
  D3DPlayer.players[1].score = 140;
  D3DPlayer.players[1].wave = 4;
  Game_Over_With(200);
  EXPECT_EQ(D3DHiscore.current_player, 0);
  Type({DIK_O, DIK_N, DIK_E});
  Frame({DIK_RETURN});
  Frame();
  ASSERT_TRUE(D3DHiscore.Is_Reading_Name()) << "player two's check runs once player one's name is in";
  EXPECT_EQ(D3DHiscore.current_player, 1);
  Type({DIK_T, DIK_W, DIK_O});
  Frame({DIK_RETURN});
  EXPECT_STREQ(Table()[0].name, "ONE");
  // The top now reads 200, 150, 140, 135, so player two stands third.
  EXPECT_STREQ(Table()[2].name, "TWO") << "below the 150 of the default table";
  EXPECT_EQ(Table()[2].wave, 4);
  EXPECT_EQ(Count_Texts("ONE"), 1);
  EXPECT_EQ(Count_Texts("TWO"), 1);
}

TEST_F(Hiscore_Screen, TableShowsTheImageCleanedWithPlacesScoresAndWaves) {
  // The blanks at the ends and the listed word inside both go from the text shown, leaving MAXINE.
  std::snprintf(Table()[0].name, HISCORE_NAME_SIZE, "%s", "  MAXSHITINE ");
  Table()[0].score = 1234567;
  Table()[0].wave = 16;
  Table()[1].name[0] = 0; // shown as the default name
  Table()[1].score = 900;
  Table()[1].wave = 12;
  // Letters are raised, the digit stays, and the @ and the control character are dropped with no
  // blank in their place.
  std::snprintf(Table()[2].name, HISCORE_NAME_SIZE, "%s", "low3r c@se\x01");
  Table()[2].score = 800;
  std::memset(Table()[3].name, 'K', HISCORE_NAME_SIZE); // no end in the field
  Table()[3].score = 700;
  ASSERT_EQ(D3DHiscore.Display(2.0f), 1);

  const char *expected[] = {
      "MAXINE", "1,234,567", "**", "ZORUN", "900", "12", "LOW3R CSE", "800", "KKKKKKKKKKKKKKKKKKKKK"};
  for (const char *s : expected)
    EXPECT_EQ(Count_Texts(s), 1) << s;
  // Numbers are kerned like names, so a narrow 1 or comma does not stand apart ("1 0", "2 , 500"), and
  // each number column still ends on one line.
  for (const char *s : {"1,234,567", "900", "800"}) {
    const Text_Slot *t = Text_With(s);
    ASSERT_NE(t, nullptr) << s;
    EXPECT_EQ(t->kerned, 1) << s;
    // Left position plus width is the right edge, which has to agree for numbers of different
    // length.
    EXPECT_NEAR(t->position.x + D3DText.Text_Width(*t),
                Text_With("1,234,567")->position.x + D3DText.Text_Width(*Text_With("1,234,567")), 1e-4f)
        << s;
  }
  const Text_Slot *ten = Text_With("10");
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->kerned, 1);
  EXPECT_NEAR(ten->position.x + D3DText.Text_Width(*ten),
              Text_With("1")->position.x + D3DText.Text_Width(*Text_With("1")), 1e-4f)
      << "places end on one line";
  const Text_Slot *first = Text_With("MAXINE");
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->delay, 2.0f) << "the table appears after the delay";
  EXPECT_GT(first->position.y, Text_With("ZORUN")->position.y) << "best first, top down";
  EXPECT_FLOAT_EQ(Text_With("1")->position.y, first->position.y) << "the place stands on its entry's row";

  // Shown again, the table replaces itself; over a game or its countdown it is not shown at all.
  ASSERT_EQ(D3DHiscore.Display(0.0f), 1);
  EXPECT_EQ(Count_Texts("MAXINE"), 1);
  D3DText.Dequeue_All_Texts();
  D3DPlayer.game_over = 1;
  ASSERT_EQ(D3DHiscore.Display(0.0f), 1);
  EXPECT_EQ(D3DText.count, 0);
}

TEST_F(Hiscore_Screen, WaveColumnAndKeyCharacters) {
  // The text is three characters wide, flush right; 15 is the last wave shown as a number and 16
  // upwards become stars.
  const struct {
    int wave;
    const char *text;
  } waves[] = {{0, "  0"}, {9, "  9"}, {15, " 15"}, {16, " **"}, {99, " **"}};
  for (const auto &w : waves)
    EXPECT_EQ(Hiscore::Wave_To_Text(w.wave), w.text) << w.wave;

  // Letters come out as capitals with or without shift, while shift changes the digit and the
  // slash. Keys with no character give 0.
  const struct {
    int key;
    bool shift;
    char c;
  } keys[] = {{DIK_A, false, 'A'}, {DIK_A, true, 'A'},      {DIK_M, false, 'M'},    {DIK_1, false, '1'},
              {DIK_1, true, '!'},  {DIK_SPACE, false, ' '}, {DIK_SLASH, true, '?'}, {DIK_RETURN, false, 0},
              {DIK_UP, false, 0},  {DIK_LSHIFT, true, 0}};
  for (const auto &k : keys)
    EXPECT_EQ(Hiscore::Key_To_Char(k.key, k.shift), k.c) << k.key << " " << k.shift;
}

TEST_F(Hiscore_Screen, PlaceWonDuringAGameIsAnnouncedOnce) {
  // SetUp leaves player one in attract play; this turns it into a live game, the state the
  // announcement is tested in.
  D3DPlayer.players[0].autoplaying = 0;
  D3DPlayer.players[0].active = 1;
  D3DPlayer.players[0].score = 0;
  Frame();
  EXPECT_EQ(D3DText.count, 0) << "the first reading of a game only takes note";
  D3DPlayer.players[0].score = 20;
  Frame();
  EXPECT_EQ(D3DText.count, 1);
  // 20 passes only the tenth entry, and the text gives the place with the name and score it
  // overtook.
  EXPECT_STREQ(D3DText.head->text, "10 - .ACE. 15");
  Frame();
  EXPECT_EQ(D3DText.count, 1) << "the same place is not announced again";
  D3DPlayer.players[0].score = 1000;
  Frame();
  // The jump from tenth to first adds one text, not one for each place passed; the earlier text
  // still stands.
  EXPECT_EQ(D3DText.count, 2);
  EXPECT_STREQ(D3DText.tail->text, "1 - .JOLT. 150");
  char text[64];
  // Entries are counted from 0 to 9, so 10 is past the last and is refused.
  EXPECT_EQ(D3DHiscore.Grab_Table_Entry(10, text, sizeof text), 0);
}

} // namespace
