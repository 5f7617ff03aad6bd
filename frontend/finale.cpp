#include "frontend/finale.h"

Finale D3DFinale;
