#include "world/asteroids.h"

Asteroids D3DAsteroids;
