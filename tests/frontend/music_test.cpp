// The music playlist: the folder scan, the shuffle from pass to pass, the track names, and what happens
// with an empty or missing folder and with files that will not play; then the real decoders' verdict on
// good and corrupt MP3 files.
#include "mp3_fixture.h"
#include "support/ogg_fixture.h"
#include "support/scripted_audio.h"

#include "app/modules.h"
#include "frontend/music.h"
#include "platform/os.h"
#include "shell/settings.h"
#include "sound/sfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

void Write(const std::string &path, const std::string &bytes) {
  // Makes the folder first, since fopen creates only the file.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Leaves own music switched off, so a test that wants the playlist must turn custom_music on after
// this call.
void Restore_Settings() {
  Settings_Record &s = D3DSettings.record;
  s.music_on = 1;
  s.custom_music = 0;
  s.music_volume = 255;
  std::snprintf(s.music_folder, sizeof s.music_folder, "%s", "Music\\");
}

// The scripted sound system doesn't decode anything, so a file holding just "x" serves as a track.
// The folder is declared before the music and therefore outlives it.
class Music_Test : public ::testing::Test {
protected:
  Temp_Folder folder;
  Scripted_Audio *audio = nullptr;
  Music music;

  void SetUp() override {
    Reset_All();
    Start_Test_Log();
    std::srand(11);
    audio = Setup_Sfx_On_Scripted_Audio();
    ASSERT_NE(audio, nullptr);
    Restore_Settings();
    D3DSettings.record.custom_music = 1;
    D3DSettings.record.music_volume = 204;
  }
  // Ends the stream while the sound system that made it still exists. Tests that loop over cases
  // call this before SetUp puts a new one in place.
  void TearDown() override { music.Cleanup(); }

  void Frame() {
    ASSERT_EQ(D3DSfx.Frame_Move(nullptr, 1.0f / 60.0f), 1);
    ASSERT_EQ(music.Frame_Move(nullptr, 1.0f / 60.0f), 1);
  }
  // The file name of the stream sounding now, or "".
  std::string Playing() const {
    // Searches from the newest play back to the first with a path, since only streams have one.
    // "Music\A.MP3" gives "A.MP3"; without a backslash find() returns npos, and adding 1 wraps to
    // 0, which keeps the whole path.
    for (auto p = audio->plays.rbegin(); p != audio->plays.rend(); ++p)
      if (!p->path.empty()) return p->stopped || p->ended ? "" : p->path.substr(p->path.find('\\') + 1);
    return "";
  }
  // Lets the track playing end and returns the one the next frame starts.
  std::string Next_Track() {
    // Marks only the newest stream as ended and runs a single frame, so the playlist has to move
    // on within that frame; otherwise the result is "".
    for (auto p = audio->plays.rbegin(); p != audio->plays.rend(); ++p)
      if (!p->path.empty()) {
        p->ended = true;
        break;
      }
    Frame();
    return Playing();
  }
};

TEST_F(Music_Test, Each_Pass_Plays_Every_Mp3_Once_And_A_New_Pass_Never_Repeats_The_Last_Track) {
  // The mixed case of the extensions checks that the scan ignores case.
  const std::set<std::string> tracks = {"A.MP3", "B.mp3", "C.Mp3", "D.MP3", "E.MP3"};
  for (const std::string &t : tracks)
    Write("Music/" + t, "x");
  // Three entries the scan must pass over: another extension, .MP3 in the middle of a name, and a
  // folder named like a track.
  Write("Music/notes.txt", "x");
  Write("Music/F.MP3.bak", "x");
  std::filesystem::create_directories("Music/G.MP3");

  Frame();
  std::vector<std::string> heard = {Playing()};
  // With the track already heard this makes 25, five passes of five.
  for (int i = 0; i < 5 * 5 - 1; ++i)
    heard.push_back(Next_Track());
  std::set<std::vector<std::string>> orders;
  for (int pass = 0; pass < 5; ++pass) {
    std::vector<std::string> order(heard.begin() + pass * 5, heard.begin() + pass * 5 + 5);
    // Five entries that form the full set of five names can't contain a repeat, so each track
    // played exactly once in the pass.
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), tracks) << "pass " << pass;
    orders.insert(order);
  }
  EXPECT_GT(orders.size(), 1u) << "every pass played in the same order";
  // Runs across the pass boundaries too, for example from track 4 to track 5, where a new shuffle
  // could bring the last track up first.
  for (std::size_t i = 1; i < heard.size(); ++i)
    EXPECT_NE(heard[i], heard[i - 1]) << "track " << i;
  // Played at the music volume on the 0..255 scale, unpaused.
  EXPECT_FLOAT_EQ(audio->plays.back().volume, 204 / 255.0f);
  EXPECT_FALSE(audio->plays.back().paused);
  EXPECT_EQ(music.display_name, heard.back().substr(0, 1));

  // Over many seeds, with few tracks (where a repeat is likeliest), a pass never opens with the last one.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    // Cleanup drops the playlist, so the next frame scans the folder again and shuffles with the
    // new seed.
    music.Cleanup();
    std::filesystem::remove_all("Music");
    Write("Music/A.MP3", "x");
    Write("Music/B.MP3", "x");
    std::srand(seed);
    Frame();
    std::string last = Playing();
    for (int i = 0; i < 8; ++i) {
      std::string next = Next_Track();
      // With two files this demands strict alternation, so each new pass has only one order it may
      // take.
      ASSERT_NE(next, last);
      last = next;
    }
  }
}

