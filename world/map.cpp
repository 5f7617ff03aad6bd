#include "world/map.h"

Map D3DMap;
