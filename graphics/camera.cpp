#include "graphics/camera.h"

Camera D3DCamera;
