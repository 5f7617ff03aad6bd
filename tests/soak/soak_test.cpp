// The whole game as one test: long attract play and a seeded random-input game through the real start-up
// list and frame order, every module's lists checked after every frame, and two recorded runs replayed.
//
// Switches of this harness (environment):
//   ZORUN_SOAK_FRAMES=N    run N frames instead of each scenario's own count (the sanitizer build uses it)
//   ZORUN_SOAK_RECORD=DIR  the live scenarios write their replay files there (to re-record the kept ones)
//   ZORUN_SOAK_TRACE=N     print the ship's state every N frames
// A failed run writes its replay file next to the test programs ("soak_failed_<name>.replay"); the
// replay test takes it as ZORUN_SOAK_REPLAY=FILE to repeat the run under a debugger.
#include "soak_runner.h"

#include "frontend/hiscore.h"
#include "player/player.h"
#include "shell/error_log.h"
#include "shell/input.h"
#include "shell/list_check.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

int Frames(int wanted) {
  const char *text = std::getenv("ZORUN_SOAK_FRAMES");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : wanted;
}

std::string Kept_Replay(const char *name) { return std::string(ZORUN_SOURCE_DIR) + "/tests/soak/replays/" + name; }

class Soak_Test : public ::testing::Test {
protected:
  void SetUp() override {
    // A replay is checked against states recorded from a fresh start: whatever ran before in this
    // process, the run starts from the modules a new program has.
    Reset_All();
    D3DError_Log.Reset_State();
    ASSERT_EQ(Setup_Error_Log(), 1);
    D3DSettings.Default(1);
    D3DSettings.record.start_fullscreen = 0;
    // Frame skipping instead of the sleeping limiter, so frames follow the harness's clock.
    D3DSettings.record.frame_limit_mode = 1;
    // A first game would be the training game: the soak plays the real one.
    D3DSettings.record.first_game = 0;
    ASSERT_TRUE(Link_Game_Data()) << "the program folder's data is needed";
    // A pack of silent stand-ins whatever the program folder holds: plays last until stopped, so the
    // recorded runs do not hang on the lengths of the sounds of the day. The linked file is replaced,
    // never written through.
    std::string pack;
    for (int id = 0; id < 101; ++id) pack += std::string("\x04\0\0\0OggS", 8);
    std::filesystem::remove("FMOD_Sfx/FMOD_Sfx.dat");
    Scratch_Folder::Write("FMOD_Sfx/FMOD_Sfx.dat", pack);
    D3DSfx.backend = AUDIO_BACKEND_SILENT;
    R3AVuzi.Set_Malloc_Cap(96);
  }
  void TearDown() override { D3DError_Log.Reset_State(); }

  // Runs to the end, then the close path and the log checks; on a failure the replay file is kept.
  void Finish_And_Check(Soak_Runner &runner, bool ran, const std::string &name) {
    const bool finished = runner.Finish();
    D3DError_Log.Close();
    // Start-up logs the packs it builds on a first start as missing ("... File_Exists ... FAILED"); from
    // the first frame on, a FAILED line is a fault. Any error report is, wherever it came.
    std::vector<std::string> bad;
    const std::vector<std::string> lines = Scratch_Folder::Log_Lines();
    for (std::size_t i = start_lines_; i < lines.size(); ++i)
      if (lines[i].find("FAILED") != std::string::npos) bad.push_back(lines[i]);
    if (D3DError_Log.first_error_seen) bad.insert(bad.begin(), std::string("error: ") + D3DError_Log.first_error);
    const std::string kept = (programs_ / ("soak_failed_" + name + ".replay")).string();
    if (!ran || !finished || !bad.empty()) {
      runner.record.Save(kept);
      ADD_FAILURE() << runner.failure << (bad.empty() ? "" : "\nfirst failed log line: " + bad.front())
                    << "\nreplay written to " << kept;
    }
    if (const char *dir = std::getenv("ZORUN_SOAK_RECORD")) runner.record.Save(std::string(dir) + "/" + name + ".replay");
    const Soak_Tally &t = runner.tally;
    std::printf("soak %s: %d frames in %.1f s; games %d, levels loaded %d, deaths %d, game overs %d, name entries %d, "
                "back to attract %d, pauses %d, option pages %d; peaks: explosions %d, bullets %d, texts %d\n",
                name.c_str(), runner.record.frames, seconds_, t.games_started, t.levels_loaded, t.deaths, t.game_overs,
                t.name_entries, t.returns_to_attract, t.pauses, t.option_pages, t.peak_explosions, t.peak_bullets,
                t.peak_texts);
  }
  template <class F> bool Timed(F run) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run();
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok;
  }

  // Where the test programs live: taken before the scratch folder becomes the working folder.
  std::filesystem::path programs_ = std::filesystem::current_path();
  Scratch_Folder folder_;
  std::size_t start_lines_ = 0;
  double seconds_ = 0.0;
};

