#include "player/quickshot.h"

Quickshot D3DQuickshot;
