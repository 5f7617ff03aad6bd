// The mesh library. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"
#include "platform/maths.h"

class CD3DFile_Mesh;

class Mesh : public Pending_Module {
public:
  Mesh() : Pending_Module("Mesh") {}
  CD3DFile_Mesh *GetMesh(int) { return nullptr; }
  int Get_Bounding_Box(int mesh_number, Vec3 *min_out, Vec3 *max_out) {
    if (mesh_number < 0 || mesh_number >= 202) return 0;
    *min_out = {-1.0f, -1.0f, -1.0f};
    *max_out = {1.0f, 1.0f, 1.0f};
    return 1;
  }
};

extern Mesh D3DMesh;
