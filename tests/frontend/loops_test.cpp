// The loop ambience over simulated frames: fades tick by tick, set changes through silence, the set that
// each game state calls for, and the chaining of pieces, against a sound system whose plays end when the
// test says so.
#include "support/ogg_fixture.h"
#include "support/scripted_audio.h"

#include "app/modules.h"
#include "frontend/alerts.h"
#include "frontend/finale.h"
#include "frontend/loops.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "player/player.h"
#include "shell/settings.h"
#include "sound/sfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// 0.03 s frames: a fade tick (more than 0.1 s gathered) falls on every fourth frame.
constexpr float kLoops_Frame = 0.03f;
// Three frames gather only 0.09 s and the fourth makes 0.12 s. The excess isn't carried over: 40
// frames gather 1.2 s, yet the checkpoints below expect ten ticks.
constexpr int kFrames_Per_Tick = 4;

// The alert level as the alerts module holds it between its periods.
void Alert_Level(int level) {
  D3DAlerts.Clear();
  D3DAlerts.slots[0].level = level;
  D3DAlerts.slots[0].timer = 1.0e9;
}

// Each test gets its own Loops, but the settings, player and alerts it reads are globals, so SetUp
// puts them into a known state: music on at full volume, alert level 0, no attract play.
class Loops_Test : public ::testing::Test {
protected:
  Temp_Folder folder;
  Scripted_Audio *audio = nullptr;
  Loops loops;

  void SetUp() override {
    Reset_All();
    Start_Test_Log();
    // A fixed seed keeps the random choice of pieces the same from run to run.
    std::srand(7);
    audio = Setup_Sfx_On_Scripted_Audio();
    ASSERT_NE(audio, nullptr);
    Settings_Record &s = D3DSettings.record;
    s.music_on = 1;
    s.custom_music = 0;
    s.music_volume = 255;
    Alert_Level(0);
    D3DPlayer.game_over = 1;
  }

  // Moves the sound module and then the ambience by the same frame time. A failed ASSERT leaves
  // only this helper, so the calling test goes on after it.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(D3DSfx.Frame_Move(nullptr, kLoops_Frame), 1);
      ASSERT_EQ(loops.Frame_Move(nullptr, kLoops_Frame), 1);
    }
  }
  // Starts the ambience and lets the first piece fade in fully.
  void Start() {
    ASSERT_EQ(loops.One_Time_Init(), 1);
    // The fade needs 20 ticks (255 / 12.75). The ten spare ones show that the volume stays at
    // exactly 255.
    Frames(30 * kFrames_Per_Tick);
    ASSERT_EQ(loops.current_volume, 255.0f);
  }
  // Returns the id when exactly one piece sounds, otherwise the negated count: 0 for silence, -2
  // for two pieces at once. A failed comparison thus shows what went wrong. The cast comes before
  // the minus because size() is unsigned.
  int Only_Sounding() const {
    std::vector<int> ids = audio->Sounding_Ids();
    return ids.size() == 1 ? ids[0] : -static_cast<int>(ids.size());
  }
  // Ends the piece that sounds and returns the one that follows it.
  int Next_Piece() {
    // Needs exactly one piece sounding, as the id goes straight to End(). Then it runs single
    // frames until the list of plays grows, giving up after ten so that a broken chain fails
    // instead of hanging.
    int id = Only_Sounding();
    audio->End(id);
    std::size_t plays = audio->plays.size();
    for (int i = 0; i < 10 && audio->plays.size() == plays; ++i)
      Frames(1);
    // Let the new piece run past the retrigger lock before it may end.
    Frames(6);
    return Only_Sounding();
  }
};

TEST_F(Loops_Test, Start_Fades_In_Tick_By_Tick_And_The_Pieces_Follow_The_Volume) {
  ASSERT_EQ(loops.One_Time_Init(), 1);
  struct Checkpoint {
    int frames;   // since start
    float volume; // 2 s fade in 0.1 s ticks: 12.75 a tick
  };
  // Frame 3 lies before the first tick, 40 frames are ten ticks (127.5), 76 are nineteen (242.25)
  // and 80 reach the target, where the volume must stay.
  const Checkpoint checks[] = {{3, 0.0f}, {4, 12.75f}, {40, 127.5f}, {76, 242.25f}, {80, 255.0f}, {120, 255.0f}};
  int done = 0;
  for (const Checkpoint &c : checks) {
    // The checkpoints count from the start, so only the difference to the previous one is run.
    Frames(c.frames - done);
    done = c.frames;
    EXPECT_FLOAT_EQ(loops.current_volume, c.volume) << "after " << c.frames << " frames";
    if (c.volume >= 25.0f) {
      // The grey piece of alert level 0, centred, at the truncated volume on the 0..300 scale.
      const Scripted_Audio::Play *grey = audio->Sounding(83);
      ASSERT_NE(grey, nullptr) << "after " << c.frames << " frames";
      // The fraction is dropped before scaling: 127.5 sounds as 127 / 300, not 127.5 / 300.
      EXPECT_FLOAT_EQ(grey->volume, static_cast<int>(c.volume) / 300.0f);
      EXPECT_FLOAT_EQ(grey->pan, 0.0f);
    }
  }
  EXPECT_EQ(Only_Sounding(), 83);
}

