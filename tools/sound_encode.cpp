/*
 * Turns float samples into complete Ogg Vorbis or WAV files held in strings, and turns Ogg bytes
 * back into 16-bit samples. The Ogg path runs in stages: libvorbis analyses blocks of samples into
 * packets, libogg gathers the packets into pages, and each finished page is appended to the
 * output. The WAV path writes a fixed header followed by the samples through the little-endian
 * helpers. The functions share no state between calls.
 */
#include "tools/sound_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <stb/stb_vorbis.h>
#include <vorbis/vorbisenc.h>

namespace {

void Append_Page(std::string &out, const ogg_page &page) {
  out.append(reinterpret_cast<const char *>(page.header), static_cast<std::size_t>(page.header_len));
  out.append(reinterpret_cast<const char *>(page.body), static_cast<std::size_t>(page.body_len));
}

// Low byte first, as RIFF needs on any host: 0x1234 becomes 34 12.
void Put16(std::string &out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string &out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

} // namespace

std::string Sound_Encode_Ogg(const std::vector<float> &interleaved, int channels, int rate, float quality) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "zorun_datagen");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x5A6F7275); // a fixed serial keeps the bytes reproducible

  std::string out;
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  // Flushing here ends the page after the three headers, because Vorbis requires audio data to
  // begin on a fresh page.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) Append_Page(out, page);

  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
  constexpr std::size_t kChunk = 1024;
  bool end_of_stream = false;
  for (std::size_t at = 0; !end_of_stream;) {
    // 2500 frames go in as 1024, 1024 and 452; the fourth pass gets n == 0, which ends the input.
    const std::size_t n = std::min(kChunk, frames - at);
    if (n == 0) {
      // A zero count tells libvorbis that the input is over, so it can release its remaining
      // blocks and mark the last packet as end of stream.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      // libvorbis wants one array per channel, so the interleaved samples are split up here.
      float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = std::clamp(interleaved[(at + i) * channels + c], -1.0f, 1.0f);
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          Append_Page(out, page);
          if (ogg_page_eos(&page)) end_of_stream = true;
        }
      }
    }
    if (n == 0) {
      while (ogg_stream_flush(&stream, &page) != 0) Append_Page(out, page);
      end_of_stream = true;
    }
  }
  // The info goes last because the dsp state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::string Sound_Encode_Wav(const std::vector<float> &samples, int rate) {
  std::string out = "RIFF";
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  // The RIFF size leaves out its own 8-byte prefix: 100 samples give 200 data bytes, a field of
  // 236 and a file of 244 bytes.
  Put32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1); // PCM
  Put16(out, 1); // mono
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate * 2));
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, data_bytes);
  for (float s : samples) {
    // Scaling by 32767 keeps both ends within 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
    const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    Put16(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))));
  }
  return out;
}

bool Sound_Decode_Ogg(const std::string &bytes, int &channels, int &rate, std::vector<short> &interleaved) {
  short *decoded = nullptr;
  const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char *>(bytes.data()),
                                              static_cast<int>(bytes.size()), &channels, &rate, &decoded);
  if (frames < 0 || !decoded) return false;
  // The frame count is per channel, so stereo holds twice as many values.
  interleaved.assign(decoded, decoded + static_cast<std::size_t>(frames) * channels);
  std::free(decoded);
  return true;
}
