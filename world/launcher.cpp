#include "world/launcher.h"

Launcher D3DLauncher;
