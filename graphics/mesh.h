// The mesh library: the game's 202 models by mesh number, loaded at device creation from the mesh pack
// (or the loose X files, after which the pack is written), with their bounding boxes.
#pragma once
#include "graphics/asset_names.h"
#include "graphics/asset_ids.h"
#include "platform/gpu.h"
#include "platform/maths.h"
#include "platform/mesh_loader.h"

#include <memory>

constexpr std::uint32_t MESH_MAX_VERTICES = 33000;

// One X-file model: the model in memory (kept for collision and shadows), its device copy, and one
// material and texture per subset. Once the device holds the model whole, the copy in memory keeps only
// what collision, the shadows and the boxes read (positions and faces), and the device's copy is kept
// through resets, as the device keeps its buffers.
class CD3DFile_Mesh {
public:
  explicit CD3DFile_Mesh(const char *name = "CD3DFile_Mesh");
  virtual ~CD3DFile_Mesh();
  CD3DFile_Mesh(const CD3DFile_Mesh &) = delete;
  CD3DFile_Mesh &operator=(const CD3DFile_Mesh &) = delete;

  GPU_RESULT Create(Gpu_Device *device, const char *file_name);
  GPU_RESULT Create_From_Memory(Gpu_Device *device, const void *data, std::size_t size);
  // A model already read from its file (the pack's models are read on several threads at once).
  GPU_RESULT Create_From_Data(Gpu_Device *device, Mesh_Data &&mesh) { return Finish_Load(device, std::move(mesh)); }
  GPU_RESULT Restore(Gpu_Device *device);
  GPU_RESULT Invalidate();
  GPU_RESULT Destroy();
  GPU_RESULT Set_FVF(Gpu_Device *device, std::uint32_t fvf);

  GPU_RESULT Render(Gpu_Device *device, bool opaque = true, bool translucent = true);
  // Its own materials with the specular power replaced by `power` for this draw only.
  GPU_RESULT Render_Shiny(Gpu_Device *device, float power, bool with_textures, bool opaque, bool translucent);
  // Its own materials in these colours (their alphas kept) and, when `power` is not 0, this specular power.
  GPU_RESULT Render_Coloured(Gpu_Device *device, const Rgb &diffuse, const Rgb &specular, float power,
                             bool with_textures, bool opaque, bool translucent);
  GPU_RESULT Render_Material(Gpu_Device *device, const Gpu_Material *material, bool with_textures, bool opaque,
                             bool translucent);
  GPU_RESULT Render_Texture(Gpu_Device *device, const Gpu_Material *material, Gpu_Texture *texture, bool opaque,
                            bool translucent);

  // The model in memory; null when nothing is loaded. Its vertices are positions alone (stride 12) once
  // the device has the model (Whole_In_Memory false).
  const Mesh_Data *System_Mesh() const { return system_mesh_.get(); }
  bool Has_Device_Mesh() const { return vertex_buffer_ != nullptr; }
  bool Whole_In_Memory() const { return whole_in_memory_; }
  std::uint32_t Vertex_Count() const { return system_mesh_ ? system_mesh_->vertex_count : 0; }
  // The size of a vertex as drawn (normals and texture coordinates included).
  std::uint32_t Vertex_Size() const { return system_mesh_ ? device_stride_ : 0; }
  // The model's own box around its vertices (false when nothing is loaded); the renderer leaves out models
  // that lie wholly outside the view.
  bool Local_Bounds(Vec3 &lo, Vec3 &hi);
  // What the plain draw leaves behind on the stored materials, for a draw that is left out.
  void Take_Off_Shine();

  char name[512] = {};
  std::uint32_t material_count = 0;
  Gpu_Material *materials = nullptr;
  Gpu_Texture **textures = nullptr;
  std::uint8_t use_materials = 1;
  // Set by the shadow module when this model cannot cast (too many faces, a foreign vertex layout), so
  // it is reported once. It goes with the model: another model loaded here casts again.
  std::uint8_t shadow_refused = 0;

private:
  GPU_RESULT Finish_Load(Gpu_Device *device, Mesh_Data &&mesh);
  void Release_Buffers();
  void Keep_Positions_Only();
  GPU_RESULT Draw_Subset(Gpu_Device *device, std::uint32_t subset);
  // Which subsets a sweep draws: opaque ones have diffuse alpha 1 or more, translucent ones not exactly 1.
  bool Wanted(float alpha, bool opaque_sweep) const { return opaque_sweep ? alpha >= 1.0f : alpha != 1.0f; }
  static bool Has_Draw_Order(const Mesh_Data &m) {
    return m.draw_vertices.size() == m.vertex_count && m.draw_indices.size() == m.indices.size() * 2;
  }

  std::unique_ptr<Mesh_Data> system_mesh_;
  Vec3 bounds_lo_{}, bounds_hi_{};
  bool bounds_known_ = false;
  Gpu_Vertex_Buffer *vertex_buffer_ = nullptr;
  Gpu_Index_Buffer *index_buffer_ = nullptr;
  Gpu_Device *buffers_device_ = nullptr;
  // The layout the device draws, and whether its indices hold the cache's order then the file's.
  std::uint32_t device_fvf_ = 0, device_stride_ = 0;
  bool draw_order_ = false;
  bool whole_in_memory_ = true;
};

class Mesh {
public:
  Mesh();
  CD3DFile_Mesh *models[MESH_COUNT] = {};
  Vec3 box_min[MESH_COUNT] = {};
  Vec3 box_max[MESH_COUNT] = {};
  // Read by the structure spawner for each new structure.
  std::uint8_t flags[MESH_COUNT] = {};

  int One_Time_Init();
  // Starts reading the models from their text (the pack, or the loose files when there is none) on a
  // thread of its own, so that the slow part of a start runs while the display driver comes up;
  // InitDeviceObjects takes what it read. Without it, InitDeviceObjects reads them itself.
  void Start_Reading();
  int InitDeviceObjects(Gpu_Device *device);
  int RestoreDeviceObjects(Gpu_Device *device);
  int InvalidateDeviceObjects();
  int DeleteDeviceObjects();
  int Cleanup();
  CD3DFile_Mesh *GetMesh(int mesh_number);
  int Get_Bounding_Box(int mesh_number, Vec3 *min_out, Vec3 *max_out);
  int Compute_Bounding_Box(int mesh_number);
  int Load(Gpu_Device *device);
  int Save(bool in_game_folder);
  int Unpack();
  int Save_Mesh(const char *file_name, const void *buffer, std::size_t size);
  int Free_All_XMesh();
  bool Dat_File_Exists();
  int Reset(Gpu_Device *device);
};

extern Mesh D3DMesh;
