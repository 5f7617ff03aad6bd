#include "frontend/credits.h"

Credits D3DCredits;
