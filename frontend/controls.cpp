#include "frontend/controls.h"

Controls D3DControls;
