#include "frontend/about.h"

About D3DAbout;
