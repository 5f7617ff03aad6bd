#include "graphics/skybox.h"

Skybox D3DSkybox;
