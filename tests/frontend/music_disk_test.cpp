// End to end through the real mixer into SDL's disk audio driver: the loop ambience and then the player's
// own MP3 music must be heard, the music at the level the music volume sets, and silent when paused.
// Runs only as the registered disk-output test (ZORUN_DISK_AUDIO_CHECK=1, SDL_AUDIODRIVER=disk).
#include "mp3_fixture.h"
#include "support/disk_audio.h"
#include "support/ogg_fixture.h"

#include "app/modules.h"
#include "frontend/alerts.h"
#include "frontend/loops.h"
#include "frontend/music.h"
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

TEST(Music_Disk_Output, Ambience_Then_Own_Music_Heard_At_The_Music_Volume) {
  const char *raw_path = Disk_Output_File();
  if (!raw_path) GTEST_SKIP() << "needs SDL's disk audio driver";

  Reset_All();
  Temp_Folder folder;
  Start_Test_Log();
  std::vector<std::vector<std::uint8_t>> entries = Fixture_Pack_Entries(0.3f);
  entries[83] = Make_Ogg_Tone(3.0f, 220.0f); // the grey ambience piece
  ASSERT_TRUE(Write_Sound_Pack(SFX_PACK_FILE_NAME, entries));
  std::filesystem::create_directories("Music");
  {
    std::string mp3 = Make_Mp3_Tone(6.0f, 440.0f, 0.5f);
    std::FILE *f = std::fopen("Music/TONE.MP3", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(mp3.data(), 1, mp3.size(), f);
    std::fclose(f);
  }
  Settings_Record &s = D3DSettings.record;
  s.music_on = 1;
  s.custom_music = 0;
  s.music_volume = 255;
  std::snprintf(s.music_folder, sizeof s.music_folder, "%s", "Music\\");

  ASSERT_EQ(D3DSfx.Setup(), 1);
  ASSERT_STREQ(D3DSfx.system->Backend_Name(), "SDL2_mixer");
  Loops loops;
  D3DAlerts.Clear();
  Music music;

  struct Phase {
    const char *what;
    long from = 0, to = 0;
    double rms = 0.0;
  };
  std::vector<Phase> phases;
  auto run_phase = [&](const char *what) {
    Phase p{what};
    p.from = Disk_Written(raw_path);
    Disk_Wait_For(raw_path, p.from, DISK_BYTES_PER_SECOND / 2);
    p.to = Disk_Written(raw_path);
    phases.push_back(p);
  };

  run_phase("nothing played");
  // The ambience fades in by frame time, so its two seconds pass at once.
  ASSERT_EQ(loops.One_Time_Init(), 1);
  for (int i = 0; i < 120; ++i) {
    ASSERT_EQ(D3DSfx.Frame_Move(nullptr, 0.03f), 1);
    ASSERT_EQ(loops.Frame_Move(nullptr, 0.03f), 1);
  }
  ASSERT_EQ(loops.current_volume, 255.0f);
  run_phase("ambience");

  // The player picks their own music: the ambience stops, the playlist takes over.
  ASSERT_EQ(loops.Stop_All(), 1);
  s.custom_music = 1;
  ASSERT_EQ(music.Frame_Move(nullptr, 0.03f), 1);
  ASSERT_NE(music.stream, nullptr);
  ASSERT_EQ(music.display_name, "TONE");
  run_phase("music at 255");
  s.music_volume = 64;
  ASSERT_EQ(music.Volume(s.music_volume / 255.0f), 1);
  run_phase("music at 64");
  ASSERT_EQ(music.Pause(true), 1);
  run_phase("music paused");
  ASSERT_EQ(music.Frame_Move(nullptr, 0.03f), 1); // paused is not finished
  EXPECT_EQ(music.user_paused, 1);
  music.Cleanup();
  D3DSfx.Cleanup(); // closes the device, so everything is on disk
  s.custom_music = 0;
  s.music_volume = 255;

  std::string raw;
  ASSERT_TRUE(Os_Read_File(raw_path, raw));
  for (Phase &p : phases) {
    p.rms = Disk_Rms(raw, p.from + DISK_MARGIN, p.to - DISK_MARGIN);
    ASSERT_GE(p.rms, 0.0) << p.what << ": no output in the window";
    std::printf("%-16s rms %8.1f\n", p.what, p.rms);
  }
  EXPECT_LT(phases[0].rms, 30.0);
  EXPECT_GT(phases[1].rms, 1000.0);
  EXPECT_GT(phases[2].rms, 4000.0);
  double ratio = phases[3].rms / phases[2].rms;
  EXPECT_NEAR(ratio, 64.0 / 255.0, 0.06);
  EXPECT_LT(phases[4].rms, 30.0);
}

} // namespace
