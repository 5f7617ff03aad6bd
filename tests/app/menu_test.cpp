// The window menu: commands travelling the queue to their handlers, gates making held keys act once,
// check marks following the settings, the dialogs' rules, and the menu bar clicked on the overlay.
#include "app/menu.h"

#include "app/main.h"
#include "app/modules.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "support/scratch_folder.h"
#include "support/scripted_audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A global, so that Record_Message, a plain function with no fixture to hand, can add to it. SetUp
// empties it, so each test counts its messages from zero.
std::vector<std::string> g_messages;
// Returning 1 reports the message as shown; a hook that returns 0 makes a command ask for the
// program to close. Null text is kept as an empty string, since a std::string cannot be built from
// null.
int Record_Message(const char *text, float) {
  g_messages.push_back(text ? text : "");
  return 1;
}

class Menu_Test : public ::testing::Test {
protected:
  // Reset_All comes first because it would undo the settings, the message hook and the attract
  // play set after it. The drain drops whatever is queued before the test starts, so Deliver
  // counts the test's own commands.
  void SetUp() override {
    Reset_All();
    ASSERT_TRUE(Win_Init());
    Drain();
    D3DSettings.Default(0);
    D3DMenu.display_message = Record_Message;
    g_messages.clear();
    // Attract play, as after start-up.
    D3DPlayer.players[0].autoplaying = 1;
  }
  void TearDown() override {
    if (Ui_Started()) Ui_Stop();
  }
  // Every queued command goes to the game's window procedure, as the loop would send it.
  int Deliver() {
    // The loop empties the queue: events of other types are taken off and dropped, and do not
    // count.
    int delivered = 0;
    Win_Event e;
    while (Win_Poll_Event(e))
      if (e.type == WIN_EVENT_COMMAND) {
        app_.Message_Proc(e);
        ++delivered;
      }
    return delivered;
  }
  static void Drain() {
    Win_Event e;
    while (Win_Poll_Event(e)) {
    }
  }
  // Exactly one command must arrive. A failed assertion here leaves Post but not the test that
  // called it.
  void Post(int command) {
    Win_Post_Command(command);
    ASSERT_EQ(Deliver(), 1);
  }
  // Re-arms every gate, as releasing the keys does.
  static void Release_Keys() {
    // The armed values are read from a newly built Globals, not written out here. The full-screen
    // gate is not among them, so its test arms it by hand.
    Globals fresh;
    D3DGlobals.gate_shadows = fresh.gate_shadows;
    D3DGlobals.gate_shiny_ship = fresh.gate_shiny_ship;
    D3DGlobals.gate_score = fresh.gate_score;
    D3DGlobals.gate_music = fresh.gate_music;
    D3DGlobals.gate_custom_music = fresh.gate_custom_music;
    D3DGlobals.gate_frame_rate = fresh.gate_frame_rate;
  }
  Scratch_Folder folder_;
  Main app_;
};

TEST_F(Menu_Test, ToggleCommandsReachTheirSettingsThroughTheQueueAndGatesMakeHeldKeysActOnce) {
  struct Case {
    int command;
    // A pointer to member lets one loop check a different settings byte for each command.
    std::uint8_t Settings_Record::*field;
    bool gated;
  };
  const Case cases[] = {
      {IDM_MOUSE_CONTROL, &Settings_Record::mouse_control, false},
      {IDM_WORLD_HISCORES_ON_EXIT, &Settings_Record::world_hiscores_on_exit, false},
      {IDM_START_FULLSCREEN, &Settings_Record::start_fullscreen, false},
      {IDM_SHINY_SHIP, &Settings_Record::shiny_ship, true},
      {IDM_SHADOWS, &Settings_Record::shadows, true},
      {IDM_SHADOWS_ITEM, &Settings_Record::shadows, true},
      {IDM_SHOW_SCORE, &Settings_Record::show_score, true},
  };
  Settings_Record &s = D3DSettings.record;
  for (const Case &c : cases) {
    // A gate left disarmed by one case would swallow the first press of a later case that uses it,
    // as with the two shadows commands.
    Release_Keys();
    std::uint8_t before = s.*c.field;
    Post(c.command);
    EXPECT_EQ(s.*c.field, !before) << c.command;
    // The key still held: its repeat sends the command again.
    Post(c.command);
    // Starting from 0, an ungated setting goes 0, 1, 0 over the two commands, while a gated one
    // goes 0, 1 and stays at 1.
    EXPECT_EQ(s.*c.field, c.gated ? !before : before) << c.command;
  }
  // The shadows flag the frame reads follows at once.
  EXPECT_EQ(D3DGlobals.shadows, s.shadows);
  // The frame statistics byte is the game class's own.
  std::uint8_t stats = app_.show_frame_stats;
  Post(IDM_FRAME_RATE);
  EXPECT_EQ(app_.show_frame_stats, !stats);
}

