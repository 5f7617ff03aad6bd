#include "graphics/zoom.h"

Zoom D3DZoom;
