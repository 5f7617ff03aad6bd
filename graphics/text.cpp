#include "graphics/text.h"

Text D3DText;
