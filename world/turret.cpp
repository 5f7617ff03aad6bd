#include "world/turret.h"

Turret D3DTurret;