TEST_F(Loops_Test, A_Set_Change_Fades_Out_Stops_Everything_And_Fades_The_New_Set_In_From_Its_First_Piece) {
  Start();
  // One second is ten ticks of 25.5, so five ticks leave 127.5 and the next five reach silence,
  // where the old piece must have stopped.
  ASSERT_EQ(loops.Fade_To(0, 1.0f, LOOP_SET_DEATH), 1);
  Frames(5 * kFrames_Per_Tick);
  EXPECT_FLOAT_EQ(loops.current_volume, 127.5f);
  ASSERT_NE(audio->Sounding(83), nullptr);
  EXPECT_FLOAT_EQ(audio->Sounding(83)->volume, 127 / 300.0f);

  Frames(5 * kFrames_Per_Tick);
  EXPECT_EQ(loops.current_volume, 0.0f);
  EXPECT_TRUE(audio->Sounding_Ids().empty());

  // 41 frames hold ten ticks, so the new set must rise as quickly as the old one fell.
  Frames(10 * kFrames_Per_Tick + 1);
  EXPECT_EQ(loops.current_volume, 255.0f);
  EXPECT_EQ(Only_Sounding(), 96);
  EXPECT_EQ(loops.pending_set, LOOP_SET_NONE);
}

TEST_F(Loops_Test, Each_Game_State_Starts_Its_Own_Set_After_A_Silence) {
  struct Case {
    const char *state;
    std::function<void()> enter;
    int first_id;
  };
  // The combined cases fix the precedence: the finale wins over the overhead view (98, not 97),
  // and attract play wins over the statistics (89, not 87).
  const Case cases[] = {
      {"alert level 0", [] {}, 83},
      {"alert level 1", [] { Alert_Level(1); }, 84},
      {"alert level 2", [] { Alert_Level(2); }, 85},
      {"alert level 3", [] { Alert_Level(3); }, 86},
      {"statistics showing", [] { D3DStats.showing = 1; }, 87},
      {"statistics pending", [] { D3DStats.pending = 1; }, 87},
      {"attract play", [] { D3DPlayer.game_over = 0, D3DPlayer.players[0].autoplaying = 1; }, 89},
      {"overhead view: the asteroid challenge", [] { D3DCamera.overhead = 1; }, 97},
      {"finale in a challenge zone", [] { D3DCamera.overhead = 1, D3DFinale.running = 1; }, 98},
      {"attract play over statistics",
       [] { D3DStats.showing = 1, D3DPlayer.game_over = 0, D3DPlayer.players[0].autoplaying = 1; }, 89},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.state);
    // The framework calls these once per test, not per case. Without them the globals changed by
    // one enter() would leak into the next case.
    TearDown();
    SetUp();
    Start();
    c.enter();
    // A fade of 0.05 s is one tick; down to silence with no set waiting, nothing starts again.
    ASSERT_EQ(loops.Fade_To(0, 0.05f, LOOP_SET_NONE), 1);
    Frames(kFrames_Per_Tick);
    EXPECT_EQ(loops.current_volume, 0.0f);
    Frames(30);
    EXPECT_TRUE(audio->Sounding_Ids().empty());
    // Rising from silence without naming a set makes the ambience choose by the game state entered
    // above.
    ASSERT_EQ(loops.Fade_To(255, 0.05f, LOOP_SET_NONE), 1);
    Frames(kFrames_Per_Tick + 3);
    EXPECT_EQ(Only_Sounding(), c.first_id);
  }
}

TEST_F(Loops_Test, Intro_Pieces_Chain_Into_Their_Successors_And_Repeat_At_Most_Twice) {
  D3DPlayer.game_over = 0;
  D3DPlayer.players[0].autoplaying = 1;
  Start();
  // Row i lists what may follow piece 89 + i, so 89 may lead to 90, 92 or 94. A piece following
  // itself isn't listed and is allowed separately below.
  const std::vector<std::vector<int>> successors = {{90, 92, 94}, {89, 95, 94}, {89, 92, 95}, {91, 93, 94},
                                                    {91, 92, 90}, {91, 92, 95}, {89, 91, 90}};
  std::vector<int> heard = {Only_Sounding()};
  for (int i = 0; i < 300; ++i)
    heard.push_back(Next_Piece());
  int run = 1;
  for (std::size_t i = 1; i < heard.size(); ++i) {
    int from = heard[i - 1], to = heard[i];
    // These checks are fatal because this piece is the next round's "from", which indexes the
    // successor table.
    ASSERT_GE(to, 89) << "piece " << i;
    ASSERT_LE(to, 95) << "piece " << i;
    // Counts equal pieces in a row: 89, 89, 90 gives 1, 2, 1, and a third 89 would give 3 and
    // fail.
    run = to == from ? run + 1 : 1;
    EXPECT_LE(run, 2) << "piece " << i;
    const std::vector<int> &next = successors[static_cast<std::size_t>(from - 89)];
    EXPECT_TRUE(to == from || std::count(next.begin(), next.end(), to)) << from << " -> " << to;
  }
  for (int id = 89; id <= 95; ++id)
    EXPECT_TRUE(std::count(heard.begin(), heard.end(), id)) << "intro piece " << id << " never heard";
}

