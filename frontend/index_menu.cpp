#include "frontend/index_menu.h"

Index D3DIndex;
