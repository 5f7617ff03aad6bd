#include "player/rewind.h"

Rewind D3DRewind;
