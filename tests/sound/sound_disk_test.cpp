// End to end through the real mixer into SDL's disk audio driver: the bytes the device was given must
// carry the sounds played by id, go quiet under the master pause and after a fade, and come back on resume.
// Runs only as the registered disk-output test (ZORUN_DISK_AUDIO_CHECK=1, SDL_AUDIODRIVER=disk).
#include "support/disk_audio.h"
#include "support/ogg_fixture.h"

#include "app/modules.h"
#include "platform/os.h"
#include "shell/settings.h"
#include "sound/sfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(Sound_Disk_Output, PlaysPausesFadesAndResumes) {
  const char *raw_path = Disk_Output_File();
  if (!raw_path) GTEST_SKIP() << "needs SDL's disk audio driver";

  Reset_All();
  Temp_Folder folder;
  Start_Test_Log();
  std::vector<std::vector<std::uint8_t>> entries = Fixture_Pack_Entries(0.3f);
  entries[11] = Make_Ogg_Tone(2.0f, 220.0f);
  ASSERT_TRUE(Write_Sound_Pack(SFX_PACK_FILE_NAME, entries));
  D3DSettings.record.effects_volume = 255;

  FMOD_Sfx sfx;
  ASSERT_EQ(sfx.Setup(), 1);
  ASSERT_STREQ(sfx.system->Backend_Name(), "SDL2_mixer");

  struct Phase {
    const char *what;
    bool loud;
    long from = 0, to = 0;
  };
  std::vector<Phase> phases;
  auto run_phase = [&](const char *what, bool loud) {
    Phase p{what, loud};
    p.from = Disk_Written(raw_path);
    Disk_Wait_For(raw_path, p.from, DISK_BYTES_PER_SECOND / 2);
    p.to = Disk_Written(raw_path);
    phases.push_back(p);
  };

  run_phase("nothing played", false);
  ASSERT_EQ(sfx.Play(11, true, -2.0f, -2.0f), 1);
  run_phase("looping id 11", true);
  ASSERT_EQ(sfx.Pause_All(true), 1);
  run_phase("paused", false);
  ASSERT_EQ(sfx.Pause_All(false), 1);
  run_phase("resumed", true);
  ASSERT_EQ(sfx.Stop_Looping(11), 1);
  ASSERT_EQ(sfx.Frame_Move(nullptr, 1.0f / 60.0f), 1);
  bool playing = true;
  ASSERT_EQ(sfx.Is_Playing(11, playing), 1);
  EXPECT_FALSE(playing);
  run_phase("faded out", false);
  ASSERT_EQ(sfx.Play(3, 0.0f, 0.0f, -25.0f), 1);
  {
    Phase p{"id 3 at the listener", true};
    p.from = Disk_Written(raw_path);
    Disk_Wait_For(raw_path, p.from, DISK_BYTES_PER_SECOND / 4);
    p.to = Disk_Written(raw_path) + DISK_MARGIN; // the tone lasts 0.3 s: judge its first part only
    phases.push_back(p);
  }
  Os_Sleep_Ms(300);
  sfx.Cleanup(); // closes the device, so everything is on disk

  std::string raw;
  ASSERT_TRUE(Os_Read_File(raw_path, raw));
  ASSERT_GT(raw.size(), static_cast<std::size_t>(DISK_BYTES_PER_SECOND * 2));
  for (const Phase &p : phases) {
    double rms = Disk_Rms(raw, p.from + DISK_MARGIN, p.to - DISK_MARGIN);
    ASSERT_GE(rms, 0.0) << p.what << ": no output in the window";
    std::printf("%-22s rms %8.1f\n", p.what, rms);
    if (p.loud)
      EXPECT_GT(rms, 2000.0) << p.what;
    else
      EXPECT_LT(rms, 30.0) << p.what;
  }
}

} // namespace
