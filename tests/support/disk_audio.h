// What the disk-output tests read back from SDL's disk audio driver: 16-bit stereo at 44.1 kHz.
#pragma once
#include "platform/os.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

constexpr long DISK_BYTES_PER_SECOND = 44100 * 4;
// The slack allowed around a moment in the recording.
constexpr long DISK_MARGIN = DISK_BYTES_PER_SECOND * 15 / 100;

// The loudness of the recorded bytes from..to (whole frames), or -1 when the stretch is empty.
inline double Disk_Rms(const std::string &raw, long from, long to) {
  from = from / 4 * 4;
  to = std::min<long>(to, static_cast<long>(raw.size())) / 4 * 4;
  if (to <= from) return -1.0;
  double sum = 0.0;
  long n = 0;
  for (long at = from; at + 1 < to; at += 2) {
    std::int16_t s;
    std::memcpy(&s, raw.data() + at, 2);
    sum += static_cast<double>(s) * s;
    ++n;
  }
  return std::sqrt(sum / static_cast<double>(n));
}

// The file SDL's disk driver records into, removed so the recording starts empty; null unless this run is
// the registered disk-output test (ZORUN_DISK_AUDIO_CHECK=1 and SDL_DISKAUDIOFILE set).
inline const char *Disk_Output_File() {
  const char *check = std::getenv("ZORUN_DISK_AUDIO_CHECK");
  const char *raw_path = std::getenv("SDL_DISKAUDIOFILE");
  if (!check || std::strcmp(check, "1") != 0 || !raw_path) return nullptr;
  std::filesystem::remove(raw_path);
  return raw_path;
}

// The bytes recorded so far.
inline long Disk_Written(const char *raw_path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(raw_path, ec);
  return ec ? 0L : static_cast<long>(size);
}

// Waits, twenty seconds at the most, until the recording reaches from + bytes. Phases are measured in
// audio written, not in time: a busy machine may run the device's thread late, but what it writes still
// follows the calls in order.
inline void Disk_Wait_For(const char *raw_path, long from, long bytes) {
  for (int i = 0; i < 800 && Disk_Written(raw_path) < from + bytes; ++i)
    Os_Sleep_Ms(25);
}