TEST_F(Music_Test, A_One_File_Folder_Replays_Its_File) {
  Write("Music/ONLY.MP3", "x");
  Frame();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Next_Track(), "ONLY.MP3");
  // The first start and three replays: each replay opens the file anew.
  EXPECT_EQ(audio->streams_opened.size(), 4u);
}

TEST_F(Music_Test, The_Track_Name_Is_The_File_Name_Without_Its_Extension) {
  const std::pair<const char *, const char *> cases[] = {
      {"Music\\NEON DRIFT.MP3", "NEON DRIFT"},
      {"Music\\A.MP3", "A"},
      {"/home/player/tunes/Song.mp3", "Song"},
      {"Music\\.MP3", ".MP3"},
      {"X.MP3", "X"},
  };
  for (const auto &[path, name] : cases) {
    // Fills the playlist by hand, so the names are tested without a folder scan. Both kinds of
    // slash end the folder part, and ".MP3" stays whole because cutting the extension would leave
    // nothing.
    music.playlist = {path};
    music.count = 1;
    music.index = 0;
    std::string got;
    ASSERT_EQ(music.Grab_Next_Track_In_Playlist(got), 1);
    EXPECT_EQ(got, path);
    EXPECT_EQ(music.display_name, name) << path;
  }
  music.playlist.clear();
  // Starts with old text to show that an empty playlist clears the result as well as returning 0.
  std::string got = "old";
  EXPECT_EQ(music.Grab_Next_Track_In_Playlist(got), 0);
  EXPECT_EQ(got, "");
}

TEST_F(Music_Test, No_Mp3_Files_Hands_The_Music_Back_To_The_Ambience) {
  const std::pair<const char *, std::function<void()>> cases[] = {
      {"folder with no MP3", [] { Write("Music/readme.txt", "x"); }},
      {"missing folder", [] { std::snprintf(D3DSettings.record.music_folder, 262, "%s", "Nowhere\\"); }},
  };
  for (const auto &[what, make] : cases) {
    SCOPED_TRACE(what);
    TearDown();
    SetUp();
    // All cases share one temporary folder, so files from the case before must go.
    std::filesystem::remove_all("Music");
    make();
    Frame();
    EXPECT_EQ(music.display_name, MUSIC_NO_FILES_NAME);
    // Only the choice of own music is withdrawn. Music itself stays on, which lets the ambience
    // play again.
    EXPECT_EQ(D3DSettings.record.custom_music, 0);
    EXPECT_EQ(D3DSettings.record.music_on, 1);
    EXPECT_TRUE(audio->streams_opened.empty());
    EXPECT_NE(Test_Log_Text().find("Music::Construct_Playlist(): "), std::string::npos);
    Frame();
    EXPECT_TRUE(audio->streams_opened.empty());
  }
}

