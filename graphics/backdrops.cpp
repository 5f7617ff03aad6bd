#include "graphics/backdrops.h"

Backdrops D3DBackdrops;
