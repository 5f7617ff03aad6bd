// The ambience: the loop pieces of the ten sets (alert levels, statistics, intro, death, the asteroid
// challenge and the bosses). Pieces of one set share key and tempo, since the game chains them.
#include "tools/music_synth.h"
#include "tools/sound_effects.h"

namespace {

using C = Music_Chord;

Music_Song Song(double bpm, int key, const Music_Part &part, int bars) {
  Music_Song song;
  song.bpm = bpm;
  song.key = key;
  song.sections.push_back({part, bars});
  return song;
}

// i - VI - iv - v in a minor key, the alert sets' progression.
const std::vector<Music_Chord> kAlert = {C{0, true}, C{8, false}, C{5, true}, C{7, true}};
// The intro set's progression in D minor: i - VI - III - VII.
const std::vector<Music_Chord> kIntro = {C{0, true}, C{8, false}, C{3, false}, C{10, false}};
const std::vector<Music_Chord> kStats = {C{0, false}, C{5, false}, C{9, true}, C{7, false}};
const std::vector<Music_Chord> kDeath = {C{0, true}, C{5, true}};
const std::vector<Music_Chord> kBoss = {C{0, true}, C{1, false}, C{0, true}, C{10, false}};
const std::vector<Music_Chord> kChallenge = {C{0, true}, C{0, true}, C{3, false}, C{10, false}};

bool Loop_Song(int id, Music_Song &song) {
  switch (id) {
  // Alert sets 0..3 rise in tempo and weight with the alert level.
  case 83:
    song = Song(100, 45, Music_Part_Of(kAlert, 0.8, 0.6, 0.5, 0.0, 0.0, 3, 5, 1, 0.7, 1), 4);
    return true;
  case 84:
    song = Song(104, 45, Music_Part_Of(kAlert, 0.6, 0.7, 0.7, 0.35, 0.0, 2, 3, 2, 0.85, 2), 4);
    return true;
  case 85:
    song = Song(116, 45, Music_Part_Of(kAlert, 0.5, 0.8, 0.85, 0.5, 0.0, 1, 1, 2, 1.0, 3), 4);
    return true;
  case 86:
    song = Song(132, 45, Music_Part_Of(kAlert, 0.4, 0.9, 1.0, 0.5, 0.6, 4, 2, 3, 1.25, 4), 4);
    return true;
  // Statistics: a relaxed major groove; the first piece leads in, the second repeats.
  case 87:
    song = Song(96, 48, Music_Part_Of(kStats, 0.7, 0.6, 0.4, 0.3, 0.0, 3, 5, 2, 0.9, 5), 4);
    return true;
  case 88:
    song = Song(96, 48, Music_Part_Of(kStats, 0.6, 0.7, 0.7, 0.45, 0.5, 2, 3, 2, 1.0, 6), 4);
    return true;
  // Intro: seven pieces in D minor at one tempo that follow each other in any order.
  case 89:
    song = Song(110, 50, Music_Part_Of(kIntro, 0.8, 0.0, 0.0, 0.3, 0.0, 3, 5, 2, 0.8, 7), 4);
    return true;
  case 90:
    song = Song(110, 50, Music_Part_Of(kIntro, 0.7, 0.6, 0.0, 0.0, 0.0, 3, 5, 1, 0.8, 8), 4);
    return true;
  case 91:
    song = Song(110, 50, Music_Part_Of(kIntro, 0.6, 0.6, 0.5, 0.0, 0.0, 2, 5, 1, 0.9, 9), 4);
    return true;
  case 92:
    song = Song(110, 50, Music_Part_Of(kIntro, 0.4, 0.7, 0.7, 0.4, 0.0, 2, 3, 1, 1.0, 10), 4);
    return true;
  case 93:
    song = Song(110, 50, Music_Part_Of(kIntro, 0.4, 0.8, 0.9, 0.45, 0.6, 1, 1, 2, 1.1, 11), 4);
    return true;
  case 94:
    song = Song(110, 50, Music_Part_Of(kIntro, 0.8, 0.4, 0.0, 0.0, 0.55, 3, 5, 1, 0.9, 12), 4);
    return true;
  case 95:
    song = Song(110, 50, Music_Part_Of(kIntro, 0.4, 0.8, 1.0, 0.4, 0.6, 4, 2, 3, 1.15, 13), 4);
    return true;
  // Death: slow and low.
  case 96:
    song = Song(70, 43, Music_Part_Of(kDeath, 0.9, 0.5, 0.0, 0.0, 0.35, 3, 5, 1, 0.6, 14), 2);
    return true;
  // The asteroid challenge: fast and driving.
  case 97:
    song = Song(150, 40, Music_Part_Of(kChallenge, 0.3, 0.9, 1.0, 0.5, 0.0, 1, 2, 3, 1.3, 15), 4);
    return true;
  // Bosses and the finale: three dark pieces at one tempo.
  case 98:
    song = Song(128, 48, Music_Part_Of(kBoss, 0.6, 0.8, 0.9, 0.0, 0.0, 1, 4, 1, 0.9, 16), 4);
    return true;
  case 99:
    song = Song(128, 48, Music_Part_Of(kBoss, 0.4, 0.9, 1.0, 0.45, 0.55, 4, 2, 3, 1.1, 17), 4);
    return true;
  case 100:
    song = Song(128, 48, Music_Part_Of(kBoss, 0.5, 0.9, 1.0, 0.35, 0.6, 1, 1, 1, 1.2, 18), 4);
    return true;
  default:
    return false;
  }
}

} // namespace

bool Sound_Make_Loop(int id, int rate, std::vector<float> &stereo, std::string &error) {
  Music_Song song;
  if (!Loop_Song(id, song)) {
    error = "no ambience piece " + std::to_string(id);
    return false;
  }
  stereo = Music_Render(song, rate, true);
  return true;
}
