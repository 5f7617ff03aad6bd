// The game's sound table and the recipes that synthesize its 83 effects and 18 ambience pieces.
#pragma once
#include "sound/sound_ids.h"
#include "tools/sound_synth.h"

#include <string>

constexpr int SOUND_COUNT = SFX_COUNT;                 // ids 0..100
constexpr int SOUND_FIRST_LOOP = SFX_FIRST_LOOP_PIECE; // ids 83..100 are the ambience pieces
constexpr int SOUND_EFFECT_RATE = 22050;

// The file of a sound id, as the sound module names it ("FMOD_Sfx\alien_bonus_sound.ogg",
// "FMOD_Sfx\Loops\Grey\10.ogg").
std::string Sound_File_Name(int id);

// Whether the game plays the effect looped (alarms, hums, the boss drum): those are cut so that
// their end runs seamlessly into their start.
bool Sound_Effect_Loops(int id);

// Synthesizes effect id 0..82 (mono). False with a reason on failure.
bool Sound_Make_Effect(int id, Synth_Buffer &out, std::string &error);

// Synthesizes ambience piece id 83..100 as interleaved stereo at rate; each is a whole number of
// bars at its set's tempo, starts and ends at silence, and wraps its own tail round to its start.
bool Sound_Make_Loop(int id, int rate, std::vector<float> &stereo, std::string &error);

// The chime "Sfx\70.wav" the mesh pack's build plays.
Synth_Buffer Sound_Make_Chime();
