#include "player/missiles.h"

Missiles D3DMissiles;
