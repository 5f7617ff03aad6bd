#include "player/powerups.h"

Powerups D3DPowerups;
