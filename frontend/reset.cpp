#include "frontend/reset.h"

Reset D3DReset;
