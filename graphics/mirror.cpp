#include "graphics/mirror.h"

Mirror D3DMirror;
