// The sound-effects module: the pack and its fallbacks on the real sound system, and the play rules
// (retrigger lock, silence threshold, gates, positional volume and pan, fades) against a recording one.
#include "support/ogg_fixture.h"
#include "support/recording_audio.h"

#include "app/modules.h"
#include "frontend/options.h"
#include "graphics/camera.h"
#include "platform/os.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/settings.h"
#include "sound/sfx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Records what the module asks of its sound system; every call succeeds unless told otherwise.
class Recording_Audio final : public Recording_Audio_Base {
public:
  // The defaults are values the tests never expect, such as volume -1 and pan -9, so a play whose
  // volume or pan was never set shows up as a mismatch instead of passing as silence or centre.
  struct Play {
    int sound = -1;
    bool loop = false;
    float volume = -1.0f, pan = -9.0f;
    bool paused = true, stopped = false;
  };
  // The loop flag belongs to the sound, not to a play. Play_Sound copies it at the moment of the
  // play, so a later Sound_Set_Mode leaves the plays already recorded unchanged.
  struct Sound final : Audio_Sound {
    int id = 0;
    bool loop = false;
  };
  std::vector<Play> plays;
  std::vector<std::string> calls;
  // Set this to make Play_Sound fail. A failing result leaves plays, calls and the caller's
  // channel untouched.
  AUDIO_RESULT play_result = AUDIO_OK;
  bool master_paused = false;

