// Steps of the alien frame whose work comes with later modules: avoidance, bosses and the Black Mamba,
// and the turret an alien carries. Each keeps its place in the frame so the order is already the real one.
#include "world/aliens.h"

#include "graphics/energy_bars.h"
#include "world/force_field.h"

int Aliens::Dodge_Asteroids(Alien_Record &) { return 1; }
int Aliens::Mamba(Alien_Record &, float) { return 1; }
int Aliens::Countdown() { return 1; }
int Aliens::Check_For_Black_Mamba(float) { return 1; }
int Aliens::Check_For_Boss(float) { return 1; }
int Aliens::Turret(Alien_Record &) { return 1; }

// The force field and the energy gauge go with their alien; turrets join when their module lands.
int Aliens::Remove_Accessories(Alien_Record &alien) {
  if (alien.force_field_id > 0) D3DForce_Field.Remove_By_Id(alien.force_field_id);
  alien.force_field_id = -1;
  if (alien.has_energy_bar) D3DEnergy_Bars.Remove_Energy_Bar(alien.id);
  alien.has_energy_bar = 0;
  return 1;
}
