#include "world/autoplay.h"

Autoplay D3DAutoplay;
