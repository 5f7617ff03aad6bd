#include "frontend/hiscore.h"

Hiscore D3DHiscore;