TEST_F(Menu_Test, ShadowsAndMusicSpeakTheirMessagesAndMusicWaitsForSound) {
  Settings_Record &s = D3DSettings.record;
  s.shadows = 0;
  Post(IDM_SHADOWS);
  ASSERT_EQ(g_messages.size(), 1u);
  std::uint8_t music = s.music_on;
  D3DSfx.setup = 0;
  Post(IDM_MUSIC);
  EXPECT_EQ(s.music_on, music) << "without sound the key does nothing";
  D3DSfx.setup = 1;
  // The keys are not released after the refused press, so this one works only if that press left
  // the gate armed. The total of two messages, one for shadows and one for music, shows that the
  // refusal was silent too.
  Post(IDM_MUSIC);
  EXPECT_EQ(s.music_on, !music);
  EXPECT_EQ(g_messages.size(), 2u);
  // A message that cannot be shown ends the program through the close request.
  Release_Keys();
  D3DMenu.display_message = [](const char *, float) { return 0; };
  Post(IDM_SHADOWS);
  Win_Event e;
  bool close = false;
  while (Win_Poll_Event(e))
    close = close || e.type == WIN_EVENT_CLOSE;
  EXPECT_TRUE(close);
}

TEST_F(Menu_Test, FullScreenSwitchIsSwallowedWhileItsGateIsDisarmed) {
  bool pass_on = false;
  D3DGlobals.gate_toggle_fullscreen = 1;
  // Command is called directly because the queue would hide pass_on. The flag starts false and
  // ends false, so both answers must be written by Command itself.
  D3DMenu.Command(IDM_TOGGLEFULLSCREEN, pass_on);
  EXPECT_TRUE(pass_on);
  EXPECT_EQ(D3DGlobals.gate_toggle_fullscreen, 0);
  D3DMenu.Command(IDM_TOGGLEFULLSCREEN, pass_on);
  EXPECT_FALSE(pass_on);
}

TEST_F(Menu_Test, GameFolderCannotChangeDuringAGame) {
  D3DPlayer.players[0].autoplaying = 0; // a game is being played
  Post(IDM_SELECT_GAME_FOLDER);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "YOU CAN'T CHANGE FOLDERS DURING A GAME");
  EXPECT_EQ(D3DMenu.dialog, Menu::NONE);
  D3DPlayer.players[0].autoplaying = 1;
  Post(IDM_SELECT_GAME_FOLDER);
  EXPECT_EQ(D3DMenu.dialog, Menu::FILE);
  EXPECT_EQ(D3DMenu.file_chooser.kind, 6);
}

TEST_F(Menu_Test, HiscoreNameIsFoldedToUpperCaseAndRefusedOutsideItsRule) {
  struct Case {
    const char *typed;
    int accepted;
    const char *stored;
    const char *hint;
  };
  // The limit is tested on both sides: 17 letters pass and 18 are refused. The typed buffer must
  // hold 18 letters and the terminator, or snprintf would cut the long name to a valid one.
  const Case cases[] = {
      {"abc", 1, "ABC", nullptr},
      {"ABCDEFGHIJKLMNOPQ", 1, "ABCDEFGHIJKLMNOPQ", nullptr},
      {"A1", 0, "ZZ", "Please use only the letters A to Z"},
      {"AB CD", 0, "ZZ", "Please use only the letters A to Z"},
      {"ABCDEFGHIJKLMNOPQR", 0, "ZZ", "A name must be 1 to 17 letters long"},
      {"", 0, "ZZ", "A name must be 1 to 17 letters long"},
  };
  for (const Case &c : cases) {
    Hiscore_Name_Dialog d;
    std::snprintf(d.typed, sizeof d.typed, "%s", c.typed);
    // The ZZ already in the buffer shows that a refused name leaves the caller's text untouched.
    char name[260] = "ZZ";
    EXPECT_EQ(d.Submit(name, sizeof name), c.accepted) << c.typed;
    EXPECT_STREQ(name, c.stored) << c.typed;
    if (c.hint) {
      EXPECT_STREQ(d.hint, c.hint) << c.typed;
      EXPECT_STREQ(d.typed, "") << "the refused name is cleared";
    }
  }
}

