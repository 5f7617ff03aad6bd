#include "sound/sfx.h"

FMOD_Sfx D3DSfx;
