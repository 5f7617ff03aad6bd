#include "graphics/sun.h"

Sun D3DSun;