TEST_F(Music_Test, A_Track_That_Will_Not_Play_Is_Logged_And_Skipped) {
  for (const char *t : {"A.MP3", "B.MP3", "C.MP3"})
    Write(std::string("Music/") + t, "x");
  audio->unreadable = {"Music\\B.MP3"};
  Frame();
  std::vector<std::string> heard = {Playing()};
  // Eight starts over two playable files need several passes, so B.MP3 comes up repeatedly. As
  // Next_Track runs one frame, no "" in the list means that the skip and the next start share that
  // frame.
  for (int i = 0; i < 7; ++i)
    heard.push_back(Next_Track());
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "B.MP3"), 0);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), ""), 0);
  EXPECT_EQ(std::set<std::string>(heard.begin(), heard.end()), (std::set<std::string>{"A.MP3", "C.MP3"}));
  EXPECT_EQ(D3DSettings.record.music_on, 1);
  EXPECT_NE(Test_Log_Text().find("Music\\B.MP3 cannot be played, skipped"), std::string::npos);
}

TEST_F(Music_Test, When_No_Track_Will_Play_Music_Turns_Off) {
  for (const char *t : {"A.MP3", "B.MP3"})
    Write(std::string("Music/") + t, "x");
  audio->unreadable = {"Music\\A.MP3", "Music\\B.MP3"};
  Frame();
  EXPECT_EQ(D3DSettings.record.music_on, 0);
  EXPECT_EQ(music.stream, nullptr);
  EXPECT_NE(Test_Log_Text().find("Music::Frame_Move - Shuffle and Play FAILED"), std::string::npos);
  std::size_t opened = audio->streams_opened.size();
  // Bounds the attempts within the frame: the playlist must give up instead of going round the
  // unreadable files for ever.
  EXPECT_LE(opened, 5u);
  // With music now off, another frame must not open anything.
  Frame();
  EXPECT_EQ(audio->streams_opened.size(), opened);
}

TEST_F(Music_Test, Music_Off_Own_Music_Off_Or_No_Sound_Leave_The_Folder_Alone) {
  Write("Music/A.MP3", "x");
  const std::pair<const char *, std::function<void()>> cases[] = {
      {"music off", [] { D3DSettings.record.music_on = 0; }},
      {"own music off", [] { D3DSettings.record.custom_music = 0; }},
      {"sound not set up", [] { D3DSfx.setup = 0; }},
  };
  for (const auto &[what, set] : cases) {
    SCOPED_TRACE(what);
    TearDown();
    SetUp();
    set();
    Frame();
    Frame();
    EXPECT_TRUE(audio->streams_opened.empty());
    // The same value that Cleanup leaves: the folder hasn't been scanned, as opposed to scanned
    // and found empty.
    EXPECT_EQ(music.count, -1);
  }
}

TEST_F(Music_Test, Pause_Volume_And_Cleanup_Act_On_The_Stream) {
  Write("Music/A.MP3", "x");
  Frame();
  ASSERT_EQ(Playing(), "A.MP3");
  ASSERT_EQ(music.Pause(true), 1);
  EXPECT_TRUE(audio->plays.back().paused);
  EXPECT_EQ(music.user_paused, 1);
  Frame(); // a paused track has not finished
  EXPECT_EQ(audio->streams_opened.size(), 1u);
  ASSERT_EQ(music.Volume(0.25f), 1);
  EXPECT_FLOAT_EQ(audio->plays.back().volume, 0.25f);
  // Cleanup must stop the stream and also forget the playlist, so that a later frame starts with a
  // new scan.
  ASSERT_EQ(music.Cleanup(), 1);
  EXPECT_TRUE(audio->plays.back().stopped);
  EXPECT_EQ(music.stream, nullptr);
  EXPECT_EQ(music.count, -1);
  EXPECT_TRUE(music.playlist.empty());
}

// The real sound systems judge the files themselves: the mixer through its decoder, the silent one
// from the frame headers.
class Music_Decoders : public ::testing::TestWithParam<Audio_Backend> {};

