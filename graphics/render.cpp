#include "graphics/render.h"

Render D3DRender;