TEST_F(Soak_Test, AttractPlayRunsLongWithSoundLists) {
  Soak_Runner runner;
  ASSERT_TRUE(runner.Start("attract", 1)) << runner.failure;
  start_lines_ = Scratch_Folder::Log_Lines().size();
  const int frames = Frames(30000);
  const bool ran = Timed([&] { return runner.Run_Live(frames); });
  EXPECT_TRUE(D3DPlayer.Attract_Play()) << "attract play ended by itself";
  if (frames >= 30000) {
    EXPECT_GT(runner.tally.levels_loaded, 1) << "the attract rotation never moved on";
  }
  Finish_And_Check(runner, ran, "attract");
}

TEST_F(Soak_Test, RandomGameRunsThroughGameOverBackToAttractPlay) {
  Soak_Runner runner;
  ASSERT_TRUE(runner.Start("game", 21)) << runner.failure;
  start_lines_ = Scratch_Folder::Log_Lines().size();
  const int frames = Frames(30000);
  const bool ran = Timed([&] { return runner.Run_Live(frames); });
  EXPECT_GE(runner.tally.games_started, 1);
  if (frames >= 30000) {
    EXPECT_GE(runner.tally.levels_loaded, 2) << "the game never left its first level";
    EXPECT_GE(runner.tally.option_pages, 1);
    EXPECT_GE(runner.tally.pauses, 1);
  }
  // Each game that ended went back to attract play; the last one may still be running, or in its game
  // over, when the run stops.
  EXPECT_GE(runner.tally.returns_to_attract, runner.tally.game_overs - 1);
  if (runner.tally.game_overs >= runner.tally.games_started && !D3DPlayer.game_over && !D3DHiscore.Is_Reading_Name()) {
    EXPECT_TRUE(D3DPlayer.Attract_Play()) << "the game ended but attract play never resumed";
  }
  Finish_And_Check(runner, ran, "game");
}

// The kept recordings: the same input and seed give the same state every 1,000 frames. A change that
// alters play shows here and is re-recorded knowingly (ZORUN_SOAK_RECORD).
class Soak_Replay_Test : public Soak_Test, public ::testing::WithParamInterface<const char *> {};

TEST_P(Soak_Replay_Test, ReplayGivesTheRecordedStates) {
  Soak_Replay replay;
  std::string error;
  const char *own = std::getenv("ZORUN_SOAK_REPLAY");
  ASSERT_TRUE(replay.Load(own ? own : Kept_Replay(GetParam()), error)) << error;
  ASSERT_FALSE(replay.states.empty());
  Soak_Runner runner;
  ASSERT_TRUE(runner.Start(replay.scenario, replay.seed)) << runner.failure;
  start_lines_ = Scratch_Folder::Log_Lines().size();
  // The sanitizer build replays the first part only.
  replay.frames = std::min(replay.frames, Frames(replay.frames));
  const bool ran = Timed([&] { return runner.Run_Replay(replay); });
  Finish_And_Check(runner, ran, std::string("replay_") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kept, Soak_Replay_Test, ::testing::Values("attract.replay", "game.replay"),
                         [](const auto &replay) {
                           std::string n = replay.param;
                           return n.substr(0, n.find('.'));
                         });

// The list checker on small broken lists: each fault is named.
struct Node {
  Node *next = nullptr, *prev = nullptr;
};

TEST(List_Check_Test, NamesEachKindOfBrokenList) {
  Node n[4];
  auto link = [&](int count) {
    for (int i = 0; i < 4; ++i) n[i] = Node{};
    for (int i = 0; i < count; ++i) {
      n[i].next = i + 1 < count ? &n[i + 1] : nullptr;
      n[i].prev = i > 0 ? &n[i - 1] : nullptr;
    }
  };
  link(3);
  EXPECT_TRUE(List_Check(&n[0], &n[2], 3, 10, n, 4).ok);
  EXPECT_EQ(List_Check(&n[0], &n[2], -1, 10).walked, 3);

  struct Case {
    const char *what;
    std::function<List_Fault()> run;
    const char *expected;
  };
  const Case cases[] = {
      {"count off", [&] { link(3); return List_Check(&n[0], &n[2], 2, 10); }, "count says 2"},
      {"broken back link", [&] { link(3); n[2].prev = &n[0]; return List_Check(&n[0], &n[2], 3, 10); }, "node 2's previous"},
      {"tail short of the end", [&] { link(3); return List_Check(&n[0], &n[1], 3, 10); }, "does not end at the tail"},
      {"cycle", [&] { link(3); n[2].next = &n[0]; n[0].prev = nullptr; return List_Check<Node, &Node::next, nullptr>(&n[0], &n[2], -1, 10); }, "cycle"},
      {"over the limit", [&] { link(4); return List_Check(&n[0], &n[3], 4, 3); }, "more than 3"},
      {"outside the reservoir", [&] { link(4); return List_Check(&n[0], &n[3], 4, 10, n, 3); }, "outside its reservoir"},
      {"head without tail", [&] { link(3); return List_Check<Node>(&n[0], nullptr, 3, 10); }, "disagree"},
  };
  for (const Case &c : cases) {
    const List_Fault f = c.run();
    EXPECT_FALSE(f.ok) << c.what;
    EXPECT_NE(f.what.find(c.expected), std::string::npos) << c.what << ": " << f.what;
  }
}

} // namespace
