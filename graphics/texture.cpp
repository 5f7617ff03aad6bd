#include "graphics/texture.h"

Texture D3DTexture;
