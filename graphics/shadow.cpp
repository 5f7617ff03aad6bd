#include "graphics/shadow.h"

Shadow D3DShadow;
