#include "frontend/score.h"

Score D3DScore;