TEST_F(Menu_Test, LosingTheFocusHoldsTheSoundUntilTheWindowHasItAgain) {
  auto *audio = new Scripted_Audio;
  D3DSfx.system = audio;
  D3DSfx.setup = 1;
  Win_Event e{};
  e.type = WIN_EVENT_FOCUS_LOST;
  // Focus events go straight to the window procedure, since Deliver passes on commands alone.
  app_.Message_Proc(e);
  EXPECT_TRUE(audio->master_paused);
  e.type = WIN_EVENT_FOCUS_GAINED;
  app_.Message_Proc(e);
  EXPECT_FALSE(audio->master_paused);
  // The test owns the scripted audio, so it is detached from the sound module before it is
  // deleted; otherwise the module would keep a dangling pointer.
  D3DSfx.setup = 0;
  D3DSfx.system = nullptr;
  delete audio;
}

TEST_F(Menu_Test, ValueDialogsKeepTheirRangesAndStoreOnOk) {
  Settings_Record &s = D3DSettings.record;
  s.render_distance = 52.0f;
  Value_Dialog d;
  ASSERT_TRUE(d.Open(IDM_RENDER_DISTANCE));
  // From 52, five steps down would pass the minimum of 50, so the value must stop there.
  for (int i = 0; i < 5; ++i)
    d.Step(-1);
  EXPECT_EQ(d.value, 50);
  d.Set(100000);
  EXPECT_EQ(d.value, 750);
  d.Default();
  EXPECT_EQ(d.value, 150);
  // Ok stores the setting and also updates the view planes at once: 150 gives a far plane of 150
  // and a near plane of 75.
  d.Ok();
  EXPECT_FLOAT_EQ(s.render_distance, 150.0f);
  EXPECT_FLOAT_EQ(D3DGlobals.far_plane, 150.0f);
  EXPECT_FLOAT_EQ(D3DGlobals.near_plane, 75.0f);

  s.extra_asteroids = 0; // below its minimum: the dialog shows the minimum
  ASSERT_TRUE(d.Open(IDM_ASTEROIDS));
  EXPECT_EQ(d.value, 1);
  EXPECT_FALSE(d.Open(IDM_ABOUT));

  Post(IDM_DEBRIS);
  EXPECT_EQ(D3DMenu.dialog, Menu::VALUE);
  EXPECT_EQ(D3DMenu.value_dialog.kind->maximum, 2000);
}

TEST_F(Menu_Test, FileChooserFiltersByKindAndAsksBeforeOverwriting) {
  Scratch_Folder::Write("pick/A.DAT", "x");
  Scratch_Folder::Write("pick/b.dat", "x");
  Scratch_Folder::Write("pick/c.mp3", "x");
  Scratch_Folder::Write("pick/sub/d.dat", "x");
  File_Chooser f;
  f.kind = 1;
  f.Open_Folder("pick");
  // The extension matches in either case, the mp3 is left out, and d.dat is missing because
  // subfolders are listed but not searched.
  EXPECT_EQ(f.files, (std::vector<std::string>{"A.DAT", "b.dat"}));
  EXPECT_EQ(f.folders, std::vector<std::string>{"sub"});
  std::string path;
  f.name = "missing.dat";
  EXPECT_FALSE(f.Accept(path)) << "opening needs an existing file";
  f.name = "b.dat";
  ASSERT_TRUE(f.Accept(path));
  // Folder and name are joined with nothing between them, so the folder text must carry its own
  // trailing separator.
  EXPECT_EQ(path, f.folder + "b.dat");

  f.save = true;
  EXPECT_FALSE(f.Accept(path)) << "first OK on an existing file asks";
  EXPECT_TRUE(f.Accept(path)) << "second OK replaces it";
  f.name = "new.dat";
  EXPECT_TRUE(f.Accept(path));
}

