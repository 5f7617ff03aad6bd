// The index menu and the title logo: moving the highlight, the quit page, what Enter does, keys held
// while the menu opens, and the logo's grow-hold-shrink that opens the menu.
#include "front_end_support.h"
#include "frontend/index_menu.h"
#include "frontend/title.h"
#include "frontend/trainer.h"
#include "shell/keys.h"

namespace {

constexpr float kIndex_Frame = 1.0f / 60.0f;

class Index_Test : public Front_End_Test {
protected:
  void SetUp() override {
    Front_End_Test::SetUp();
    D3DIndex.Reset();
    D3DIndex.main_cursor = D3DIndex.main_cursor_drawn = INDEX_FIRST_ITEM;
    D3DIndex.quit_cursor = D3DIndex.quit_cursor_drawn = INDEX_QUIT_NO;
    D3DTitle.Reset();
    D3DTrainer.training = 0;
  }
  // The music's track-name line, which every menu leaves standing.
  static void Spawn_Music_Line() {
    const Text_Spawn_Args swaying{.group = TEXT_GROUP_MUSIC, .spin_limit = -1, .swing_bounded = 1,
                                  .start = {0.0f, -18.0f, 0.0f}, .target = {0.0f, 1.0f, 0.0f},
                                  .scale = {0.4f, 0.4f, 0.4f}, .spacing = 0.36f, .fade_up_rate = 1.0f,
                                  .fade_down_rate = 1.0f, .fade_hold_max = 1000.0f, .spin_max = 45.0f, .spin_min = -45.0f,
                                  .spin_up_rate = 90.0f, .spin_down_rate = 90.0f, .spin_pause_max = 0.5f,
                                  .spin_pause_min = 0.5f};
    ASSERT_EQ(D3DText.Spawn("TRACK", swaying), 1);
  }
  // One game frame of the menu and the texts, with the keyboard as given.
  void Frame(int key_down = -1) {
    D3DInput.Keyboard_State[DIK_UP] = D3DInput.Keyboard_State[DIK_DOWN] = D3DInput.Keyboard_State[DIK_RETURN] = 0;
    if (key_down >= 0) D3DInput.Keyboard_State[key_down] = 0x80;
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DIndex.Frame_Move(nullptr, kIndex_Frame), 1);
    ASSERT_EQ(D3DText.Frame_Move(nullptr, kIndex_Frame), 1);
  }
  // A key pressed for a frame and let go: the menus see it on its release.
  void Press(int key) {
    Frame(key);
    Frame();
  }
  void Open() {
    ASSERT_EQ(D3DIndex.Activate(0.0f), 1);
    ASSERT_EQ(D3DIndex.active, 1);
    Frame();
  }
  // The item whose line is drawn large, 0 when none is.
  static int Highlighted(int first, int last) {
    int found = 0;
    for (int item = first; item <= last; ++item) {
      const Text_Slot *t = nullptr;
      for (const Text_Slot *s = D3DText.head; s; s = s->next)
        if (s->text_id == D3DIndex.text_ids[item]) t = s;
      if (!t) return -1;
      if (t->full_scale.x > 0.56f) {
        if (found) return -1;
        found = item;
      }
    }
    return found;
  }
};

TEST_F(Index_Test, OpeningDrawsTheEightItemsGrowingInWithTheFirstHighlighted) {
  Open();
  ASSERT_EQ(D3DText.count, 8);
  const Text_Slot *first = Text_With("NEW GAME");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->position.y, 8.8f);
  EXPECT_FLOAT_EQ(first->full_scale.x, 0.55f * 1.2f);
  EXPECT_EQ(first->mode, 1) << "lines grow in when the page appears";
  EXPECT_EQ(first->sprite_pass, 1);
  EXPECT_EQ(first->group, -1);
  const Text_Slot *last = Text_With("LINE 325");
  ASSERT_NE(last, nullptr);
  EXPECT_FLOAT_EQ(last->position.y, -6.6f);
  EXPECT_FLOAT_EQ(last->full_scale.x, 0.55f);
  EXPECT_EQ(Highlighted(1, 8), 1);
  // Standing lines are left alone from frame to frame.
  const int id = D3DIndex.text_ids[3];
  for (int i = 0; i < 5; ++i)
    Frame();
  EXPECT_EQ(D3DIndex.text_ids[3], id);
  EXPECT_EQ(D3DText.count, 8);
  EXPECT_GT(D3DRender.counts[QUEUE_TRANSFORMED], 0);
}

