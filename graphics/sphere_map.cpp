#include "graphics/sphere_map.h"

SphereMap D3DSphereMap;
