#include "world/zones.h"

Zones D3DZones;
