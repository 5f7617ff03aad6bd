#include "world/reactor.h"

Reactor D3DReactor;