TEST_F(Index_Test, TheHighlightWrapsAroundTheEightItems) {
  Open();
  const struct {
    int key;
    int expected;
  } steps[] = {{DIK_UP, 8}, {DIK_UP, 7}, {DIK_DOWN, 8}, {DIK_DOWN, 1}, {DIK_DOWN, 2}};
  for (const auto &s : steps) {
    Press(s.key);
    EXPECT_EQ(D3DIndex.main_cursor, s.expected);
    EXPECT_EQ(Highlighted(1, 8), s.expected) << "the highlight follows the cursor";
    EXPECT_EQ(D3DText.count, 8);
    // Lines redrawn for a cursor move appear at once rather than growing in again.
    for (const Text_Slot *t = D3DText.head; t; t = t->next)
      EXPECT_EQ(t->mode, 0);
  }
  // Other keys move nothing.
  Press(DIK_LEFT);
  EXPECT_EQ(D3DIndex.main_cursor, 2);
}

TEST_F(Index_Test, EnterOnAnItemActsAndTheNextFrameClosesTheMenu) {
  const struct {
    int downs;
    std::uint8_t new_game, training;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
  for (const auto &c : cases) {
    D3DReset.new_game_pending = 0;
    D3DTrainer.training = 0;
    D3DIndex.main_cursor = D3DIndex.main_cursor_drawn = INDEX_FIRST_ITEM;
    Open();
    for (int i = 0; i < c.downs; ++i)
      Press(DIK_DOWN);
    Press(DIK_RETURN);
    if (c.downs == 4) {
      // The option pages close the menu themselves as they open.
      EXPECT_EQ(D3DOptions.open, 1);
      EXPECT_EQ(D3DIndex.active, 0);
      D3DOptions.Reset();
    } else {
      EXPECT_EQ(D3DIndex.page, INDEX_CHOSEN) << c.downs;
    }
    EXPECT_EQ(D3DReset.new_game_pending, c.new_game) << c.downs;
    EXPECT_EQ(D3DTrainer.training, c.training) << c.downs;
    Frame();
    EXPECT_EQ(D3DIndex.active, 0) << c.downs;
    // Only the hiscore table shows at once; the other screens start on a later frame.
    if (c.downs == 2)
      EXPECT_NE(Text_With("RETURN TO INDEX"), nullptr) << "the table ends with the way back";
    else
      EXPECT_EQ(D3DText.count, 0) << "the chosen screen takes over";
    D3DText.Dequeue_All_Texts();
  }
}

TEST_F(Index_Test, TheQuitPageStaysInItsTwoItemsAndYesAsksTheProgramToEnd) {
  Open();
  Press(DIK_UP); // item 8
  Press(DIK_RETURN);
  ASSERT_EQ(D3DIndex.page, INDEX_QUIT_PAGE);
  EXPECT_EQ(D3DText.count, 0) << "the main lines go";
  Frame();
  ASSERT_EQ(D3DText.count, 2);
  EXPECT_EQ(Text_With("YES")->position.y, 5.0f);
  EXPECT_FLOAT_EQ(Text_With("NO")->position.y, 5.0f - 2.2f);
  EXPECT_EQ(Highlighted(9, 10), 10) << "the page starts on no";
  Press(DIK_DOWN);
  EXPECT_EQ(D3DIndex.quit_cursor, 10);
  Press(DIK_UP);
  Press(DIK_UP);
  EXPECT_EQ(D3DIndex.quit_cursor, 9);
  EXPECT_EQ(Highlighted(9, 10), 9);
  // No goes back to the main page, yes ends the program and leaves the next quit page on no.
  Press(DIK_DOWN);
  Press(DIK_RETURN);
  EXPECT_EQ(D3DIndex.page, INDEX_MAIN_PAGE);
  EXPECT_EQ(D3DGlobals.quit_request, 0);
  Frame();
  EXPECT_EQ(D3DText.count, 8);
  Press(DIK_RETURN); // still on item 8
  Frame();
  Press(DIK_UP);
  Press(DIK_RETURN);
  EXPECT_EQ(D3DGlobals.quit_request, 1);
  EXPECT_EQ(D3DIndex.quit_cursor, INDEX_QUIT_NO);
  Frame();
  EXPECT_EQ(D3DIndex.active, 0);
}

TEST_F(Index_Test, AKeyHeldWhileTheMenuOpensChoosesNothingOnItsRelease) {
  // The Enter that opened the menu is still down on its first frames.
  D3DInput.Keyboard_State[DIK_RETURN] = 0x80;
  ASSERT_EQ(D3DIndex.Activate(0.0f), 1);
  Frame(DIK_RETURN);
  Frame(DIK_RETURN);
  Frame();
  EXPECT_EQ(D3DIndex.page, INDEX_MAIN_PAGE);
  EXPECT_EQ(D3DReset.new_game_pending, 0);
  // The next press counts.
  Press(DIK_RETURN);
  EXPECT_EQ(D3DReset.new_game_pending, 1);

  // A screen's "RETURN TO INDEX" opens the menu in the frame its Enter went down, before the menu's own
  // frame reads the now blank keyboard: that Enter must not choose the screen again on its release.
  D3DIndex.Reset();
  D3DReset.new_game_pending = 0;
  D3DIndex.main_cursor = D3DIndex.main_cursor_drawn = INDEX_FIRST_ITEM;
  D3DInput.Keyboard_State[DIK_RETURN] = 0x80;
  ASSERT_EQ(D3DIndex.Activate(0.0f), 1);
  ASSERT_EQ(D3DIndex.Frame_Move(nullptr, kIndex_Frame), 1);
  Frame(DIK_RETURN);
  Frame();
  EXPECT_EQ(D3DIndex.active, 1);
  EXPECT_EQ(D3DReset.new_game_pending, 0) << "the held Enter chose an item";

  // A key let go during the opening delay does not swallow a later press of it.
  D3DIndex.Reset();
  D3DReset.new_game_pending = 0;
  D3DInput.Keyboard_State[DIK_DOWN] = 0x80;
  ASSERT_EQ(D3DIndex.Activate(0.1f), 1);
  for (int i = 0; i < 10; ++i)
    Frame();
  Press(DIK_DOWN);
  EXPECT_EQ(D3DIndex.main_cursor, 2);
}

TEST_F(Index_Test, OpeningWaitsForTheOptionsAndTheStatisticsAndClearsOtherTexts) {
  ASSERT_EQ(D3DText.Falling_Text("OLD MESSAGE", 14, 80, 1.0f, 5.0f, 0.0f), 1);
  Spawn_Music_Line();
  D3DStats.showing = 1;
  EXPECT_EQ(D3DIndex.Activate(0.0f), 1);
  EXPECT_EQ(D3DIndex.active, 0);
  D3DStats.showing = 0;
  D3DOptions.open = 1;
  EXPECT_EQ(D3DIndex.Activate(0.0f), 1);
  EXPECT_EQ(D3DIndex.active, 0);
  D3DOptions.open = 0;
  // In a game the menu waits for the shutters; in attract play it does not.
  D3DPlayer.players[0].autoplaying = 0;
  D3DShutters.running = 1;
  EXPECT_EQ(D3DIndex.Activate(0.0f), 1);
  EXPECT_EQ(D3DIndex.active, 0);
  D3DPlayer.players[0].autoplaying = 1;
  ASSERT_EQ(D3DIndex.Activate(0.5f), 1);
  EXPECT_EQ(D3DIndex.active, 1);
  ASSERT_EQ(D3DText.count, 1) << "only the music's line stays";
  EXPECT_EQ(D3DText.head->group, TEXT_GROUP_MUSIC);
  // While the options are open the menu neither counts down nor draws.
  D3DOptions.open = 1;
  for (int i = 0; i < 60; ++i)
    Frame();
  EXPECT_FLOAT_EQ(D3DIndex.delay, 0.5f);
  EXPECT_EQ(D3DText.count, 1);
  D3DOptions.open = 0;
  for (int i = 0; i < 29; ++i)
    Frame();
  EXPECT_EQ(D3DText.count, 1) << "half a second before it draws";
  Frame();
  Frame();
  EXPECT_EQ(D3DText.count, 9);
}

TEST_F(Index_Test, ReturnToIndexShowsItsLineLowRight) {
  ASSERT_EQ(D3DIndex.Return_To_Index(), 1);
  const Text_Slot *t = Text_With("RETURN TO INDEX");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->position.x, 15.0f);
  EXPECT_EQ(t->position.y, -15.0f);
  EXPECT_FLOAT_EQ(t->full_scale.x, 0.4f);
}

