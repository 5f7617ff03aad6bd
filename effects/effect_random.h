// The effect modules' random draws. The game's generator gives 15-bit values, and every effect's
// spreads are written against that range: a wider rand() would scale them out of all proportion.
#pragma once
#include <cstdlib>

inline int Effect_Rand() { return std::rand() & 0x7FFF; }

// A spread in -1..1, peaked at 0 (the difference of two draws).
inline float Effect_Spread() { return static_cast<float>(Effect_Rand() - Effect_Rand()) / 32767.0f; }
