#include "shell/loader.h"

Loader D3DLoader;
