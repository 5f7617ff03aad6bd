#include "frontend/pause.h"

Pause D3DPause;
