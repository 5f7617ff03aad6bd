// The effect modules' random offset: the difference of two 15-bit draws, so values near 0 are the most
// likely. The C library's draws here reach far beyond 15 bits, hence the mask.
#pragma once
#include <cstdlib>

// In -1..1.
inline float Effect_Random() {
  const int a = std::rand() & 0x7FFF, b = std::rand() & 0x7FFF;
  return static_cast<float>(a - b) / 32767.0f;
}