TEST_P(Music_Decoders, A_Good_Mp3_Opens_With_Its_Length_And_Corrupt_Ones_Are_Refused) {
  Temp_Folder folder;
  Start_Test_Log();
  std::string good = Make_Mp3_Tone(1.0f, 440.0f);
  ASSERT_GT(good.size(), 1000u);
  std::string noise(20000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  Write("Music/GOOD.MP3", good);
  Write("Music/NOISE.MP3", noise);
  Write("Music/TEXT.MP3", "this is not music at all");
  Write("Music/EMPTY.MP3", "");
  // At 128 kbit/s and 44.1 kHz a frame takes about 418 bytes, so these 300 don't complete even the
  // first one.
  Write("Music/CUT.MP3", good.substr(0, 300)); // less than two frames

  Audio_System *system = nullptr;
  ASSERT_EQ(Audio_System_Create(GetParam(), system), AUDIO_OK);
  ASSERT_EQ(system->Init(8, 0), AUDIO_OK);
  constexpr std::uint32_t kMode = AUDIO_CREATE_STREAM | AUDIO_2D | AUDIO_LOOP_OFF;
  Audio_Sound *stream = nullptr;
  ASSERT_EQ(system->Create_Sound("Music\\GOOD.MP3", kMode, stream), AUDIO_OK);
  std::uint32_t ms = 0;
  ASSERT_EQ(system->Sound_Get_Length_Ms(stream, ms), AUDIO_OK);
  // Encoder padding and whole frames of about 26 ms make the length inexact; 80 ms allows for
  // roughly three frames.
  EXPECT_NEAR(ms, 1000.0, 80.0);
  for (const char *bad : {"Music\\NOISE.MP3", "Music\\TEXT.MP3", "Music\\EMPTY.MP3", "Music\\CUT.MP3"}) {
    Audio_Sound *s = nullptr;
    EXPECT_FALSE(Audio_Succeeded(system->Create_Sound(bad, kMode, s))) << bad;
    // A refused file must leave the pointer null, so a caller never holds a half-made sound.
    EXPECT_EQ(s, nullptr) << bad;
  }
  system->Close();
  delete system;
}

INSTANTIATE_TEST_SUITE_P(Backends, Music_Decoders, ::testing::Values(AUDIO_BACKEND_MIXER, AUDIO_BACKEND_SILENT),
                         [](const ::testing::TestParamInfo<Audio_Backend> &backend) {
                           // Becomes the end of the test's name, where the framework accepts only
                           // letters, digits and underscores.
                           return std::string(backend.param == AUDIO_BACKEND_MIXER ? "Mixer" : "Silent");
                         });

TEST(Music_Silent, The_Playlist_Plays_A_Real_Mp3_And_Skips_A_Corrupt_One) {
  Reset_All();
  Temp_Folder folder;
  Start_Test_Log();
  ASSERT_TRUE(Write_Sound_Pack(SFX_PACK_FILE_NAME, Fixture_Pack_Entries(0.05f)));
  Write("Music/GOOD.MP3", Make_Mp3_Tone(0.5f, 330.0f));
  Write("Music/BAD.MP3", std::string(5000, 'x'));
  Restore_Settings();
  D3DSettings.record.custom_music = 1;
  FMOD_Sfx &sfx = D3DSfx;
  // Chosen before Setup, which creates the sound system.
  sfx.backend = AUDIO_BACKEND_SILENT;
  ASSERT_EQ(sfx.Setup(), 1);
  Music music;
  // Four track starts over two files: the corrupt one comes up in every pass.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(music.Frame_Move(nullptr, 1.0f / 60.0f), 1);
    ASSERT_NE(music.stream, nullptr);
    EXPECT_EQ(music.display_name, "GOOD");
    EXPECT_NEAR(music.length, 500.0, 60.0);
    EXPECT_FALSE(music.Finished());
    // Stopping the track makes the next frame start another, so the loop needn't wait out the half
    // second.
    ASSERT_EQ(music.Stop(), 1);
  }
  EXPECT_EQ(D3DSettings.record.music_on, 1);
  EXPECT_NE(Test_Log_Text().find("BAD.MP3 cannot be played, skipped"), std::string::npos);
  music.Cleanup();
}

} // namespace
