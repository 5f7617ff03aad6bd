#include "graphics/mesh.h"

Mesh D3DMesh;
