#include "world/portal.h"

Portal D3DPortal;
