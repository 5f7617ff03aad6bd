#include "world/gates.h"

Gates D3DGates;
