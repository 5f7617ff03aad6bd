#include "frontend/options.h"

Options D3DOptions;