// The overlay without a display: the menu bar clicked with a steered pointer.
class Menu_Overlay_Test : public Menu_Test {
protected:
  void SetUp() override {
    // The base set-up must run first, as it resets the modules and opens the window. The base
    // TearDown stops the overlay started here.
    Menu_Test::SetUp();
    ASSERT_TRUE(Ui_Start(nullptr));
    Ui_Set_Display_Size(800, 600);
  }
  void Frame() {
    Ui_Begin_Frame(1.0f / 60.0f);
    D3DMenu.Draw(true);
    Ui_End_Frame();
  }
  void Click(const char *label) {
    float x = 0, y = 0;
    // The label is looked up where the overlay last drew it, so a frame showing it must come
    // before the click. Hover, press and release then get a frame each, and the last frame draws
    // what the click opened.
    ASSERT_TRUE(Ui_Find_Item(label, x, y)) << label;
    Ui_Set_Test_Pointer(x, y, false);
    Frame();
    Ui_Set_Test_Pointer(x, y, true);
    Frame();
    Ui_Set_Test_Pointer(x, y, false);
    Frame();
    Frame();
  }
};

TEST_F(Menu_Overlay_Test, ChosenItemsPostTheirCommandsAndTheMenuHoldsTheGame) {
  Ui_Set_Test_Pointer(10, 5, false);
  D3DMenu.Pointer_Moved(5);
  Frame();
  Frame();
  Click("Settings");
  EXPECT_TRUE(D3DMenu.Is_Open());
  std::uint8_t shiny = D3DSettings.record.shiny_ship;
  Click("Shiny Ship");
  // The click only queues the command; the setting changes when Deliver hands it to the window
  // procedure.
  EXPECT_EQ(Deliver(), 1);
  EXPECT_EQ(D3DSettings.record.shiny_ship, !shiny);
  Frame();
  EXPECT_FALSE(D3DMenu.Is_Open());

  // A dialog holds the game until it is closed.
  int paused_before = g_pause_count;
  Post(IDM_HISCORE_NAME);
  app_.Render_Overlay();
  EXPECT_TRUE(D3DMenu.Is_Open());
  EXPECT_EQ(g_pause_count, paused_before + 1);
  // The dialog is drawn again while open, yet closing it must bring the pause count back to its
  // old value, so the hold is taken once and not per frame.
  app_.Render_Overlay();
  float x, y;
  ASSERT_TRUE(Ui_Find_Item("Cancel", x, y));
  Ui_Set_Test_Pointer(x, y, true);
  app_.Render_Overlay();
  Ui_Set_Test_Pointer(x, y, false);
  app_.Render_Overlay();
  app_.Render_Overlay();
  EXPECT_FALSE(D3DMenu.Is_Open());
  EXPECT_EQ(g_pause_count, paused_before);
  EXPECT_EQ(D3DGlobals.gate_enter, 0) << "the key that closed the dialog does not reach the game";
}

TEST_F(Menu_Overlay_Test, CheckMarksFollowTheSettingsAndTheBarHidesInFullScreen) {
  // Every checked item of the table names a setting the window's menu marks.
  std::vector<int> checked;
  for (int i = 0; i < kMain_Menu_Count; ++i)
    if (kMain_Menu[i].check) checked.push_back(kMain_Menu[i].id);
  // The comparison is ordered, so moving a checked item within the table fails here as well as
  // adding or removing one.
  EXPECT_EQ(checked, (std::vector<int>{IDM_MUSIC, IDM_SHADOWS, IDM_WORLD_HISCORES_ON_EXIT, IDM_START_FULLSCREEN, IDM_MOUSE_CONTROL,
                                       IDM_SHINY_SHIP, IDM_CUSTOM_MUSIC}));
  D3DMenu.Pointer_Moved(5);
  Ui_Begin_Frame(0.016f);
  // The pointer is at the top edge, yet with false passed to Draw the bar must stay hidden.
  D3DMenu.Draw(false);
  Ui_End_Frame();
  float x, y;
  EXPECT_FALSE(Ui_Find_Item("Settings", x, y));
  D3DSettings.record.shadows = 1;
  // Setting and flag are made to disagree, and no command is delivered, so only opening the menu
  // can bring them together.
  D3DGlobals.shadows = 0;
  Frame();
  Click("Settings");
  EXPECT_EQ(D3DGlobals.shadows, 1) << "opening the menu brings the shadows flag up to date";
}

} // namespace
