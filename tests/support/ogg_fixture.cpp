/*
 * Sine tones are encoded to Ogg Vorbis in memory, joined into size-prefixed packs and written out
 * for the sound tests to load. The pack helpers build on each other: one tone is encoded, copied
 * for each id, then flattened to bytes and written in a single atomic call. A test makes its
 * temporary folder first, since the log and any relative pack path land in the current folder. A
 * static object at the end sets the driver variables before main runs.
 */
#include "ogg_fixture.h"

#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/sage.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::vector<std::uint8_t> Make_Ogg_Tone(float seconds, float frequency, float amplitude, int rate) {
  std::vector<std::uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f) != 0) return out;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  auto append = [&out](const ogg_page &p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  // Flush, unlike pageout, forces out pages that are not full, so the three headers end on their
  // own page and the audio starts on a fresh one, as Vorbis requires.
  while (ogg_stream_flush(&os, &page))
    append(page);

  // The fraction is dropped: 0.5 s at 44100 gives 22050 samples, fed as 21 blocks of 1024 and a
  // last one of 546.
  const int total = static_cast<int>(seconds * static_cast<float>(rate));
  int done = 0;
  bool eos = false;
  while (!eos) {
    int n = std::min(1024, total - done);
    if (n > 0) {
      float **buffer = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i)
        buffer[0][i] =
            amplitude * std::sin(6.2831853f * frequency * static_cast<float>(done + i) / static_cast<float>(rate));
      vorbis_analysis_wrote(&vd, n);
      done += n;
    } else {
      // Zero samples tell the encoder that the input is over. Only then does it mark a last
      // packet, whose page sets eos and ends the loop; a length of zero comes straight here.
      vorbis_analysis_wrote(&vd, 0);
    }
    // Blocks overlap, so one submission may yield no block or several: drain them all before
    // feeding more.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) {
          append(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // The info goes last, because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<std::uint8_t> Sound_Pack_Bytes(const std::vector<std::vector<std::uint8_t>> &entries) {
  std::vector<std::uint8_t> pack;
  for (const auto &e : entries) {
    // The size goes out low byte first whatever the host's order: 300 is written as 2C 01 00 00.
    std::uint32_t n = static_cast<std::uint32_t>(e.size());
    for (int b = 0; b < 4; ++b)
      pack.push_back(static_cast<std::uint8_t>(n >> (8 * b)));
    pack.insert(pack.end(), e.begin(), e.end());
  }
  return pack;
}

bool Write_Sound_Pack(const char *game_path, const std::vector<std::vector<std::uint8_t>> &entries) {
  const std::vector<std::uint8_t> pack = Sound_Pack_Bytes(entries);
  return Os_Write_File_Atomic(game_path, pack.data(), pack.size());
}

std::vector<std::vector<std::uint8_t>> Fixture_Pack_Entries(float seconds) {
  std::vector<std::uint8_t> tone = Make_Ogg_Tone(seconds, 440.0f);
  return std::vector<std::vector<std::uint8_t>>(101, tone);
}

Temp_Folder::Temp_Folder() {
  old_ = std::filesystem::current_path().string();
  char pattern[] = "/tmp/zorun_sound_XXXXXX";
  const char *made = mkdtemp(pattern);
  path_ = made ? made : "/tmp";
  std::filesystem::current_path(path_);
  std::filesystem::create_directories("FMOD_Sfx");
}

Temp_Folder::~Temp_Folder() {
  D3DError_Log.Reset_State();
  // Step out before deleting, so the process is not left standing in a removed folder.
  std::filesystem::current_path(old_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void Start_Test_Log() {
  D3DError_Log.Reset_State();
  Setup_Error_Log();
  R3AVuzi.Set_Malloc_Cap(96);
}

std::string Test_Log_Text() {
  std::string text;
  Os_Read_File(ERROR_LOG_FILE_NAME, text);
  return text;
}

namespace {

// Whatever runs this program, the sound tests never reach for a real sound card or a person; an
// explicit choice (the disk-driver check) is kept.
struct Test_Environment {
  Test_Environment() {
    // The final 0 keeps a value that the caller has already set.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("ZORUN_UNATTENDED", "1", 0);
  }
} g_test_environment;

} // namespace
