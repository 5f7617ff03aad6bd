#include "graphics/freakout.h"

Freakout D3DFreakout;
