// Small helpers the alien files share.
#pragma once
#include "frontend/alerts.h"
#include "frontend/stats.h"
#include "player/player.h"
#include "player/rewind.h"
#include "world/aliens/aliens.h"
#include "world/bricks/bricks.h"

// Contact and hit radii grow with an alien's scale. The factors are set for an alien model about
// four units across at scale 0.04; ours are that size at scale 1, so they work on scale x 0.04.
constexpr float ALIENS_HIT_SCALE = 0.04f;
inline float Aliens_Hit_Scale(const Alien_Record &a) { return a.scale * ALIENS_HIT_SCALE; }

// Segment i of a drawn alien sits at the tail-ring slot i steps back from the cursor.
inline int Aliens_Ring_Slot(int cursor, int i) { return ((cursor - i) % 2 + 2) % 2; }

inline int Aliens_Mesh_Number(int model) {
  const int mesh = model + ALIENS_FIRST_MESH;
  return mesh > ALIENS_FIRST_MESH + ALIENS_MODELS - 1 ? ALIENS_FIRST_MESH + ALIENS_MODELS - 1 : mesh;
}

// R: 1 + 5 x the radar dishes alive this frame.
inline float Aliens_Radar_Factor() { return D3DBricks.radar; }

// The aliens aim at and steer around the first player.
inline const Player_Record &Aliens_Player_One() { return D3DPlayer.players[0]; }

// The alert level rises with each kill a player makes (its module comes later).
inline void Raise_Alert(int player) { D3DAlerts.Add_Count(player, 1); }

// The level statistics count every alien made, but not those remade when a level restarts after a death.
inline void Count_Level_Alien() {
  if (!D3DRewind.restart_valid) D3DStats.Count_Total(STATS_PAIR_ALIENS);
}
