// A small formant speech synthesizer for the announcer's voice ("EXTRA LIFE", "MEDIPAK"), so the voice
// sounds need no outside program and come out the same on every build.
#pragma once
#include "tools/sound_synth.h"

#include <string>

// Speaks a phoneme string into a buffer at the given rate. Phonemes are separated by blanks, each
// optionally followed by ':' and a length factor ("EH K S T R AH L AY:1.6 F"); '|' is a short pause.
// Known phonemes: vowels AA AE AH AO AY EH ER EY IH IY OW UH UW, and B D F G HH K L M N P R S SH T
// NG V W Y Z. pitch is the voice's base frequency in Hz. False (with the unknown phoneme in error) on a
// wrong string.
bool Voice_Speak(const std::string &phonemes, double pitch, Synth_Buffer &out, std::string &error);
