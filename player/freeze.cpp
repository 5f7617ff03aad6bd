#include "player/freeze.h"

Freeze D3DFreeze;
