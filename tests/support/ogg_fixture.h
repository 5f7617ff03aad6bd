// Small Ogg Vorbis files made on the spot, so the sound tests need no data set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A mono sine tone at the given rate and length; amplitude 0..1.
std::vector<std::uint8_t> Make_Ogg_Tone(float seconds, float frequency, float amplitude = 0.8f, int rate = 44100);

// A sound pack's bytes: each entry in id order, its 4-byte little-endian size then its bytes.
std::vector<std::uint8_t> Sound_Pack_Bytes(const std::vector<std::vector<std::uint8_t>> &entries);
// Writes a pack of 101 entries to a game path.
bool Write_Sound_Pack(const char *game_path, const std::vector<std::vector<std::uint8_t>> &entries);
// The 101 entries of a pack in which every id holds the same tone.
std::vector<std::vector<std::uint8_t>> Fixture_Pack_Entries(float seconds);

// The error log written to the current folder, and its text so far.
void Start_Test_Log();
std::string Test_Log_Text();

// Runs the test in a fresh temporary folder, so relative game paths land there; restores the old one after.
class Temp_Folder {
public:
  Temp_Folder();
  ~Temp_Folder();
  const std::string &Path() const { return path_; }

private:
  std::string path_, old_;
};