// --------------------------------------------------------------------------------------- title

class Title_Test : public Index_Test {
protected:
  // The logo's sprite this frame, null when none was drawn.
  static const Render_Record *Logo() {
    for (int i = 0; i < D3DRender.counts[QUEUE_TRANSFORMED]; ++i) {
      const Render_Record &r = D3DRender.queues[QUEUE_TRANSFORMED][i];
      if (r.texture_number == TEXTURE_BRIMWOLD) return &r;
    }
    return nullptr;
  }
  int Title_Frame(float dt) {
    D3DRender.Clear_Queues();
    return D3DTitle.Frame_Move(nullptr, dt);
  }
};

TEST_F(Title_Test, TheLogoGrowsHoldsThreeSecondsFromItsStartAndShrinksAway) {
  const float dt = 1.0f / 85.0f;
  ASSERT_EQ(D3DTitle.Start(0.0), 1);
  float full_at = -1.0f, shrink_at = -1.0f, gone_at = -1.0f, last_scale = 0.0f;
  for (int frame = 1; frame <= 500 && gone_at < 0.0f; ++frame) {
    ASSERT_EQ(Title_Frame(dt), 1);
    const float now = static_cast<float>(frame) * dt;
    const Render_Record *logo = Logo();
    ASSERT_NE(logo, nullptr) << frame;
    EXPECT_EQ(logo->x, 0.0f);
    EXPECT_EQ(logo->y, 15.0f);
    EXPECT_EQ(logo->scale_x, logo->scale_y);
    EXPECT_EQ(logo->aspect_height, 1) << "round on a wide screen";
    if (full_at < 0.0f && logo->scale_x == 7.5f) full_at = now;
    if (full_at > 0.0f && shrink_at < 0.0f && logo->scale_x < 7.5f) shrink_at = now;
    if (!D3DTitle.active) gone_at = now;
    if (frame == 1) {
      EXPECT_EQ(D3DIndex.active, 1) << "the menu opens under the logo";
    }
    last_scale = logo->scale_x;
  }
  EXPECT_NEAR(full_at, 1.5708f, 2.0f * dt);
  EXPECT_NEAR(shrink_at, 3.0f, 2.0f * dt);
  EXPECT_NEAR(gone_at, 3.0f + 1.5708f, 2.0f * dt);
  EXPECT_LT(last_scale, 0.01f);
  ASSERT_EQ(Title_Frame(dt), 1);
  EXPECT_EQ(Logo(), nullptr);
  EXPECT_FLOAT_EQ(D3DIndex.delay, 1.0f);
}

