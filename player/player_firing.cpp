// Firing, damage, death, restart and the timers that run on a ship record. The frame calls these in its
// fixed order; until the weapons work lands each one succeeds and leaves the record alone, except that a
// shot asked for sets the fire latch, which the fuel burn reads.
#include "player/player.h"

int Player::Death_Counter(Player_Record &, float) { return 1; }
int Player::Death(Player_Record &) { return 1; }
int Player::Fire(Player_Record &p, float, bool) {
  p.fire_latch = 1;
  return 1;
}
int Player::Smoke(Player_Record &, float) { return 1; }
int Player::Weapon_Flares(Player_Record &) { return 1; }
int Player::Claxon(Player_Record &) { return 1; }
int Player::Update_Timers(Player_Record &, float) { return 1; }
int Player::Regenerate(Player_Record &, float) { return 1; }
int Player::Eject_Credits(Player_Record &, float) { return 1; }
int Player::Heat_Seeker(Player_Record &, float) { return 1; }
int Player::Render_Exhaust(Player_Record &) { return 1; }