  // Both creators ignore the name, bytes and flags, so a pack of meaningless bytes loads as well
  // as a real one.
  AUDIO_RESULT Create_Sound(const char *, std::uint32_t, Audio_Sound *&s) override { return New(s); }
  AUDIO_RESULT Create_Sound_From_Memory(const void *, std::size_t, std::uint32_t, Audio_Sound *&s) override {
    return New(s);
  }
  // Only the loop bit is looked at. It is logged as "loop" or "once", which lets a test check that
  // the mode was set before the play.
  AUDIO_RESULT Sound_Set_Mode(Audio_Sound *s, std::uint32_t mode) override {
    static_cast<Sound *>(s)->loop = (mode & AUDIO_LOOP_NORMAL) != 0;
    calls.push_back(mode & AUDIO_LOOP_NORMAL ? "loop" : "once");
    return AUDIO_OK;
  }
  AUDIO_RESULT Sound_Get_Length_Ms(Audio_Sound *, std::uint32_t &ms) override {
    ms = 100;
    return AUDIO_OK;
  }
  // Sounds are allocated in New and freed here. Plays hold the sound's id rather than a pointer,
  // so the record can still be read after a release.
  AUDIO_RESULT Sound_Release(Audio_Sound *s) override {
    delete static_cast<Sound *>(s);
    return AUDIO_OK;
  }
  AUDIO_RESULT Play_Sound(Audio_Sound *s, bool paused, Audio_Channel &c) override {
    if (!Audio_Succeeded(play_result)) return play_result;
    Play p;
    p.sound = static_cast<Sound *>(s)->id;
    p.loop = static_cast<Sound *>(s)->loop;
    p.paused = paused;
    plays.push_back(p);
    // A channel's index is its position in plays: the first play gets 0, the second 1. Clearing
    // plays therefore orphans older channels. Using one afterwards either makes at() throw
    // std::out_of_range or reaches a newer play at the same index, so tests that clear the list
    // start a fresh play before they look at it.
    c.index = static_cast<int>(plays.size()) - 1;
    c.play = 1;
    calls.push_back(paused ? "play paused" : "play");
    return play_result;
  }
  AUDIO_RESULT Channel_Set_Volume(Audio_Channel c, float v) override {
    plays.at(static_cast<std::size_t>(c.index)).volume = v;
    calls.push_back("volume");
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Set_Pan(Audio_Channel c, float p) override {
    plays.at(static_cast<std::size_t>(c.index)).pan = p;
    calls.push_back("pan");
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Set_Paused(Audio_Channel c, bool p) override {
    plays.at(static_cast<std::size_t>(c.index)).paused = p;
    calls.push_back(p ? "pause" : "unpause");
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Set_Priority(Audio_Channel, int) override { return AUDIO_OK; }
  AUDIO_RESULT Channel_Stop(Audio_Channel c) override {
    plays.at(static_cast<std::size_t>(c.index)).stopped = true;
    calls.push_back("stop");
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Is_Playing(Audio_Channel c, bool &playing) override {
    // A recorded play never ends by itself. It counts as playing until Channel_Stop, whatever
    // length Sound_Get_Length_Ms reports.
    playing = !plays.at(static_cast<std::size_t>(c.index)).stopped;
    return AUDIO_OK;
  }
  AUDIO_RESULT Set_Master_Paused(bool p) override {
    master_paused = p;
    return AUDIO_OK;
  }

private:
  int next_id_ = 0;
  // Ids count up from 0 in order of creation. With one Setup per recorder they match the effect
  // ids, which is why a test can ask for effect 20 and expect sound 20.
  AUDIO_RESULT New(Audio_Sound *&s) {
    Sound *sound = new Sound;
    sound->id = next_id_++;
    s = sound;
    return AUDIO_OK;
  }
};

// Attract play as the player module holds it: no game over and ship 0 flown by the program.
void Attract(bool on) {
  D3DPlayer.game_over = 0;
  D3DPlayer.players[0].autoplaying = on ? 1 : 0;
}

// Runs the module against the recorder. The recorder has to be planted before Setup, and the pack
// has to exist by then, because Setup loads from it.
class Sfx_Rules : public ::testing::Test {
protected:
  void SetUp() override {
    Reset_All();
    Start_Test_Log();
    // Eight arbitrary bytes per entry are enough, since the recorder decodes nothing.
    std::vector<std::uint8_t> any(8, 1);
    ASSERT_TRUE(Write_Sound_Pack(SFX_PACK_FILE_NAME, std::vector<std::vector<std::uint8_t>>(SFX_COUNT, any)));
    audio = new Recording_Audio;
    sfx.system = audio; // the module owns it from here
    // Volumes are measured against 300, so 150 gives the 0.5 that the tests below expect as full
    // effect volume.
    D3DSettings.record.effects_volume = 150;
    ASSERT_EQ(sfx.Setup(), 1);
  }
  // The module owns the recorder, so the audio pointer must not be used after this.
  void TearDown() override { sfx.Cleanup(); }
  std::string Calls() const {
    std::string out;
    for (const std::string &c : audio->calls)
      out += (out.empty() ? "" : ", ") + c;
    return out;
  }

  // Declared before sfx, so the folder is created first and is destroyed only after the module is
  // gone.
  Temp_Folder folder;
  FMOD_Sfx sfx;
  Recording_Audio *audio = nullptr;
};

// Passing -2 for volume and pan asks for the defaults: the settings volume, 150/300 = 0.5, and the
// centre. The exact call string also requires that Setup itself makes none of the logged calls.
TEST_F(Sfx_Rules, CorePlaySetsVolumeAndPanBeforeTheSoundIsHeard) {
  ASSERT_EQ(sfx.Play(20, false, -2.0f, -2.0f), 1);
  EXPECT_EQ(Calls(), "once, play paused, volume, pan, unpause");
  ASSERT_EQ(audio->plays.size(), 1u);
  EXPECT_EQ(audio->plays[0].sound, 20);
  EXPECT_FLOAT_EQ(audio->plays[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(audio->plays[0].pan, 0.0f);
  EXPECT_FALSE(audio->plays[0].paused);
  EXPECT_EQ(sfx.slot[20].busy, 1);
  EXPECT_FLOAT_EQ(sfx.slot[20].volume, 0.5f);
}

// A locked repeat still returns 1, so only the number of plays tells whether it was heard.
TEST_F(Sfx_Rules, RetriggerLockDropsRepeatsWithinATenthOfASecond) {
  EXPECT_EQ(sfx.Play(5, false, -2.0f, -2.0f), 1);
  EXPECT_EQ(sfx.Play(5, false, -2.0f, -2.0f), 1);
  EXPECT_EQ(audio->plays.size(), 1u);
  EXPECT_FALSE(sfx.Is_Free(5));
  EXPECT_TRUE(sfx.Is_Free(6));
  sfx.Frame_Move(nullptr, 0.05f);
  // This refused request must not restart the lock. The play happened at time 0, the repeat comes
  // at 0.05 s, and the id must be free at 0.1 s, not at 0.15 s.
  EXPECT_EQ(sfx.Play(5, false, -2.0f, -2.0f), 1);
  EXPECT_EQ(audio->plays.size(), 1u);
  sfx.Frame_Move(nullptr, 0.05f);
  EXPECT_TRUE(sfx.Is_Free(5));
  EXPECT_EQ(sfx.Play(5, false, -2.0f, -2.0f), 1);
  EXPECT_EQ(audio->plays.size(), 2u);
  // Clears the lock of the play just made without any time passing.
  sfx.Reset_Queue();
  EXPECT_TRUE(sfx.Is_Free(5));
}

TEST_F(Sfx_Rules, QuietAndOutOfRangeRequestsSucceedSilently) {
  struct Case {
    const char *what;
    int effects_volume;
    int played;
  };
  // The threshold itself is silent: 15/300 = 0.05 is dropped, while 16/300, about 0.053, is
  // played.
  const Case cases[] = {{"15/300 is the silence threshold", 15, 0}, {"16/300 is heard", 16, 1}};
  for (const Case &c : cases) {
    sfx.Reset_Queue();
    audio->plays.clear();
    D3DSettings.record.effects_volume = static_cast<std::uint32_t>(c.effects_volume);
    EXPECT_EQ(sfx.Play(3, false, -2.0f, -2.0f), 1) << c.what;
    EXPECT_EQ(audio->plays.size(), static_cast<std::size_t>(c.played)) << c.what;
  }
  audio->plays.clear();
  for (int id : {-1, 101, 5000}) {
    EXPECT_EQ(sfx.Play(id, false, -2.0f, -2.0f), 1);
    EXPECT_EQ(sfx.Stop(id), 1);
    // Starts as true so that the check proves the call wrote false, even for an id outside the
    // table.
    bool playing = true;
    EXPECT_EQ(sfx.Is_Playing(id, playing), 1);
    EXPECT_FALSE(playing);
    EXPECT_FALSE(sfx.Is_Free(id));
  }
  EXPECT_TRUE(audio->plays.empty());
}

// Attract play silences id 20 but lets 40, 48 and 90 through. Pause silences id 20 unless the
// options are open, and lets 83 through. A gated request still returns 1.
TEST_F(Sfx_Rules, AttractPlayAndPauseGateTheEffectsButNotTheLoopPieces) {
  struct Case {
    const char *what;
    bool attract, paused, options;
    int id;
    bool heard;
  };
  const Case cases[] = {
      {"attract: explosion", true, false, false, 20, false},
      {"attract: message char", true, false, false, 40, true},
      {"attract: option select", true, false, false, 48, true},
      {"attract: loop piece", true, false, false, 90, true},
      {"paused: explosion", false, true, false, 20, false},
      {"paused with options open", false, true, true, 20, true},
      {"paused: loop piece", false, true, false, 83, true},
      {"playing", false, false, false, 20, true},
  };
  for (const Case &c : cases) {
    // Id 20 comes up in several cases. Without this reset, the lock left by a heard case would
    // silence a later one and look like a gate. The three globals are likewise set anew for each
    // case, because they keep their values.
    sfx.Reset_Queue();
    audio->plays.clear();
    Attract(c.attract);
    D3DGlobals.paused = c.paused ? 1 : 0;
    D3DOptions.open = c.options ? 1 : 0;
    EXPECT_EQ(sfx.Play(c.id, false, -2.0f, -2.0f), 1) << c.what;
    EXPECT_EQ(audio->plays.size(), c.heard ? 1u : 0u) << c.what;
  }
}

// Volume is (22500 - d²) / 22500 of full, where 22500 is 150 squared. At 60 units that is
// 18900/22500 × 0.5 = 0.42, and at 150 it reaches zero and nothing is played. Pan depends on the
// sideways offset only: -10 gives -0.4, 60 gives the limit of 1, and 100 straight ahead stays at
// 0.
TEST_F(Sfx_Rules, PositionalVolumeFallsWithDistanceAndPanFollowsTheSide) {
  // The listener is placed away from the origin so that a distance measured from the origin
  // instead of the eye would fail.
  float lx = 3.0f, ly = 40.0f, lz = -25.0f;
  D3DCamera.eye = {lx, ly, lz}; // the listener is the camera's eye
  struct Case {
    const char *what;
    float dx, dy, dz;
    bool heard;
    float volume, pan;
  };
  const float full = 150.0f / 300.0f;
  const Case cases[] = {
      {"at the listener", 0, 0, 0, true, full, 0.0f},
      {"ten to the left", -10, 0, 0, true, (22500.0f - 100.0f) / 22500.0f * full, -0.4f},
      {"far to the right", 60, 0, 0, true, (22500.0f - 3600.0f) / 22500.0f * full, 1.0f},
      {"ahead, centred", 0, 100, 0, true, (22500.0f - 10000.0f) / 22500.0f * full, 0.0f},
      {"150 away", 0, 0, 150, false, 0, 0},
      {"far beyond", 0, 5000, 0, false, 0, 0},
  };
  for (const Case &c : cases) {
    sfx.Reset_Queue();
    audio->plays.clear();
    EXPECT_EQ(sfx.Play(12, lx + c.dx, ly + c.dy, lz + c.dz), 1) << c.what;
    ASSERT_EQ(audio->plays.size(), c.heard ? 1u : 0u) << c.what;
    if (!c.heard) continue;
    EXPECT_NEAR(audio->plays[0].volume, c.volume, 1e-5f) << c.what;
    EXPECT_NEAR(audio->plays[0].pan, c.pan, 1e-5f) << c.what;
  }
  D3DCamera.eye = {0.0f, 0.0f, -25.0f};
  // A moving source re-aims the playing channel, with no silence threshold.
  audio->plays.clear();
  sfx.Reset_Queue();
  ASSERT_EQ(sfx.Play(11, lx, ly, lz), 1);
  // Seen from the eye at (0, 0, -25), the source is now 33 to the side and 189 along y. The
  // squared distance is 1089 + 35721 = 36810, beyond 22500. The expected volume is then a floor of
  // 1/22500 of full, neither zero nor negative, and the channel keeps playing with pan at its
  // limit.
  ASSERT_EQ(sfx.Volume(11, lx + 30.0f, ly + 149.0f, lz), 1);
  EXPECT_NEAR(audio->plays[0].volume, 1.0f / 22500.0f * full, 1e-6f);
  EXPECT_NEAR(audio->plays[0].pan, 1.0f, 1e-6f);
}

// This overload takes whole numbers: the volume is divided by 300 and a pan of 128 is the centre.
// The given volume replaces the settings volume instead of being multiplied by it: 150 gives 0.5,
// not 0.25.
TEST_F(Sfx_Rules, AmbienceOverloadScalesVolumeAndPan) {
  ASSERT_EQ(sfx.Play(90, 150, 128), 1);
  ASSERT_EQ(audio->plays.size(), 1u);
  EXPECT_FLOAT_EQ(audio->plays[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(audio->plays[0].pan, 0.0f);
  // The volume comes first here and the id second, the reverse of Play: 255/300 = 0.85 for id 90.
  ASSERT_EQ(sfx.Volume(255, 90), 1);
  EXPECT_FLOAT_EQ(audio->plays[0].volume, 0.85f);
  EXPECT_EQ(sfx.Play(91, 15, 128), 1);
  EXPECT_EQ(audio->plays.size(), 1u) << "15/300 is silent";
}

TEST_F(Sfx_Rules, LoopFlagHoldsForOnePlayOnly) {
  ASSERT_EQ(sfx.Play(57, true, -2.0f, -2.0f), 1);
  // Lets the retrigger lock run out; otherwise the second play would be dropped and its loop flag
  // never recorded.
  sfx.Frame_Move(nullptr, 0.1f);
  ASSERT_EQ(sfx.Play(57, false, -2.0f, -2.0f), 1);
  ASSERT_EQ(audio->plays.size(), 2u);
  EXPECT_TRUE(audio->plays[0].loop);
  EXPECT_FALSE(audio->plays[1].loop) << "a sound once played looping must play once when asked to";
}

// Stop_Looping only marks the slot as fading; Frame_Move lowers the volume and stops the channel.
TEST_F(Sfx_Rules, StopLoopingFadesOutAndStopsWithinAFrame) {
  ASSERT_EQ(sfx.Play(62, true, -2.0f, -2.0f), 1);
  ASSERT_EQ(sfx.Stop_Looping(62), 1);
  EXPECT_EQ(sfx.slot[62].fading, 1);
  // The fade takes 0.17 per millisecond, so one millisecond brings 0.5 down to 0.33.
  ASSERT_EQ(sfx.Frame_Move(nullptr, 1.0f / 1000.0f), 1);
  EXPECT_NEAR(audio->plays[0].volume, 0.5f - 0.17f, 1e-5f);
  EXPECT_FALSE(audio->plays[0].stopped);
  // A sixtieth of a second is worth about 2.8 of volume, far more than the 0.33 left. The volume
  // must be held at 0, the channel stopped and the slot cleared.
  ASSERT_EQ(sfx.Frame_Move(nullptr, 1.0f / 60.0f), 1);
  EXPECT_FLOAT_EQ(audio->plays[0].volume, 0.0f);
  EXPECT_TRUE(audio->plays[0].stopped);
  EXPECT_TRUE(sfx.slot[62].channel.Is_Null());
  EXPECT_EQ(sfx.slot[62].fading, 0);
  bool playing = true;
  EXPECT_EQ(sfx.Is_Playing(62, playing), 1);
  EXPECT_FALSE(playing);
}

TEST_F(Sfx_Rules, PauseAllDrivesTheMasterPause) {
  EXPECT_EQ(sfx.Pause_All(true), 1);
  EXPECT_TRUE(audio->master_paused);
  EXPECT_EQ(sfx.Pause_All(false), 1);
  EXPECT_FALSE(audio->master_paused);
}

// A stolen channel is an ordinary outcome and still returns 1, while a real error returns 0 from
// both the plain and the positional overload.
TEST_F(Sfx_Rules, OnlyLibraryErrorsFailAPlay) {
  audio->play_result = AUDIO_CHANNEL_STOLEN;
  EXPECT_EQ(sfx.Play(1, false, -2.0f, -2.0f), 1);
  audio->play_result = AUDIO_ERR_PLAY;
  EXPECT_EQ(sfx.Play(2, false, -2.0f, -2.0f), 0);
  // The same id is asked for again at once. Getting 0 shows that the failed play left no retrigger
  // lock, since a locked repeat would return 1.
  EXPECT_EQ(sfx.Play(2, 1.0f, 2.0f, 3.0f), 0);
  std::string log = Test_Log_Text();
  EXPECT_NE(log.find("FMOD_Sfx:Play - FMOD error! (18) "), std::string::npos) << log;
  EXPECT_NE(log.find("FMOD_Sfx::Play - Play FAILED"), std::string::npos) << log;
}

// No Setup has run here, so no call may rely on a sound system being present. Is_Playing must
// still write false to its result.
TEST(Sfx_Not_Set_Up, EveryCallIsAQuietSuccess) {
  FMOD_Sfx sfx;
  bool playing = true;
  EXPECT_EQ(sfx.Play(3, false, -2.0f, -2.0f), 1);
  EXPECT_EQ(sfx.Play(3, 0.0f, 0.0f, 0.0f), 1);
  EXPECT_EQ(sfx.Stop_Looping(3), 1);
  EXPECT_EQ(sfx.Volume(0.5f, 3), 1);
  EXPECT_EQ(sfx.Is_Playing(3, playing), 1);
  EXPECT_FALSE(playing);
  EXPECT_EQ(sfx.Pause_All(true), 1);
  EXPECT_EQ(sfx.Frame_Move(nullptr, 0.1f), 1);
  EXPECT_EQ(sfx.Cleanup(), 1);
}

// The pack on the real mixer (SDL's dummy driver): good packs load, bad ones are refused before any
// sample is made from bytes outside the file, and the loose files take over when they exist.
class Sfx_Pack : public ::testing::Test {
protected:
  // Setup is left to each test, because the files it finds decide which path it takes. The tone is
  // real Ogg data, since the real mixer has to decode it.
  void SetUp() override {
    Reset_All();
    Start_Test_Log();
    tone = Make_Ogg_Tone(0.05f, 660.0f);
  }
  // Some tests have already cleaned up by now, so Cleanup must tolerate a second call.
  void TearDown() override { sfx.Cleanup(); }
  // Writes every loose file except the given id; -1 leaves none out. A failed ASSERT ends only
  // this helper, and the calling test carries on.
  void Write_Loose_Files(int missing = -1) {
    ASSERT_TRUE(Os_Make_Folder("FMOD_Sfx\\Loops"));
    for (const char *set : {"Grey", "Green", "Blue", "Red", "Stats", "Intro", "Death", "Challenge", "Bomber"}) {
      std::string path = std::string("FMOD_Sfx\\Loops\\") + set;
      ASSERT_TRUE(Os_Make_Folder(path.c_str()));
    }
    for (int id = 0; id < SFX_COUNT; ++id)
      if (id != missing) {
        ASSERT_TRUE(Os_Write_File_Atomic(Sfx_File_Names[id], tone.data(), tone.size()));
      }
  }
  int Loaded() const {
    int n = 0;
    for (const Sfx_Slot &s : sfx.slot)
      n += s.sound != nullptr;
    return n;
  }

  Temp_Folder folder;
  FMOD_Sfx sfx;
  std::vector<std::uint8_t> tone;
};

TEST_F(Sfx_Pack, AGoodPackLoadsEveryId) {
  ASSERT_TRUE(Write_Sound_Pack(SFX_PACK_FILE_NAME, std::vector<std::vector<std::uint8_t>>(SFX_COUNT, tone)));
  ASSERT_EQ(sfx.Setup(), 1);
  EXPECT_EQ(sfx.setup, 1);
  EXPECT_EQ(Loaded(), SFX_COUNT);
  D3DSettings.record.effects_volume = 100;
  ASSERT_EQ(sfx.Play(48, false, -2.0f, -2.0f), 1);
  bool playing = false;
  ASSERT_EQ(sfx.Is_Playing(48, playing), 1);
  EXPECT_TRUE(playing);
  EXPECT_EQ(Test_Log_Text().find("Load DAT file FAILED"), std::string::npos);
}

struct Bad_Pack {
  const char *what;
  // A plain function pointer, so the lambdas in the table cannot capture anything and receive the
  // tone as an argument.
  std::vector<std::uint8_t> (*make)(const std::vector<std::uint8_t> &tone);
  const char *logged;
};

// The order matters: another test picks the corrupt Ogg by index 4. The huge size checks for
// overflow: the four-byte size field plus 4294967295 makes 4294967299, which must be compared with
// the 6 bytes of the file without wrapping. In 32 bits the sum would wrap to 3 and pass.
const Bad_Pack kBad_Packs[] = {
    {"empty pack", [](const std::vector<std::uint8_t> &) { return std::vector<std::uint8_t>(); },
     "FMOD_Sfx::Load() GetFileSize FAILED"},
    {"entry longer than the file",
     [](const std::vector<std::uint8_t> &tone) {
       std::vector<std::uint8_t> pack = Sound_Pack_Bytes(std::vector<std::vector<std::uint8_t>>(SFX_COUNT, tone));
       // Cuts into the last entry, so its size field promises ten bytes more than the file holds.
       pack.erase(pack.end() - 10, pack.end());
       return pack;
     },
     "FMOD_Sfx::Load byte_counter > file_size"},
    {"size field past the end",
     [](const std::vector<std::uint8_t> &tone) {
       std::vector<std::uint8_t> pack = Sound_Pack_Bytes(std::vector<std::vector<std::uint8_t>>(50, tone));
       // Two bytes after 50 whole entries are only half of the next four-byte size field.
       pack.push_back(7);
       pack.push_back(0);
       return pack;
     },
     "FMOD_Sfx::Load byte_counter > file_size"},
    {"huge size",
     [](const std::vector<std::uint8_t> &) { return std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 1, 2}; },
     "FMOD_Sfx::Load byte_counter > file_size 4294967299 > 6"},
    {"corrupt Ogg",
     [](const std::vector<std::uint8_t> &tone) {
       std::vector<std::vector<std::uint8_t>> entries(SFX_COUNT, tone);
       // The size is stated correctly, so the bounds checks pass and only decoding fails. The
       // entries before it are good, which makes this the case where samples already made have to
       // be released.
       entries[7].assign(300, 0x5A);
       return Sound_Pack_Bytes(entries);
     },
     "FMOD_Sfx:Load - FMOD error (8) "},
};

TEST_F(Sfx_Pack, ABadPackFailsWithoutLooseFilesAndIsLeftAlone) {
  for (const Bad_Pack &bad : kBad_Packs) {
    // A fresh log for each case, so a message from the previous pack cannot satisfy the search.
    Start_Test_Log();
    std::vector<std::uint8_t> bytes = bad.make(tone);
    ASSERT_TRUE(Os_Write_File_Atomic(SFX_PACK_FILE_NAME, bytes.data(), bytes.size())) << bad.what;
    // With the pack refused, Setup turns to the loose files. None exist, so it stops at the first
    // one and returns 0.
    EXPECT_EQ(sfx.Setup(), 0) << bad.what;
    EXPECT_EQ(Loaded(), 0) << bad.what << ": samples of a refused pack are released";
    std::string log = Test_Log_Text();
    EXPECT_NE(log.find(bad.logged), std::string::npos) << bad.what << "\n" << log;
    EXPECT_NE(log.find("FMOD_Sfx:Setup - Load DAT file FAILED, so loading in wav files one by one..."),
              std::string::npos)
        << bad.what;
    EXPECT_NE(log.find("FMOD_Sfx::Save R3AVuzi.File_Exists FMOD_Sfx\\alien_bonus_sound.ogg FAILED"), std::string::npos)
        << bad.what;
    // A failed Setup must not overwrite or delete the pack, so its bytes are compared with those
    // written above.
    std::string after;
    ASSERT_TRUE(Os_Read_File(SFX_PACK_FILE_NAME, after));
    EXPECT_EQ(after, std::string(bytes.begin(), bytes.end())) << bad.what;
    sfx.Cleanup();
  }
}

TEST_F(Sfx_Pack, LooseFilesReplaceABadPackAndTheNewPackLoadsNextTime) {
  std::vector<std::uint8_t> bad = kBad_Packs[4].make(tone);
  ASSERT_TRUE(Os_Write_File_Atomic(SFX_PACK_FILE_NAME, bad.data(), bad.size()));
  Write_Loose_Files();
  ASSERT_EQ(sfx.Setup(), 1);
  EXPECT_EQ(Loaded(), SFX_COUNT);
  std::string pack;
  ASSERT_TRUE(Os_Read_File(SFX_PACK_FILE_NAME, pack));
  // The rebuilt pack must hold the loose files in id order, byte for byte as the fixture would
  // pack them.
  std::vector<std::uint8_t> expected = Sound_Pack_Bytes(std::vector<std::vector<std::uint8_t>>(SFX_COUNT, tone));
  EXPECT_EQ(pack, std::string(expected.begin(), expected.end()));
  sfx.Cleanup();

  // The loose files are still there and would load too, so the missing failure line in a fresh log
  // is what shows that the new pack was used.
  Start_Test_Log();
  ASSERT_EQ(sfx.Setup(), 1);
  EXPECT_EQ(Test_Log_Text().find("Load DAT file FAILED"), std::string::npos);
}

TEST_F(Sfx_Pack, AMissingLooseFileStopsTheLoadAndNoPackIsWritten) {
  Write_Loose_Files(50);
  EXPECT_EQ(sfx.Setup(), 0);
  // Ids 0 to 49 stay loaded although Setup returned 0, unlike the samples of a refused pack.
  EXPECT_EQ(Loaded(), 50) << "the loose files load up to the missing one";
  std::string log = Test_Log_Text();
  EXPECT_NE(log.find("FMOD_Sfx::Load R3AVuzi.File_Exists FMOD_Sfx\\FMOD_Sfx.dat FAILED"), std::string::npos) << log;
  EXPECT_NE(log.find("FMOD_Sfx::Save R3AVuzi.File_Exists FMOD_Sfx\\player_heal_sound.ogg FAILED"), std::string::npos)
      << log;
  EXPECT_NE(log.find("FMOD_Sfx::Setup - Save FAILED"), std::string::npos);
  EXPECT_FALSE(Os_File_Exists(SFX_PACK_FILE_NAME));
}

// One damaged loose file costs its sound only; a folder where the pack should go is passed over.
TEST_F(Sfx_Pack, ADamagedLooseSoundPlaysSilentAndAnUnwritablePackIsPassedOver) {
  Write_Loose_Files();
  // Begins with the marker of a real Ogg page, so a check of the first four bytes alone would
  // accept it.
  const std::string garbage = "OggS but nothing after";
  ASSERT_TRUE(Os_Write_File_Atomic(Sfx_File_Names[7], garbage.data(), garbage.size()));
  ASSERT_EQ(sfx.Setup(), 1);
  EXPECT_EQ(Loaded(), SFX_COUNT - 1);
  EXPECT_EQ(sfx.slot[7].sound, nullptr);
  std::string log = Test_Log_Text();
  EXPECT_NE(log.find(std::string("FMOD_Sfx::Setup - ") + Sfx_File_Names[7] + " cannot be played"), std::string::npos)
      << log;
  EXPECT_FALSE(Os_File_Exists(SFX_PACK_FILE_NAME)) << "no pack holds the damaged file";
  sfx.Cleanup();

  ASSERT_TRUE(Os_Write_File_Atomic(Sfx_File_Names[7], tone.data(), tone.size()));
  // A folder under the pack's name makes writing the pack fail, yet Setup must still return 1 with
  // all sounds loaded from their files.
  ASSERT_TRUE(Os_Make_Folder(SFX_PACK_FILE_NAME));
  ASSERT_EQ(sfx.Setup(), 1);
  EXPECT_EQ(Loaded(), SFX_COUNT);
  EXPECT_NE(Test_Log_Text().find("FMOD_Sfx::Setup - Save FAILED: the sounds were read from their files"),
            std::string::npos);
}

TEST_F(Sfx_Pack, NoSoundDeviceRunsSilent) {
  ASSERT_TRUE(Write_Sound_Pack(SFX_PACK_FILE_NAME, std::vector<std::vector<std::uint8_t>>(SFX_COUNT, tone)));
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  std::string old = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  int ok = sfx.Setup();
  // Restored before any assertion, since a failing ASSERT would leave the test and pass the bad
  // driver name on to the tests after it.
  setenv("SDL_AUDIODRIVER", old.c_str(), 1);
  ASSERT_EQ(ok, 1);
  ASSERT_NE(sfx.system, nullptr);
  EXPECT_STREQ(sfx.system->Backend_Name(), "silent");
  EXPECT_NE(Test_Log_Text().find("FMOD_Sfx::Setup - no sound device"), std::string::npos);
  EXPECT_EQ(Loaded(), SFX_COUNT);
  D3DSettings.record.effects_volume = 100;
  EXPECT_EQ(sfx.Play(10, false, -2.0f, -2.0f), 1);
  // The silent backend must report a started sound as playing, so callers see the same answers as
  // with a device.
  bool playing = false;
  EXPECT_EQ(sfx.Is_Playing(10, playing), 1);
  EXPECT_TRUE(playing);
}

} // namespace
