// A cube of side 2 about the origin, 12 triangles and one grey material: the model that the tests and
// benchmarks of collisions and bullets give their ships, rocks and structures.
#pragma once
#include "graphics/mesh.h"

inline constexpr char kCube_Model[] = R"(xof 0303txt 0032
Mesh Cube {
  8;
  -1.0;-1.0;-1.0;, 1.0;-1.0;-1.0;, -1.0;1.0;-1.0;, 1.0;1.0;-1.0;,
  -1.0;-1.0;1.0;, 1.0;-1.0;1.0;, -1.0;1.0;1.0;, 1.0;1.0;1.0;;
  12;
  3;0,2,1;, 3;1,2,3;, 3;4,5,6;, 3;5,7,6;,
  3;0,1,4;, 3;1,5,4;, 3;2,6,3;, 3;3,6,7;,
  3;0,4,2;, 3;2,4,6;, 3;1,3,5;, 3;3,7,5;;
  MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;; Material { 0.8;0.8;0.8;1.0;; 16.0; 0.5;0.5;0.5;; 0.0;0.0;0.0;; } }
}
)";

// Loads the cube into the model, on the device when one is given.
inline GPU_RESULT Load_Cube(CD3DFile_Mesh &model, Gpu_Device *device = nullptr) {
  return model.Create_From_Memory(device, kCube_Model, sizeof kCube_Model - 1);
}
