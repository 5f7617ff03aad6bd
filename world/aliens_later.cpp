// Steps of the alien frame whose work comes with later modules: avoidance, bosses and the Black Mamba,
// and the effects an alien wears. Each keeps its place in the frame so the order is already the real one.
#include "world/aliens.h"

#include "world/force_field.h"

int Aliens::Dodge_Asteroids(Alien_Record &) { return 1; }
int Aliens::Mamba(Alien_Record &, float) { return 1; }
int Aliens::Countdown() { return 1; }
int Aliens::Check_For_Black_Mamba(float) { return 1; }
int Aliens::Check_For_Boss(float) { return 1; }
int Aliens::Fancy_Tails(Alien_Record &, float) { return 1; }
int Aliens::Invulnerable(Alien_Record &, float) { return 1; }
int Aliens::Lights(Alien_Record &) { return 1; }
int Aliens::Energy_Bar(Alien_Record &) { return 1; }
int Aliens::Turret(Alien_Record &) { return 1; }
int Aliens::Red_Target(Alien_Record &, float) { return 1; }
int Aliens::Animate(Alien_Record &) { return 1; }

// The force field goes with its alien; energy bars and turrets join when their modules land.
int Aliens::Remove_Accessories(Alien_Record &alien) {
  if (alien.force_field_id > 0) D3DForce_Field.Remove(alien.force_field_id);
  alien.force_field_id = -1;
  return 1;
}
