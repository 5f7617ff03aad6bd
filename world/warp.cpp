#include "world/warp.h"

Warp D3DWarp;
