#include "graphics/lights.h"

Lights D3DLights;