TEST_F(Loops_Test, Red_And_Boss_Sets_Keep_Playing_Within_Their_Sets) {
  Alert_Level(3);
  Start();
  ASSERT_EQ(loops.Fade_To(0, 0.05f, LOOP_SET_RED), 1);
  Frames(15 * kFrames_Per_Tick);
  ASSERT_EQ(Only_Sounding(), 86);
  // The red set has no limit of two repeats like the intro pieces: 86 must follow itself all 30
  // times.
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(Next_Piece(), 86) << "piece " << i;

  D3DFinale.running = 1;
  ASSERT_EQ(loops.Fade_To(0, 0.05f, LOOP_SET_BOMBER), 1);
  Frames(15 * kFrames_Per_Tick);
  ASSERT_EQ(Only_Sounding(), 98);
  std::vector<int> heard;
  for (int i = 0; i < 60; ++i)
    heard.push_back(Next_Piece());
  for (int id : heard) {
    EXPECT_GE(id, 98);
    EXPECT_LE(id, 100);
  }
  // The set was seen to open with 98, so hearing 99 and 100 as well proves that the chain reaches
  // all three pieces.
  EXPECT_TRUE(std::count(heard.begin(), heard.end(), 99) && std::count(heard.begin(), heard.end(), 100));
}

TEST_F(Loops_Test, The_Empty_Set_Keeps_The_Music_Going_In_The_Set_It_Was_In) {
  Start();
  // The fade still goes down to silence, but with no piece to start in the named set, the grey one
  // must come back at full volume.
  ASSERT_EQ(loops.Fade_To(0, 0.05f, LOOP_SET_EMPTY), 1);
  Frames(15 * kFrames_Per_Tick); // every frame succeeds
  EXPECT_EQ(loops.current_volume, 255.0f);
  EXPECT_EQ(Only_Sounding(), 83);
}

TEST_F(Loops_Test, Music_Off_Silent_Volume_Or_Own_Music_Leave_The_Ambience_Untouched) {
  struct Case {
    const char *what;
    std::function<void(Settings_Record &)> set;
  };
  const Case cases[] = {
      {"music off", [](Settings_Record &s) { s.music_on = 0; }},
      {"music volume 0", [](Settings_Record &s) { s.music_volume = 0; }},
      {"own music chosen", [](Settings_Record &s) { s.custom_music = 1; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.set(D3DSettings.record);
    ASSERT_EQ(loops.One_Time_Init(), 1);
    // Counted after the initialisation, so only calls made during the frames matter. The 100
    // frames cover 25 ticks, more than a whole fade in.
    int calls = audio->calls;
    Frames(100);
    EXPECT_EQ(audio->calls, calls);
    EXPECT_EQ(loops.current_volume, 0.0f);
  }
}

TEST_F(Loops_Test, A_New_Music_Volume_Applies_At_Once_To_The_Piece_Playing) {
  Start();
  D3DSettings.record.music_volume = 90;
  ASSERT_EQ(loops.Update_Volume(), 1);
  EXPECT_EQ(loops.current_volume, 90.0f);
  // Checked before another frame runs, so the change can't have come from a fade tick. The 20
  // frames after it show that no fade pulls the volume back.
  EXPECT_FLOAT_EQ(audio->Sounding(83)->volume, 90 / 300.0f);
  Frames(20);
  EXPECT_FLOAT_EQ(audio->Sounding(83)->volume, 90 / 300.0f);
}

TEST_F(Loops_Test, A_Fade_To_The_Volume_Already_Reached_Stops_The_Fade_Under_Way) {
  Start();
  ASSERT_EQ(loops.Fade_To(0, 2.0f, LOOP_SET_NONE), 1);
  Frames(4 * kFrames_Per_Tick);
  // Four ticks of 12.75 take 51 off 255. If the old fade went on, 16 more ticks would reach
  // silence, well within the 20 run below.
  ASSERT_FLOAT_EQ(loops.current_volume, 204.0f);
  ASSERT_EQ(loops.Fade_To(204, 1.0f, LOOP_SET_NONE), 1);
  Frames(20 * kFrames_Per_Tick);
  EXPECT_FLOAT_EQ(loops.current_volume, 204.0f);
  EXPECT_EQ(Only_Sounding(), 83);
}

} // namespace
