#include "player/mines.h"

Mines D3DMines;
