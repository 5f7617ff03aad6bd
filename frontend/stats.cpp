#include "frontend/stats.h"

Stats D3DStats;
