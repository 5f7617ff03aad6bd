#include "world/bomber.h"

Bomber D3DBomber;
