// The sound system layer on both backends: what the sound modules rely on must hold on the mixer and on
// the silent system alike (paused starts, stale handles, loop modes fixed at play time, the master pause).
#include "support/ogg_fixture.h"

#include "platform/audio.h"
#include "platform/os.h"

#include <gtest/gtest.h>

#include <fstream>

#include <memory>

namespace {

// A stolen channel and an invalid handle count as success, so a play that took over a busy
// channel, or a call through a stale handle, passes Audio_Succeeded. The Playing helper below
// depends on this for its stale handles.
TEST(Audio_Result, SuccessCodesAreTheOnesTheModulesRelyOn) {
  struct Case {
    AUDIO_RESULT code;
    bool success;
  };
  const Case cases[] = {{AUDIO_OK, true},          {AUDIO_CHANNEL_STOLEN, true},   {AUDIO_INVALID_HANDLE, true},
                        {AUDIO_ERR_FORMAT, false}, {AUDIO_ERR_OUTPUT_INIT, false}, {AUDIO_ERR_BAD_PARAMETER, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(Audio_Succeeded(c.code), c.success) << c.code;
    EXPECT_STRNE(Audio_Error_String(c.code), "");
  }
  // Pins the numeric values, not just the names: inserting an enumerator ahead of these would
  // shift them and fail here.
  EXPECT_EQ(AUDIO_CHANNEL_STOLEN, 11);
  EXPECT_EQ(AUDIO_INVALID_HANDLE, 32);
}

// Each TEST_P on this fixture runs once per backend with a freshly created system, so no channel
// or sound carries over from one test to the next.
class Audio_Backend_Test : public ::testing::TestWithParam<Audio_Backend> {
protected:
  void SetUp() override {
    Audio_System *s = nullptr;
    ASSERT_EQ(Audio_System_Create(GetParam(), s), AUDIO_OK);
    // Ownership is taken before Init, so the system is still freed if the next assertion ends
    // SetUp early.
    system.reset(s);
    ASSERT_EQ(system->Init(8, 0), AUDIO_OK) << system->Last_Error_Text();
    short_tone = Make_Ogg_Tone(0.1f, 440.0f);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when there may be no system yet.
    if (system) system->Close();
  }
  // Returns null when loading fails, because EXPECT records the failure without stopping the test.
  // Some callers pass a temporary vector, so the sound must not need the caller's bytes after this
  // returns.
  Audio_Sound *Sample(const std::vector<std::uint8_t> &bytes, std::uint32_t mode = AUDIO_LOOP_OFF) {
    Audio_Sound *sound = nullptr;
    EXPECT_EQ(system->Create_Sound_From_Memory(bytes.data(), bytes.size(), mode | AUDIO_CREATE_SAMPLE, sound),
              AUDIO_OK);
    return sound;
  }
  bool Playing(Audio_Channel c) {
    // Starts as true, so a call that succeeds without writing its result reads as still playing
    // and cannot satisfy an EXPECT_FALSE.
    bool playing = true;
    EXPECT_TRUE(Audio_Succeeded(system->Channel_Is_Playing(c, playing)));
    return playing;
  }

  std::unique_ptr<Audio_System> system;
  // At 0.1 s it is much shorter than the sleeps in the tests, so an unpaused, unlooped play has
  // surely ended after one of them.
  std::vector<std::uint8_t> short_tone;
};

TEST_P(Audio_Backend_Test, SampleLengthComesFromTheData) {
  std::vector<std::uint8_t> tone = Make_Ogg_Tone(0.5f, 300.0f);
  std::uint32_t ms = 0;
  ASSERT_EQ(system->Sound_Get_Length_Ms(Sample(tone), ms), AUDIO_OK);
  EXPECT_NEAR(ms, 500, 25);

  // Stays null through both rejected calls: a refused load must not hand out a sound.
  Audio_Sound *sound = nullptr;
  EXPECT_EQ(system->Create_Sound_From_Memory(nullptr, 10, AUDIO_CREATE_SAMPLE, sound), AUDIO_ERR_BAD_PARAMETER);
  EXPECT_EQ(system->Create_Sound_From_Memory(tone.data(), 0, AUDIO_CREATE_SAMPLE, sound), AUDIO_ERR_BAD_PARAMETER);
  EXPECT_EQ(sound, nullptr);
}

TEST_P(Audio_Backend_Test, PausedPlayWaitsForItsUnpause) {
  Audio_Channel c;
  ASSERT_EQ(system->Play_Sound(Sample(short_tone), true, c), AUDIO_OK);
  EXPECT_EQ(system->Channel_Set_Volume(c, 0.5f), AUDIO_OK);
  EXPECT_EQ(system->Channel_Set_Pan(c, -0.5f), AUDIO_OK);
  // More than twice the tone's 100 ms, so a play that ignored its paused start would have ended by
  // now.
  Os_Sleep_Ms(250);
  EXPECT_TRUE(Playing(c)) << "a paused play has not run its course";
  EXPECT_EQ(system->Channel_Set_Paused(c, false), AUDIO_OK);
  Os_Sleep_Ms(300);
  EXPECT_FALSE(Playing(c));
}

TEST_P(Audio_Backend_Test, ReusedChannelLeavesTheOldHandleStale) {
  // Starts the same system object again with a single channel, so the second play has no free
  // channel and must steal the first one's.
  system->Close();
  ASSERT_EQ(system->Init(1, 0), AUDIO_OK);
  // One second long, so the first play is still running when the second one asks for the channel.
  Audio_Sound *sound = Sample(Make_Ogg_Tone(1.0f, 440.0f));
  Audio_Channel first, second;
  ASSERT_EQ(system->Play_Sound(sound, false, first), AUDIO_OK);
  EXPECT_EQ(system->Play_Sound(sound, false, second), AUDIO_CHANNEL_STOLEN);
  // Both handles name the same channel, yet only the second stays valid below, so the index alone
  // cannot tell a live handle from a stale one.
  EXPECT_EQ(first.index, second.index);
  EXPECT_EQ(system->Channel_Set_Volume(first, 0.1f), AUDIO_INVALID_HANDLE);
  EXPECT_EQ(system->Channel_Stop(first), AUDIO_INVALID_HANDLE);
  // Preset to true to prove that the call writes false even when it reports an invalid handle.
  bool playing = true;
  EXPECT_EQ(system->Channel_Is_Playing(first, playing), AUDIO_INVALID_HANDLE);
  EXPECT_FALSE(playing);
  EXPECT_TRUE(Playing(second)) << "stopping through a stale handle must not touch the new play";
  EXPECT_EQ(system->Channel_Stop(second), AUDIO_OK);
  EXPECT_FALSE(Playing(second));
}

TEST_P(Audio_Backend_Test, LoopModeIsFixedWhenThePlayStarts) {
  Audio_Sound *sound = Sample(short_tone, AUDIO_LOOP_NORMAL);
  Audio_Channel looping;
  ASSERT_EQ(system->Play_Sound(sound, false, looping), AUDIO_OK);
  // Changes the sound while its first play is looping: that play must keep its loop, and only
  // plays started afterwards run once.
  ASSERT_EQ(system->Sound_Set_Mode(sound, AUDIO_LOOP_OFF), AUDIO_OK);
  Audio_Channel once;
  ASSERT_EQ(system->Play_Sound(sound, false, once), AUDIO_OK);
  // Over three lengths of the 100 ms tone: the first play can only be alive by looping, while the
  // second has ended.
  Os_Sleep_Ms(350);
  EXPECT_TRUE(Playing(looping));
  EXPECT_FALSE(Playing(once));
  EXPECT_EQ(system->Channel_Stop(looping), AUDIO_OK);
  EXPECT_FALSE(Playing(looping));
}

TEST_P(Audio_Backend_Test, MasterPauseKeepsEachChannelsOwnPause) {
  Audio_Sound *sound = Sample(short_tone);
  Audio_Channel own, free_running;
  ASSERT_EQ(system->Play_Sound(sound, false, own), AUDIO_OK);
  ASSERT_EQ(system->Channel_Set_Paused(own, true), AUDIO_OK);
  ASSERT_EQ(system->Set_Master_Paused(true), AUDIO_OK);
  // Started while everything is paused: it must not run either.
  ASSERT_EQ(system->Play_Sound(sound, false, free_running), AUDIO_OK);
  Os_Sleep_Ms(250);
  EXPECT_TRUE(Playing(free_running));
  ASSERT_EQ(system->Set_Master_Paused(false), AUDIO_OK);
  Os_Sleep_Ms(300);
  EXPECT_FALSE(Playing(free_running));
  // Its own pause was set before the master pause, so the two states have to be kept apart; with
  // one shared flag the resume would have let this play run out during the 300 ms.
  EXPECT_TRUE(Playing(own)) << "the master resume must not undo a channel's own pause";
  ASSERT_EQ(system->Channel_Set_Paused(own, false), AUDIO_OK);
  Os_Sleep_Ms(300);
  EXPECT_FALSE(Playing(own));
}

// The sound loops, so its play cannot end by itself and only the release can explain the silence.
TEST_P(Audio_Backend_Test, ReleasingASoundEndsItsPlays) {
  Audio_Sound *sound = Sample(short_tone, AUDIO_LOOP_NORMAL);
  Audio_Channel c;
  ASSERT_EQ(system->Play_Sound(sound, false, c), AUDIO_OK);
  ASSERT_EQ(system->Sound_Release(sound), AUDIO_OK);
  EXPECT_FALSE(Playing(c));
  // The released pointer is passed again on purpose: the system has to recognise that it no longer
  // owns the sound and refuse it.
  EXPECT_EQ(system->Play_Sound(sound, false, c), AUDIO_ERR_BAD_PARAMETER);
}

TEST_P(Audio_Backend_Test, StreamsPlayFromAFile) {
  Temp_Folder folder;
  std::vector<std::uint8_t> tone = Make_Ogg_Tone(0.4f, 440.0f);
  ASSERT_TRUE(Os_Make_Folder("Music"));
  ASSERT_TRUE(Os_Write_File_Atomic("Music\\track.ogg", tone.data(), tone.size()));
  Audio_Sound *stream = nullptr;
  ASSERT_EQ(system->Create_Sound("Music\\track.ogg", AUDIO_CREATE_STREAM | AUDIO_LOOP_OFF, stream), AUDIO_OK);
  std::uint32_t ms = 0;
  ASSERT_EQ(system->Sound_Get_Length_Ms(stream, ms), AUDIO_OK);
  EXPECT_NEAR(ms, 400, 25);
  Audio_Channel c;
  ASSERT_EQ(system->Play_Sound(stream, false, c), AUDIO_OK);
  EXPECT_EQ(system->Channel_Set_Priority(c, 0), AUDIO_OK);
  EXPECT_TRUE(Playing(c));
  // Music the user paused stays paused when everything resumes after a focus change.
  ASSERT_EQ(system->Channel_Set_Paused(c, true), AUDIO_OK);
  ASSERT_EQ(system->Set_Master_Paused(true), AUDIO_OK);
  ASSERT_EQ(system->Set_Master_Paused(false), AUDIO_OK);
  // Longer than the whole 400 ms track, so if the master resume had also lifted the channel's own
  // pause, the play would be over.
  Os_Sleep_Ms(600);
  EXPECT_TRUE(Playing(c));
  ASSERT_EQ(system->Channel_Set_Paused(c, false), AUDIO_OK);
  Os_Sleep_Ms(600);
  EXPECT_FALSE(Playing(c));
  EXPECT_EQ(system->Create_Sound("Music\\missing.ogg", AUDIO_CREATE_STREAM, stream), AUDIO_ERR_FILE_NOT_FOUND);
}

// The last argument names the instances, so a failure reads as Mixer or Silent instead of a bare
// index.
INSTANTIATE_TEST_SUITE_P(Backends, Audio_Backend_Test, ::testing::Values(AUDIO_BACKEND_MIXER, AUDIO_BACKEND_SILENT),
                         [](const auto &backend) { return backend.param == AUDIO_BACKEND_MIXER ? "Mixer" : "Silent"; });

// A sample is decoded whole, at 176 KB a second: a few KB of Ogg silence must not become gigabytes.
TEST(Audio_Mixer, SamplesLongerThanAnEffectAreRefusedBeforeDecoding) {
  Temp_Folder folder;
  Audio_System *s = nullptr;
  ASSERT_EQ(Audio_System_Create(AUDIO_BACKEND_MIXER, s), AUDIO_OK);
  // Nothing here calls Close, so the destructor must give the mixer up; otherwise the Init of a
  // later mixer test would be refused.
  std::unique_ptr<Audio_System> system(s);
  ASSERT_EQ(system->Init(4, 0), AUDIO_OK);
  // The 29 s and 31 s cases bracket the limit from both sides. At 176 KB a second, the 600 s case
  // would decode to about 105 MB.
  const struct {
    float seconds;
    bool loads;
  } cases[] = {{2.0f, true}, {29.0f, true}, {31.0f, false}, {600.0f, false}};
  for (const auto &c : cases) {
    const std::vector<std::uint8_t> ogg = Make_Ogg_Tone(c.seconds, 440.0f, 0.0f, 8000);
    Audio_Sound *from_memory = nullptr, *from_file = nullptr;
    EXPECT_EQ(system->Create_Sound_From_Memory(ogg.data(), ogg.size(), AUDIO_CREATE_SAMPLE, from_memory) == AUDIO_OK,
              c.loads)
        << c.seconds;
    if (!c.loads) {
      // Checks the reason too, so a refusal for some other cause, such as a bad format, does not
      // pass as the length limit.
      EXPECT_NE(std::string(system->Last_Error_Text()).find("longer than"), std::string::npos);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Create_Sound opens it. Each case overwrites the previous one's file.
    std::ofstream("long.ogg", std::ios::binary).write(reinterpret_cast<const char *>(ogg.data()),
                                                      static_cast<std::streamsize>(ogg.size()));
    EXPECT_EQ(system->Create_Sound("long.ogg", AUDIO_CREATE_SAMPLE, from_file) == AUDIO_OK, c.loads) << c.seconds;
    if (from_memory) system->Sound_Release(from_memory);
    if (from_file) system->Sound_Release(from_file);
  }
}

TEST(Audio_Mixer, CorruptDataIsAFormatErrorNotACrash) {
  Audio_System *s = nullptr;
  ASSERT_EQ(Audio_System_Create(AUDIO_BACKEND_MIXER, s), AUDIO_OK);
  std::unique_ptr<Audio_System> system(s);
  ASSERT_EQ(system->Init(4, 0), AUDIO_OK);
  std::vector<std::uint8_t> tone = Make_Ogg_Tone(0.2f, 440.0f);
  // Three kinds of damage: only the first 40 bytes, no Ogg data at all, and an intact first 200
  // bytes followed by a fixed pattern. The patterns are computed, not random, so each run feeds
  // the same bytes; noise begins 3, 80, 157.
  std::vector<std::uint8_t> garbled = tone, cut(tone.begin(), tone.begin() + 40), noise(3000);
  for (std::size_t i = 200; i < garbled.size(); ++i)
    garbled[i] = static_cast<std::uint8_t>(i * 131);
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<std::uint8_t>(i * 77 + 3);
  for (const auto *bytes : {&cut, &noise, &garbled}) {
    Audio_Sound *sound = nullptr;
    AUDIO_RESULT r = system->Create_Sound_From_Memory(bytes->data(), bytes->size(), AUDIO_CREATE_SAMPLE, sound);
    if (bytes == &garbled && r == AUDIO_OK) continue; // the decoder may salvage the intact head
    EXPECT_EQ(r, AUDIO_ERR_FORMAT);
    EXPECT_EQ(sound, nullptr);
  }
  // The first system is still initialised here. Creating a second one is allowed; only its Init is
  // refused.
  Audio_System *second = nullptr;
  ASSERT_EQ(Audio_System_Create(AUDIO_BACKEND_MIXER, second), AUDIO_OK);
  EXPECT_EQ(second->Init(4, 0), AUDIO_ERR_ALREADY_INITIALISED) << "the mixer is one per process";
  delete second;
}

} // namespace
