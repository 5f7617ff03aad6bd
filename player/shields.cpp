#include "player/shields.h"

Shields D3DShields;
