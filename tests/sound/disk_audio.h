// What the disk-output tests read back from SDL's disk audio driver: 16-bit stereo at 44.1 kHz.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
