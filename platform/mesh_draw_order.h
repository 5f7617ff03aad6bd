// The order a model is handed to the device in: each material's faces reordered so that the vertices a face
// needs are still in the post-transform cache from the faces just before it, and the vertices renumbered
// in the order the faces first use them. Faces never leave their material's run, keep their corners' order,
// and faces that lie in one plane and overlap, or cut through each other, keep their file order among
// themselves (which of two faces at the same depth shows is decided by the order they are drawn in).
#pragma once
#include "platform/mesh_loader.h"

#include <cstddef>
#include <cstdint>

struct Mesh_Draw_Order_Report {
  bool ordered = false;            // false: the model's subsets or indices were not fit to reorder
  std::uint32_t pinned_faces = 0;  // faces held in file order: in one plane with another, or cutting through it
};

// Fills mesh.draw_vertices, mesh.draw_indices and every subset's drawn vertex span from the model's
// faces; the model's own vertices, indices and subsets are left as they are.
Mesh_Draw_Order_Report Mesh_Order_For_Vertex_Cache(Mesh_Data &mesh);

enum Vertex_Cache_Kind { VERTEX_CACHE_FIFO, VERTEX_CACHE_LRU };

// Vertices transformed per triangle when `count` indices (a triangle list) are drawn through a simulated
// post-transform cache of `cache_size` entries: 0.5 at best on a large regular grid, 3 with no reuse.
double Mesh_Cache_Miss_Ratio(const std::uint16_t *indices, std::size_t count, std::uint32_t cache_size,
                             Vertex_Cache_Kind kind);
