// Where the collision queries find a model's triangles: the mesh library's copy in memory. Until the mesh
// library keeps its models, no model has triangles, so a mesh test never hits.
#include "graphics/collision_maths.h"

bool Mesh_Triangles(const CD3DFile_Mesh *, Collision_Triangles &) { return false; }
