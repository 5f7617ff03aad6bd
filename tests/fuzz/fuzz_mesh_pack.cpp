// Fuzzes the mesh pack reader: the pack's framing and every model in it, through the mesh library.
#include "fuzz_support.h"

#include "graphics/mesh.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  std::filesystem::create_directories("Meshes");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  Fuzz_Write("Meshes/Mesh.dat", data, size);
  if (D3DMesh.Load(nullptr)) {
    for (int n = 0; n < MESH_COUNT; ++n) Fuzz_Check(D3DMesh.GetMesh(n) && D3DMesh.GetMesh(n)->System_Mesh(), "model");
  }
  D3DMesh.Free_All_XMesh();
  return 0;
}