TEST_F(Title_Test, AScreenChosenWhileTheLogoShowsIsNotSweptAwayByTheMenuReopening) {
  ASSERT_EQ(D3DTitle.Start(0.0), 1);
  ASSERT_EQ(Title_Frame(kIndex_Frame), 1);
  ASSERT_EQ(D3DIndex.active, 1);
  D3DIndex.delay = 0.0f;
  Frame();
  Press(DIK_DOWN);
  Press(DIK_DOWN);
  Press(DIK_RETURN); // the hiscore table
  Frame();
  ASSERT_EQ(D3DIndex.active, 0);
  ASSERT_EQ(D3DIndex.Return_To_Index(), 1); // the chosen screen's last line
  for (int i = 0; i < 120; ++i) {
    ASSERT_EQ(Title_Frame(kIndex_Frame), 1);
    Frame();
  }
  EXPECT_EQ(D3DIndex.active, 0);
  EXPECT_NE(Text_With("RETURN TO INDEX"), nullptr);
}

TEST_F(Title_Test, ALaterStartWaitsAndAResetRemovesTheLogoAtOnce) {
  ASSERT_EQ(D3DTitle.Start(0.5), 1);
  for (int i = 0; i < 29; ++i) {
    ASSERT_EQ(Title_Frame(1.0f / 60.0f), 1);
    EXPECT_EQ(Logo(), nullptr);
  }
  EXPECT_EQ(D3DIndex.active, 0);
  ASSERT_EQ(Title_Frame(1.0f / 30.0f), 1);
  ASSERT_NE(Logo(), nullptr);
  ASSERT_EQ(D3DTitle.Reset(), 1);
  ASSERT_EQ(Title_Frame(1.0f / 60.0f), 1);
  EXPECT_EQ(Logo(), nullptr);
}

} // namespace
