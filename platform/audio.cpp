/*
 * Turns result codes into text, creates the chosen backend, and works out play lengths by reading
 * Ogg Vorbis and MP3 headers without decoding any audio. The Ogg path needs two facts, the sample
 * rate from the first page and the sample count from the last, while the MP3 path walks the frames
 * through Mp3_Frame_At and adds up their durations. Both return 0 when the length cannot be told
 * and cap long results at the 32-bit maximum. Nothing here keeps state between calls.
 */
#include "platform/audio.h"

#include "platform/audio_backends.h"

namespace {

struct Error_Text {
  AUDIO_RESULT code;
  const char *text;
};

// A result code without a row here is reported as "Unknown error.".
constexpr Error_Text kError_Texts[] = {
    {AUDIO_OK, "No errors."},
    {AUDIO_ERR_BAD_PARAMETER, "An invalid parameter was passed to this function."},
    {AUDIO_ERR_FILE_NOT_FOUND, "File not found."},
    {AUDIO_ERR_FORMAT, "Unsupported file or audio format, or the data is corrupt."},
    {AUDIO_ERR_MEMORY, "Not enough memory or resources."},
    {AUDIO_CHANNEL_STOLEN, "The oldest channel was reused for a new play."},
    {AUDIO_ERR_OUTPUT_INIT, "Error initialising the output device."},
    {AUDIO_ERR_NOT_INITIALISED, "The sound system has not been initialised."},
    {AUDIO_ERR_ALREADY_INITIALISED, "The sound system is already initialised."},
    {AUDIO_ERR_NO_DECODER, "A decoder the game needs is missing from the sound library."},
    {AUDIO_ERR_PLAY, "The sound library could not start the play."},
    {AUDIO_INVALID_HANDLE, "The channel handle names a play that has ended."},
};

} // namespace

const char *Audio_Error_String(AUDIO_RESULT r) {
  for (const Error_Text &e : kError_Texts)
    if (e.code == r) return e.text;
  return "Unknown error.";
}

// Any value other than AUDIO_BACKEND_MIXER selects the silent system. `system` is overwritten even
// on failure, when it becomes null.
AUDIO_RESULT Audio_System_Create(Audio_Backend backend, Audio_System *&system) {
  system = backend == AUDIO_BACKEND_MIXER ? Audio_Create_Mixer_System() : Audio_Create_Silent_System();
  return system ? AUDIO_OK : AUDIO_ERR_MEMORY;
}

namespace {

// Little-endian, built byte by byte so p needs no alignment: 44 AC 00 00 gives 44100. The caller
// must have checked that four bytes are there.
std::uint32_t Read_U32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t Audio_Ogg_Length_Ms(const void *data, std::size_t length) {
  const std::uint8_t *p = static_cast<const std::uint8_t *>(data);
  // First page: 27-byte header, the segment table, then the identification packet
  // ("\x01vorbis", version, channels, rate).
  if (!p || length < 28 || p[0] != 'O' || p[1] != 'g' || p[2] != 'g' || p[3] != 'S') return 0;
  // Byte 26 counts the segment table's entries, one byte each, so a table of one entry puts the
  // packet at 28.
  std::size_t packet = 27 + static_cast<std::size_t>(p[26]);
  // The rate's last byte is at packet + 15, hence the 16.
  if (packet + 16 > length || p[packet] != 1 || p[packet + 1] != 'v') return 0;
  std::uint32_t rate = Read_U32(p + packet + 12);
  if (rate == 0) return 0;
  // The last page's granule position is the number of samples per channel.
  for (std::size_t at = length - 14; at > 0; --at) {
    // Searching backwards makes the first match the last page. Starting 14 bytes before the end
    // keeps the granule's last byte, at + 13, inside the data.
    if (p[at] == 'O' && p[at + 1] == 'g' && p[at + 2] == 'g' && p[at + 3] == 'S') {
      std::uint64_t granule =
          static_cast<std::uint64_t>(Read_U32(p + at + 6)) | static_cast<std::uint64_t>(Read_U32(p + at + 10)) << 32;
      // All ones marks a page on which no packet ends, so it carries no position.
      if (granule == ~0ull) return 0;
      std::uint64_t ms = granule * 1000u / rate;
      return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
    }
  }
  return 0;
}

namespace {

// Kilobits per second by bitrate index, for MPEG-1 and MPEG-2/2.5, layers I, II and III.
constexpr int kMp3_Bitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int kMp3_Rates[3] = {44100, 48000, 32000};

struct Mp3_Frame {
  std::size_t bytes = 0;
  int samples = 0;
  int rate = 0;
};

// A frame header at p, or false. Free-format frames (bitrate index 0) are not accepted.
bool Mp3_Frame_At(const std::uint8_t *p, std::size_t left, Mp3_Frame &frame) {
  // A frame starts with eleven set bits: all of the first byte and the top three of the second.
  if (left < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  int version = (p[1] >> 3) & 3; // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
  int layer = (p[1] >> 1) & 3;   // 1 III, 2 II, 3 I, 0 reserved
  int bitrate_index = p[2] >> 4, rate_index = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
  // These checks also keep the table lookups below in bounds, as index 15 has no bitrate column
  // and rate index 3 no rate.
  if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return false;
  bool mpeg1 = version == 3;
  int layer_row = 3 - layer; // 0 I, 1 II, 2 III
  long bitrate = kMp3_Bitrates[mpeg1 ? 0 : 1][layer_row][bitrate_index] * 1000L;
  // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
  int rate = kMp3_Rates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  if (layer_row == 0) {
    frame.bytes = static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
    frame.samples = 384;
  } else {
    int samples = layer_row == 2 && !mpeg1 ? 576 : 1152;
    // For example, MPEG-1 layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417
    // bytes, or 418 with padding.
    frame.bytes = static_cast<std::size_t>(samples / 8 * bitrate / rate + padding);
    frame.samples = samples;
  }
  frame.rate = rate;
  // A frame covers at least its own header, so the caller's walk always moves forward.
  return frame.bytes >= 4;
}

} // namespace

std::uint32_t Audio_Mp3_Length_Ms(const void *data, std::size_t length) {
  const std::uint8_t *p = static_cast<const std::uint8_t *>(data);
  if (!p) return 0;
  std::size_t at = 0;
  if (length >= 10 && p[0] == 'I' && p[1] == 'D' && p[2] == '3') {
    // The tag size holds seven bits per byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257. It leaves out
    // the 10-byte header and the optional footer, which are added below.
    std::size_t tag = (static_cast<std::size_t>(p[6] & 0x7F) << 21) | (static_cast<std::size_t>(p[7] & 0x7F) << 14) |
                      (static_cast<std::size_t>(p[8] & 0x7F) << 7) | static_cast<std::size_t>(p[9] & 0x7F);
    at = 10 + tag + ((p[5] & 0x10) ? 10 : 0);
  }
  double seconds = 0.0;
  int frames = 0;
  Mp3_Frame frame;
  // The walk ends at the first bytes that are not a frame header, such as a trailing tag, and
  // keeps the time counted so far.
  while (at < length && Mp3_Frame_At(p + at, length - at, frame)) {
    seconds += static_cast<double>(frame.samples) / frame.rate;
    ++frames;
    at += frame.bytes;
  }
  // One frame alone is only well formed when it fills the file.
  if (frames == 0 || (frames == 1 && at != length)) return 0;
  double ms = seconds * 1000.0;
  return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
}
