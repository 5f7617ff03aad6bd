#include "world/waypoints.h"

Waypoints D3DWaypoints;
