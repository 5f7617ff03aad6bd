#include "player/bullets.h"

Bullets D3DBullets;
