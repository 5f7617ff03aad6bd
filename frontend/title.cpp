#include "frontend/title.h"

Title D3DTitle;
