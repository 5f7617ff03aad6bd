// The generated sounds: every file of the sound table, the pack, the chime and the music tracks.
#include "support/source_data.h"
#include "tools/datagen.h"
#include "tools/sound_effects.h"
#include "tools/sound_encode.h"
#include "tools/sound_voice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Binary mode keeps every byte as it is on disk. A missing file comes back as an empty string, not
// an error, so a caller that needs the file must check for that.
std::string Read(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// False means either that no step has this name or that the step itself failed; callers can't tell
// the two apart.
bool Run_Step(const char *name, const std::filesystem::path &out) {
  for (const Datagen_Step &s : Datagen_Steps())
    if (std::string(s.name) == name) return s.run({kData_Dir, out.string()});
  return false;
}

// Game paths use backslashes, which are ordinary characters in a POSIX file name. Turned into
// slashes they split into directories: FMOD_Sfx\Loops\Grey\10.ogg becomes
// root/FMOD_Sfx/Loops/Grey/10.ogg.
std::filesystem::path Path_Of(const std::filesystem::path &root, const std::string &game_path) {
  std::string p = game_path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return root / p;
}

// One generation shared by the tests of this file (the step takes about a second).
class Sound_Files : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    root_ = Scratch_Dir("zorun_sound_files_test");
    // Files left by an earlier, interrupted run must go first, or they could stand in for files
    // the step no longer writes.
    std::filesystem::remove_all(root_);
    // The result is only stored here; each test of the fixture asserts it before reading the
    // files.
    made_ = Run_Step("sounds", root_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root_); }
  static std::filesystem::path root_;
  static bool made_;
};
std::filesystem::path Sound_Files::root_;
bool Sound_Files::made_ = false;

TEST_F(Sound_Files, All_101_Files_Exist_Decode_And_Sound) {
  ASSERT_TRUE(made_);
  // Collects the expected pack while the loop goes through the ids, so the order of the ids is the
  // order of the pack.
  std::string pack;
  for (int id = 0; id < SOUND_COUNT; ++id) {
    const std::string name = Sound_File_Name(id);
    const std::string ogg = Read(Path_Of(root_, name));
    ASSERT_FALSE(ogg.empty()) << name;
    int channels = 0, rate = 0;
    std::vector<short> samples;
    ASSERT_TRUE(Sound_Decode_Ogg(ogg, channels, rate, samples)) << name;
    ASSERT_FALSE(samples.empty()) << name;
    int peak = 0;
    // Widening to int gives -32768 a magnitude, 32768, that a short can't hold.
    for (short s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 8000) << name << " is too quiet";
    // Samples are interleaved, so their number is divided by the channels to get moments in time.
    // At a rate of 44100, a piece needs more than 176400 frames, over four seconds.
    const std::size_t frames = samples.size() / channels;
    if (id >= SOUND_FIRST_LOOP) {
      // Pieces follow one another in the same frame: each starts and ends at silence (give or take
      // the lossy coding's noise).
      EXPECT_EQ(channels, 2) << name;
      EXPECT_GT(frames, static_cast<std::size_t>(rate) * 4) << name;
      for (int c = 0; c < channels; ++c) {
        EXPECT_LT(std::abs(samples[c]), 1500) << name << " starts with a click";
        // Indexes the last frame: with 10 stereo samples this reads 8 and then 9, the final sample
        // of each channel.
        EXPECT_LT(std::abs(samples[samples.size() - channels + c]), 1500) << name << " ends with a click";
      }
    } else if (Sound_Effect_Loops(id)) {
      // A looped effect runs from its end straight into its start: the join is no sharper a step
      // than the sound makes anywhere inside itself.
      int largest_step = 0;
      for (std::size_t i = 1; i < samples.size(); ++i)
        largest_step = std::max(largest_step, std::abs(samples[i] - samples[i - 1]));
      // The samples 0, 300, 500, 200 would pass: the largest inner step is 300 and the jump from
      // the end back to the start is 200.
      EXPECT_LE(std::abs(samples.back() - samples.front()), largest_step)
          << name << " jumps at its loop point: " << samples.front() << " " << samples.back();
    }
    const std::uint32_t size = static_cast<std::uint32_t>(ogg.size());
    // Each file is preceded by its length in four bytes, lowest byte first: 70000 is 0x00011170
    // and is stored as 70 11 01 00.
    for (int b = 0; b < 4; ++b) pack += static_cast<char>((size >> (8 * b)) & 0xFF);
    pack += ogg;
  }
  // Short sounds the game repeats quickly stay shorter than their repeat interval.
  for (int id : {27, 75}) {
    int channels = 0, rate = 0;
    std::vector<short> samples;
    ASSERT_TRUE(Sound_Decode_Ogg(Read(Path_Of(root_, Sound_File_Name(id))), channels, rate, samples));
    // At a rate of 44100 the limit is 3307.5, cut to 3307, so a sound may have at most 3306
    // samples. The count covers all channels together.
    EXPECT_LT(samples.size(), static_cast<std::size_t>(rate * 0.075)) << Sound_File_Name(id);
  }
  EXPECT_EQ(Read(root_ / "FMOD_Sfx" / "FMOD_Sfx.dat"), pack);
  EXPECT_EQ(Read(root_ / "Sfx" / "70.wav").substr(0, 4), "RIFF");
}

TEST(Sound_Table, Names_Follow_The_Sound_Table) {
  EXPECT_EQ(Sound_File_Name(0), "FMOD_Sfx\\alien_bonus_sound.ogg");
  EXPECT_EQ(Sound_File_Name(28), "FMOD_Sfx\\fuel_low.ogg");
  EXPECT_EQ(Sound_File_Name(82), "FMOD_Sfx\\extra_time.ogg");
  EXPECT_EQ(Sound_File_Name(83), "FMOD_Sfx\\Loops\\Grey\\10.ogg");
  EXPECT_EQ(Sound_File_Name(97), "FMOD_Sfx\\Loops\\Challenge\\Asteroids.ogg");
  EXPECT_EQ(Sound_File_Name(100), "FMOD_Sfx\\Loops\\Bomber\\29.ogg");
  // One past the last id gives an empty name.
  EXPECT_EQ(Sound_File_Name(101), "");
}

TEST(Sound_Chime, Is_A_Pcm_Wave) {
  const Synth_Buffer chime = Sound_Make_Chime();
  const std::string wav = Sound_Encode_Wav(chime.samples, chime.rate);
  // The header takes 44 bytes (12 for RIFF, 24 for the format chunk, 8 for the data chunk's head),
  // then come two bytes per sample. Asserted first because the lines below index into the header.
  ASSERT_EQ(wav.size(), 44 + 2 * chime.samples.size());
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav[20], 1); // PCM
  EXPECT_EQ(wav[22], 1); // mono
  // Offset 36 is 12 + 8 + 16, so the data chunk must follow a format chunk of the plain 16-byte
  // size.
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_GT(Synth_Peak(chime), 0.5);
}

// Compares a second run byte for byte with the shared one. This covers the Ogg container as well
// as the sound: a random stream serial number would already make the files differ.
TEST_F(Sound_Files, Generation_Is_Deterministic) {
  ASSERT_TRUE(made_);
  const std::filesystem::path again = Scratch_Dir("zorun_sound_files_again");
  std::filesystem::remove_all(again);
  ASSERT_TRUE(Run_Step("sounds", again));
  for (int id = 0; id < SOUND_COUNT; ++id)
    EXPECT_EQ(Read(Path_Of(root_, Sound_File_Name(id))), Read(Path_Of(again, Sound_File_Name(id)))) << id;
  std::filesystem::remove_all(again);
}

TEST(Sound_Voice, Unknown_Phonemes_Are_Refused) {
  Synth_Buffer out;
  std::string error;
  EXPECT_FALSE(Voice_Speak("EH K QQ", 100, out, error));
  // The message has to name the phoneme that was refused, not just report a failure.
  EXPECT_NE(error.find("QQ"), std::string::npos);
  // A known phoneme is refused too when a zero follows its colon.
  EXPECT_FALSE(Voice_Speak("EH:0", 100, out, error));
  EXPECT_TRUE(Voice_Speak("M EH D IH P AE K", 100, out, error)) << error;
  EXPECT_GT(Synth_Peak(out), 0.5);
}

TEST(Sound_Synth, Wrapped_Tail_Joins_The_Loop_Seamlessly) {
  // A steady 100 Hz tone over 0.5 s with ringing past the end: after folding, the last sample runs
  // into the first as the tone itself would.
  Synth_Buffer b(8000, 0.7);
  Synth_Random random(1);
  Synth_Voice v;
  v.f0 = 100;
  v.length = 0.7;
  v.attack = 0;
  v.decay = 0;
  v.release = 0;
  Synth_Add(b, v, random);
  for (std::size_t i = b.Index(0.5); i < b.samples.size(); ++i) b.samples[i] *= 0.5f; // a fading tail
  // 0.7 s at 8000 Hz is 5600 samples; the 1600 past 0.5 s are folded back and 4000 remain. Half a
  // second holds exactly 50 periods of 100 Hz, so the tail meets the start in the same phase.
  Synth_Wrap_Tail(b, 0.5);
  ASSERT_EQ(b.samples.size(), 4000u);
  const double step = std::fabs(b.samples.front() - b.samples.back());
  EXPECT_LT(step, 0.2);
}

TEST(Music_Tracks, Step_Writes_Mp3_Tracks_With_Drawable_Names) {
  const std::filesystem::path out = Scratch_Dir("zorun_music_test");
  std::filesystem::remove_all(out);
  ASSERT_TRUE(Run_Step("music", out));
  int tracks = 0;
  for (const auto &entry : std::filesystem::directory_iterator(out / "Music")) {
    const std::string name = entry.path().filename().string();
    // A shorter name would make the size minus 4 below wrap around, as sizes are unsigned.
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".MP3");
    for (char c : name.substr(0, name.size() - 4))
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z') || c == ' ') << name;
    const std::string mp3 = Read(entry.path());
    ASSERT_GT(mp3.size(), 100000u) << name;
    // An MP3 frame starts with a run of set bits, so its first byte is 0xFF; a file opening with
    // an ID3 tag would fail here. The cast is needed where char is signed and the byte would read
    // as -1.
    EXPECT_EQ(static_cast<unsigned char>(mp3[0]), 0xFF) << name;
    ++tracks;
  }
  EXPECT_GE(tracks, 3);
  std::filesystem::remove_all(out);
}

} // namespace
