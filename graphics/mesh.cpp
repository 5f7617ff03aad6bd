#include "graphics/mesh.h"

#include "graphics/d3d_util.h"
#include "graphics/pack.h"
#include "platform/mesh_draw_order.h"
#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

Mesh D3DMesh;

namespace {

constexpr const char *kPack_Name = "Meshes\\Mesh.dat";

std::string Game_Folder() { return D3DSettings.record.game_folder; }

constexpr const char *kPack_Chime = "Sfx\\70.wav";

// The chime that says the pack has been built. It goes through the sound system the effects own, which is
// up by the time the device is made; without one (the tools, most tests) there is nothing to hear. It is
// only a signal: a chime that cannot play is noted and passed. It rings while the loading goes on (a
// wait for its end added its length to the first start); the sound is released with the device objects.
Audio_Sound *g_chime = nullptr;
Audio_System *g_chime_system = nullptr;

void Release_Pack_Chime() {
  if (g_chime && g_chime_system == D3DSfx.system && g_chime_system) g_chime_system->Sound_Release(g_chime);
  g_chime = nullptr;
  g_chime_system = nullptr;
}

void Play_Pack_Chime() {
  Audio_System *system = D3DSfx.system;
  if (!system) return;
  Release_Pack_Chime();
  Audio_Sound *sound = nullptr;
  AUDIO_RESULT r = system->Create_Sound(kPack_Chime, AUDIO_CREATE_SAMPLE | AUDIO_2D | AUDIO_LOOP_OFF, sound);
  if (!Audio_Succeeded(r) || !sound) {
    D3DError_Log.Log_Printf("%s - chime %s not played: %s", Here().text, kPack_Chime, Audio_Error_String(r));
    return;
  }
  Audio_Channel channel;
  if (!Audio_Succeeded(system->Play_Sound(sound, false, channel))) {
    system->Sound_Release(sound);
    return;
  }
  g_chime = sound;
  g_chime_system = system;
}

// Nearly every model names the same one or two texture files. Each file is made once per device and
// shared by every model that names it; the last model to let go of it deletes it.
struct Shared_Texture {
  Gpu_Device *device;
  std::string file;
  Gpu_Texture *texture;
  int users;
};

std::vector<Shared_Texture> &Shared_Textures() {
  static auto *shared = new std::vector<Shared_Texture>; // outlives the models destroyed at exit
  return *shared;
}

// A model names its textures as its author typed them: "./a.bmp", "Textures\\A.BMP" and "textures//a.bmp" are
// one file on disk, and one decoded picture.
std::string Texture_Key(const std::string &file) {
  return std::filesystem::path(Os_Path(file.c_str())).lexically_normal().generic_string();
}

Gpu_Texture *Acquire_Texture(Gpu_Device *device, const std::string &named) {
  const std::string file = Texture_Key(named);
  for (Shared_Texture &s : Shared_Textures())
    if (s.device == device && s.file == file) {
      ++s.users;
      return s.texture;
    }
  Gpu_Texture *texture = nullptr;
  if (Gpu_Failed(Create_Texture(device, file.c_str(), &texture)) || !texture) return nullptr;
  Shared_Textures().push_back({device, file, texture, 1});
  return texture;
}

void Release_Texture(Gpu_Texture *texture) {
  if (!texture) return;
  std::vector<Shared_Texture> &shared = Shared_Textures();
  for (auto it = shared.begin(); it != shared.end(); ++it)
    if (it->texture == texture) {
      if (--it->users == 0) {
        delete texture;
        shared.erase(it);
      }
      return;
    }
  delete texture;
}

// A model as the library keeps it: read from its file, with the order the device draws it in worked out
// once here rather than at every device reset.
bool Read_Model(const void *data, std::size_t size, Mesh_Data &mesh, std::string &error) {
  if (!Mesh_Load_X(data, size, mesh, error)) return false;
  Mesh_Order_For_Vertex_Cache(mesh);
  return true;
}

// One model's file while the models are read: its bytes (the pack's or a loose file's), then the model.
struct Model_Entry {
  const std::uint8_t *bytes = nullptr;
  std::uint32_t length = 0;
  Mesh_Data mesh;
  std::string error;
  bool read = false;
};

// Reads the first `count` entries' models from their text on all cores, the slow part of a start.
void Read_Models(std::vector<Model_Entry> &entries, int count) {
  std::atomic<int> next{0};
  auto reader = [&entries, &next, count] {
    for (int n = next++; n < count; n = next++) {
      Model_Entry &e = entries[static_cast<std::size_t>(n)];
      if (e.bytes) e.read = Read_Model(e.bytes, e.length, e.mesh, e.error);
    }
  };
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8) - 1;
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) threads.emplace_back(reader);
  reader();
  for (std::thread &t : threads) t.join();
}

// The pack whole and each entry's place in it, then (Read_Models) each entry's model.
struct Pack_Models {
  Pack_File pack;
  Pack_Read_Status status = PACK_OPEN_FAILED;
  std::vector<Model_Entry> entries = std::vector<Model_Entry>(MESH_COUNT);
  int present = 0;
  std::uint64_t needed = 0;
};

void Read_Pack_Entries(const std::string &path, Pack_Models &out) {
  out.status = out.pack.Read(path.c_str());
  if (out.status != PACK_READ_OK) return;
  std::size_t at = 0;
  // The length is checked against what is left before a byte of the entry is used.
  while (out.present < MESH_COUNT &&
         out.pack.Next(at, out.entries[out.present].bytes, out.entries[out.present].length, out.needed))
    ++out.present;
}

// The loose files, read up to the first that cannot be, then each one's model.
struct Loose_Models {
  std::string folder;
  bool in_game_folder = false;
  std::vector<std::string> paths = std::vector<std::string>(MESH_COUNT);
  std::vector<std::string> files = std::vector<std::string>(MESH_COUNT);
  std::vector<Model_Entry> entries = std::vector<Model_Entry>(MESH_COUNT);
};

void Read_Loose_Models(Loose_Models &out) {
  for (int n = 0; n < MESH_COUNT; ++n) {
    out.paths[n] = out.in_game_folder ? out.folder + MESH_FILE_NAMES[n] : std::string(MESH_FILE_NAMES[n]);
    char found[260];
    if (Gpu_Failed(Find_Media_File(found, sizeof found, out.paths[n].c_str())) || !Os_Read_File(found, out.files[n]))
      break;
    out.entries[n].bytes = reinterpret_cast<const std::uint8_t *>(out.files[n].data());
    out.entries[n].length = static_cast<std::uint32_t>(out.files[n].size());
  }
  Read_Models(out.entries, MESH_COUNT);
}

std::string Pack_Path() {
  std::string path = Game_Folder() + kPack_Name;
  if (!Os_File_Exists(path.c_str())) path = kPack_Name;
  return path;
}

bool Models_In_Game_Folder(const std::string &folder) { return Os_File_Exists((folder + MESH_FILE_NAMES[0]).c_str()); }

// What Start_Reading began: the pack's models or the loose files' (whichever the start will need), read on
// a thread of their own; taken, after that thread ends, by the load that wants them.
struct Read_Ahead {
  std::string pack_path;
  std::unique_ptr<Pack_Models> pack;
  std::unique_ptr<Loose_Models> loose;
  std::thread thread;
  void Finish() {
    if (thread.joinable()) thread.join();
  }
  ~Read_Ahead() { Finish(); }
};
std::unique_ptr<Read_Ahead> g_read_ahead;

std::unique_ptr<Pack_Models> Take_Read_Ahead_Pack(const std::string &path) {
  if (!g_read_ahead || !g_read_ahead->pack || g_read_ahead->pack_path != path) return nullptr;
  g_read_ahead->Finish();
  return std::move(g_read_ahead->pack);
}

std::unique_ptr<Loose_Models> Take_Read_Ahead_Loose(const std::string &folder, bool in_game_folder) {
  if (!g_read_ahead || !g_read_ahead->loose || g_read_ahead->loose->folder != folder ||
      g_read_ahead->loose->in_game_folder != in_game_folder)
    return nullptr;
  g_read_ahead->Finish();
  return std::move(g_read_ahead->loose);
}

} // namespace

// ---------------------------------------------------------------------------------------------- model

CD3DFile_Mesh::CD3DFile_Mesh(const char *model_name) {
  std::snprintf(name, sizeof name, "%s", model_name ? model_name : "");
}

CD3DFile_Mesh::~CD3DFile_Mesh() { Destroy(); }

GPU_RESULT CD3DFile_Mesh::Create(Gpu_Device *device, const char *file_name) {
  char path[260];
  GPU_RESULT r = Find_Media_File(path, sizeof path, file_name);
  if (Gpu_Failed(r)) return r;
  std::string bytes;
  if (!Os_Read_File(path, bytes)) return GPU_E_FAIL;
  return Create_From_Memory(device, bytes.data(), bytes.size());
}

GPU_RESULT CD3DFile_Mesh::Create_From_Memory(Gpu_Device *device, const void *data, std::size_t size) {
  Mesh_Data mesh;
  std::string error;
  if (!Read_Model(data, size, mesh, error)) {
    D3DError_Log.Log_Printf("%s - %s", Here().text, error.c_str());
    return GPU_E_FAIL;
  }
  return Finish_Load(device, std::move(mesh));
}

GPU_RESULT CD3DFile_Mesh::Finish_Load(Gpu_Device *device, Mesh_Data &&mesh) {
  Destroy();
  std::uint32_t count = static_cast<std::uint32_t>(mesh.materials.size());
  materials = new (std::nothrow) Gpu_Material[count ? count : 1];
  textures = new (std::nothrow) Gpu_Texture *[count ? count : 1]();
  if (!materials || !textures) {
    Destroy();
    return GPU_E_OUTOFMEMORY;
  }
  material_count = count;
  for (std::uint32_t i = 0; i < count; ++i) {
    materials[i] = mesh.materials[i].material;
    textures[i] = nullptr;
    // A texture that cannot be found or read leaves its subset untextured; the model still loads.
    const std::string &file = mesh.materials[i].texture_file;
    if (!file.empty() && device) textures[i] = Acquire_Texture(device, file);
  }
  // The faces' materials only sorted them into subsets, and the reader grew its arrays a vertex and a face
  // at a time: what stays for the rest of the run is cut to what is drawn and read.
  std::vector<std::uint32_t>().swap(mesh.attributes);
  mesh.vertices.shrink_to_fit();
  mesh.indices.shrink_to_fit();
  mesh.draw_vertices.shrink_to_fit();
  mesh.draw_indices.shrink_to_fit();
  device_fvf_ = mesh.fvf;
  device_stride_ = mesh.stride;
  draw_order_ = Has_Draw_Order(mesh);
  whole_in_memory_ = true;
  system_mesh_ = std::make_unique<Mesh_Data>(std::move(mesh));
  return GPU_OK;
}

GPU_RESULT CD3DFile_Mesh::Restore(Gpu_Device *device) {
  if (!system_mesh_ || !device) return GPU_E_FAIL;
  if (!whole_in_memory_) {
    // The device's copy is the only whole one: it went through the reset with its device.
    if (vertex_buffer_ && index_buffer_ && buffers_device_ == device) return GPU_OK;
    D3DError_Log.Error_Printf("CD3DFile_Mesh::Restore - %s: the model's vertices were left with another device", name);
    return GPU_E_FAIL;
  }
  Release_Buffers();
  const Mesh_Data &m = *system_mesh_;
  // The device gets the cache's layout when the model has one (see Draw_Subset).
  const bool reordered = Has_Draw_Order(m);
  const std::vector<std::uint16_t> &indices = reordered ? m.draw_indices : m.indices;
  std::uint32_t vb_bytes = m.vertex_count * m.stride, ib_bytes = static_cast<std::uint32_t>(indices.size() * 2);
  if (Gpu_Failed(device->Create_Vertex_Buffer(vb_bytes, GPU_USAGE_WRITEONLY, m.fvf, &vertex_buffer_)) ||
      Gpu_Failed(device->Create_Index_Buffer(ib_bytes, GPU_USAGE_WRITEONLY, &index_buffer_))) {
    Release_Buffers();
    return GPU_E_FAIL;
  }
  void *p = nullptr;
  if (Gpu_Failed(vertex_buffer_->Lock(0, 0, &p, 0))) {
    Release_Buffers();
    return GPU_E_FAIL;
  }
  if (reordered) {
    auto *out = static_cast<std::uint8_t *>(p);
    for (std::uint32_t i = 0; i < m.vertex_count; ++i)
      std::memcpy(out + std::size_t{i} * m.stride, &m.vertices[std::size_t{m.draw_vertices[i]} * m.stride], m.stride);
  } else {
    std::memcpy(p, m.vertices.data(), vb_bytes);
  }
  vertex_buffer_->Unlock();
  if (Gpu_Failed(index_buffer_->Lock(0, 0, &p, 0))) {
    Release_Buffers();
    return GPU_E_FAIL;
  }
  std::memcpy(p, indices.data(), ib_bytes);
  index_buffer_->Unlock();
  buffers_device_ = device;
  Keep_Positions_Only();
  return GPU_OK;
}

// Normals and texture coordinates are read only by the device, and the cache's order only by the
// upload: once sent, the copy in memory keeps three floats a vertex and the faces (about 60 % of it).
void CD3DFile_Mesh::Keep_Positions_Only() {
  Mesh_Data &m = *system_mesh_;
  if (m.stride == 12 || !Mesh_Convert_FVF(m, GPU_FVF_XYZ)) return; // a layout the converter does not take stays whole
  std::vector<std::uint16_t>().swap(m.draw_vertices);
  std::vector<std::uint16_t>().swap(m.draw_indices);
  whole_in_memory_ = false;
}

GPU_RESULT CD3DFile_Mesh::Invalidate() {
  // A model whose copy in memory is cut down keeps its device copy through the reset.
  if (whole_in_memory_) Release_Buffers();
  return GPU_OK;
}

void CD3DFile_Mesh::Release_Buffers() {
  delete vertex_buffer_;
  delete index_buffer_;
  vertex_buffer_ = nullptr;
  index_buffer_ = nullptr;
  buffers_device_ = nullptr;
}

GPU_RESULT CD3DFile_Mesh::Destroy() {
  Release_Buffers();
  whole_in_memory_ = true;
  device_fvf_ = device_stride_ = 0;
  draw_order_ = false;
  if (textures)
    for (std::uint32_t i = 0; i < material_count; ++i) Release_Texture(textures[i]);
  delete[] textures;
  delete[] materials;
  textures = nullptr;
  materials = nullptr;
  system_mesh_.reset();
  bounds_known_ = false;
  material_count = 0;
  shadow_refused = 0;
  return GPU_OK;
}

bool CD3DFile_Mesh::Local_Bounds(Vec3 &lo, Vec3 &hi) {
  if (!bounds_known_) {
    const Mesh_Data *m = system_mesh_.get();
    if (!m || m->vertex_count == 0 || m->stride < 12 || m->vertices.size() < std::size_t{m->vertex_count} * m->stride ||
        (m->fvf & GPU_FVF_POSITION_MASK) == GPU_FVF_XYZRHW)
      return false;
    float p[3];
    std::memcpy(p, m->vertices.data(), sizeof p);
    bounds_lo_ = bounds_hi_ = {p[0], p[1], p[2]};
    for (std::uint32_t i = 1; i < m->vertex_count; ++i) {
      std::memcpy(p, &m->vertices[std::size_t{i} * m->stride], sizeof p);
      bounds_lo_ = {std::min(bounds_lo_.x, p[0]), std::min(bounds_lo_.y, p[1]), std::min(bounds_lo_.z, p[2])};
      bounds_hi_ = {std::max(bounds_hi_.x, p[0]), std::max(bounds_hi_.y, p[1]), std::max(bounds_hi_.z, p[2])};
    }
    bounds_known_ = true;
  }
  lo = bounds_lo_;
  hi = bounds_hi_;
  return true;
}

void CD3DFile_Mesh::Take_Off_Shine() {
  if (!use_materials || !Has_Device_Mesh()) return;
  for (std::uint32_t i = 0; i < material_count; ++i) {
    materials[i].specular = {0, 0, 0, 0};
    materials[i].power = 0.0f;
  }
}

GPU_RESULT CD3DFile_Mesh::Set_FVF(Gpu_Device *device, std::uint32_t fvf) {
  if (!system_mesh_) return GPU_E_FAIL;
  if (!whole_in_memory_) {
    D3DError_Log.Error_Printf("CD3DFile_Mesh::Set_FVF - %s: the model in memory holds its positions alone", name);
    return GPU_E_FAIL;
  }
  Mesh_Data copy = *system_mesh_;
  if (!Mesh_Convert_FVF(copy, fvf)) return GPU_E_FAIL;
  Mesh_Compute_Normals(copy);
  bool had_device_mesh = Has_Device_Mesh();
  *system_mesh_ = std::move(copy);
  device_fvf_ = system_mesh_->fvf;
  device_stride_ = system_mesh_->stride;
  draw_order_ = Has_Draw_Order(*system_mesh_);
  if (had_device_mesh && device) return Restore(device);
  return GPU_OK;
}

GPU_RESULT CD3DFile_Mesh::Draw_Subset(Gpu_Device *device, std::uint32_t subset) {
  const Mesh_Data &m = *system_mesh_;
  if (subset >= m.subsets.size() || m.subsets[subset].face_count == 0) return GPU_OK;
  const Mesh_Subset &s = m.subsets[subset];
  device->Set_Stream_Source(0, vertex_buffer_, 0, device_stride_);
  device->Set_FVF(device_fvf_);
  device->Set_Indices(index_buffer_);
  if (!draw_order_)
    return device->Draw_Indexed_Primitive(GPU_PT_TRIANGLELIST, 0, s.vertex_start, s.vertex_count, s.face_start * 3,
                                          s.face_count);
  // The cache's order only where the nearest face alone decides what shows. A blended draw, one that
  // leaves the depth buffer alone or counts in the stencil shows its faces' order in the picture (the
  // nearer of two faces of one model drawn first hides the farther from the blend, drawn last it does
  // not): those keep the file's order, the second half of the buffer.
  const std::uint32_t depth_test = device->Get_Render_State(GPU_RS_ZFUNC);
  const bool depth_decides = !device->Get_Render_State(GPU_RS_ALPHABLENDENABLE) &&
                             !device->Get_Render_State(GPU_RS_STENCILENABLE) &&
                             device->Get_Render_State(GPU_RS_ZENABLE) &&
                             device->Get_Render_State(GPU_RS_ZWRITEENABLE) &&
                             (depth_test == GPU_CMP_LESS || depth_test == GPU_CMP_LESSEQUAL ||
                              depth_test == GPU_CMP_GREATER || depth_test == GPU_CMP_GREATEREQUAL);
  const std::uint32_t first_face = depth_decides ? s.face_start : m.Face_Count() + s.face_start;
  return device->Draw_Indexed_Primitive(GPU_PT_TRIANGLELIST, 0, s.drawn_vertex_start, s.drawn_vertex_count,
                                        first_face * 3, s.face_count);
}

GPU_RESULT CD3DFile_Mesh::Render(Gpu_Device *device, bool opaque, bool translucent) {
  if (!device || !Has_Device_Mesh()) return GPU_E_FAIL;
  for (int sweep = 0; sweep < 2; ++sweep) {
    bool opaque_sweep = sweep == 0;
    if (opaque_sweep ? !opaque : !(translucent && use_materials)) continue;
    for (std::uint32_t i = 0; i < material_count; ++i) {
      if (!use_materials) {
        Draw_Subset(device, i);
        continue;
      }
      if (!Wanted(materials[i].diffuse.a, opaque_sweep)) continue;
      // The plain draw takes the shine off for good: the stored material keeps the change.
      materials[i].specular = {0, 0, 0, 0};
      materials[i].power = 0.0f;
      device->Set_Material(materials[i]);
      device->Set_Texture(0, textures[i]);
      Draw_Subset(device, i);
    }
  }
  return GPU_OK;
}

GPU_RESULT CD3DFile_Mesh::Render_Shiny(Gpu_Device *device, float power, bool with_textures, bool opaque,
                                       bool translucent) {
  if (!device || !Has_Device_Mesh()) return GPU_E_FAIL;
  for (int sweep = 0; sweep < 2; ++sweep) {
    bool opaque_sweep = sweep == 0;
    if (opaque_sweep ? !opaque : !(translucent && use_materials)) continue;
    for (std::uint32_t i = 0; i < material_count; ++i) {
      if (!use_materials) {
        Draw_Subset(device, i);
        continue;
      }
      if (!Wanted(materials[i].diffuse.a, opaque_sweep)) continue;
      Gpu_Material m = materials[i];
      m.power = power;
      device->Set_Material(m);
      if (with_textures) device->Set_Texture(0, textures[i]);
      Draw_Subset(device, i);
    }
  }
  return GPU_OK;
}

GPU_RESULT CD3DFile_Mesh::Render_Coloured(Gpu_Device *device, const Rgb &diffuse, const Rgb &specular, float power,
                                          bool with_textures, bool opaque, bool translucent) {
  if (!device || !Has_Device_Mesh()) return GPU_E_FAIL;
  for (int sweep = 0; sweep < 2; ++sweep) {
    bool opaque_sweep = sweep == 0;
    if (opaque_sweep ? !opaque : !(translucent && use_materials)) continue;
    for (std::uint32_t i = 0; i < material_count; ++i) {
      if (!use_materials) {
        Draw_Subset(device, i);
        continue;
      }
      if (!Wanted(materials[i].diffuse.a, opaque_sweep)) continue;
      Gpu_Material m = materials[i];
      m.diffuse = {diffuse.red, diffuse.green, diffuse.blue, m.diffuse.a};
      m.specular = {specular.red, specular.green, specular.blue, m.specular.a};
      if (power != 0.0f) m.power = power;
      device->Set_Material(m);
      if (with_textures) device->Set_Texture(0, textures[i]);
      Draw_Subset(device, i);
    }
  }
  return GPU_OK;
}

GPU_RESULT CD3DFile_Mesh::Render_Material(Gpu_Device *device, const Gpu_Material *material, bool with_textures,
                                          bool opaque, bool translucent) {
  if (!device || !material || !Has_Device_Mesh()) return GPU_E_FAIL;
  for (int sweep = 0; sweep < 2; ++sweep) {
    bool opaque_sweep = sweep == 0;
    if (opaque_sweep ? !opaque : !(translucent && use_materials)) continue;
    if (use_materials && !Wanted(material->diffuse.a, opaque_sweep)) continue;
    for (std::uint32_t i = 0; i < material_count; ++i) {
      if (use_materials) {
        device->Set_Material(*material);
        if (with_textures) device->Set_Texture(0, textures[i]);
      }
      Draw_Subset(device, i);
    }
  }
  return GPU_OK;
}

GPU_RESULT CD3DFile_Mesh::Render_Texture(Gpu_Device *device, const Gpu_Material *material, Gpu_Texture *texture,
                                         bool opaque, bool translucent) {
  if (!device || !material || !Has_Device_Mesh()) return GPU_E_FAIL;
  for (int sweep = 0; sweep < 2; ++sweep) {
    bool opaque_sweep = sweep == 0;
    if (opaque_sweep ? !opaque : !(translucent && use_materials)) continue;
    if (use_materials && !Wanted(material->diffuse.a, opaque_sweep)) continue;
    for (std::uint32_t i = 0; i < material_count; ++i) {
      if (use_materials) {
        device->Set_Material(*material);
        device->Set_Texture(0, texture);
      }
      Draw_Subset(device, i);
    }
  }
  return GPU_OK;
}

// ---------------------------------------------------------------------------------------------- library

Mesh::Mesh() {
  static constexpr int kFlagged[] = {51, 55, 57, 132, 135, 145, 152, 165, 185};
  for (int i = 2; i <= 28; ++i) flags[i] = 1;
  for (int i : kFlagged) flags[i] = 1;
}

int Mesh::One_Time_Init() {
  TRACE_METHOD("Mesh::One_Time_Init");
  for (CD3DFile_Mesh *&m : models) {
    if (!m) m = new CD3DFile_Mesh("CD3DFile_Mesh");
  }
  return 1;
}

int Mesh::Cleanup() {
  TRACE_METHOD("Mesh::Cleanup");
  g_read_ahead.reset();
  for (CD3DFile_Mesh *&m : models) {
    delete m;
    m = nullptr;
  }
  return 1;
}

CD3DFile_Mesh *Mesh::GetMesh(int mesh_number) {
  return mesh_number >= 0 && mesh_number < MESH_COUNT ? models[mesh_number] : nullptr;
}

int Mesh::Get_Bounding_Box(int mesh_number, Vec3 *min_out, Vec3 *max_out) {
  if (mesh_number < 0 || mesh_number >= MESH_COUNT) {
    D3DError_Log.Error_Printf("Mesh::Get_Bounding_Box - INVALID mesh number %d range 0 .. %d", mesh_number, MESH_COUNT);
    return 0;
  }
  if (min_out) *min_out = box_min[mesh_number];
  if (max_out) *max_out = box_max[mesh_number];
  return 1;
}

int Mesh::Compute_Bounding_Box(int mesh_number) {
  CD3DFile_Mesh *model = GetMesh(mesh_number);
  const Mesh_Data *m = model ? model->System_Mesh() : nullptr;
  if (!m) {
    D3DError_Log.Error_Printf("Mesh::Compute_Bounding_Box - INVALID mesh number %d range 0 .. %d", mesh_number,
                              MESH_COUNT);
    return 0;
  }
  if (!::Compute_Bounding_Box(m->vertices.data(), m->vertex_count, m->stride, box_min[mesh_number],
                              box_max[mesh_number])) {
    D3DError_Log.Error_Printf(
        "Mesh::Compute_Bounding_Box - D3DXComputeBoundingBox on mesh %d FAILED with return code %ld", mesh_number,
        static_cast<long>(GPU_E_FAIL));
    return 0;
  }
  return 1;
}

int Mesh::InitDeviceObjects(Gpu_Device *device) {
  TRACE_METHOD("Mesh::InitDeviceObjects");
  // Whatever was read ahead and not taken below is not kept.
  struct Drop_Read_Ahead {
    ~Drop_Read_Ahead() { g_read_ahead.reset(); }
  } drop;
  if (Load(device)) return 1;
  D3DError_Log.Log_Printf("Mesh::InitDeviceObjects - .DAT file Load() FAILED, loading all meshes individually");
  std::string folder = Game_Folder();
  bool in_game_folder = Models_In_Game_Folder(folder);
  // Every file is read first and the models made from their text on all cores; then each is handed to
  // the device in number order, where the first failure ends the load as one model at a time would.
  std::unique_ptr<Loose_Models> loose = Take_Read_Ahead_Loose(folder, in_game_folder);
  if (!loose) {
    loose = std::make_unique<Loose_Models>();
    loose->folder = folder;
    loose->in_game_folder = in_game_folder;
    Read_Loose_Models(*loose);
  }
  for (int n = 0; n < MESH_COUNT; ++n) {
    const std::string &path = loose->paths[n];
    Model_Entry &e = loose->entries[n];
    if (!models[n]) models[n] = new CD3DFile_Mesh("CD3DFile_Mesh");
    if (e.bytes && !e.read) D3DError_Log.Log_Printf("%s - %s", Here().text, e.error.c_str());
    if (!e.read || Gpu_Failed(models[n]->Create_From_Data(device, std::move(e.mesh)))) {
      D3DError_Log.Error_Printf("Mesh::InitDeviceObjects - Model[%d]->Create(%s) FAILED", n, path.c_str());
      return 0;
    }
    std::string().swap(loose->files[n]);
    if (models[n]->Vertex_Count() >= MESH_MAX_VERTICES) {
      D3DError_Log.Error_Printf("Mesh::InitDeviceObjects - Num Vertices %ld on mesh %s exceeds maximum of %d",
                                static_cast<long>(models[n]->Vertex_Count()), path.c_str(),
                                static_cast<int>(MESH_MAX_VERTICES));
      return 0;
    }
    if (!Compute_Bounding_Box(n)) {
      D3DError_Log.Error_Printf("Mesh - InitDeviceObjects Compute_Bounding_Box FAILED");
      return 0;
    }
  }
  // A pack that cannot be written (no permission, a folder in its place) costs only the time the loose
  // files take to read at every start.
  if (!Save(in_game_folder)) {
    D3DError_Log.Log_Printf("Mesh:InitDeviceObjects - Save FAILED: the models were read from their files");
    return 1;
  }
  Play_Pack_Chime();
  return 1;
}

// Runs one device call on every loaded model; the first failure is logged as "<caller> - Model[n]-><what>
// FAILED" and ends the walk.
template <typename Call> static int For_Every_Model(CD3DFile_Mesh *const *models, const char *caller,
                                                   const char *what, Call call) {
  for (int n = 0; n < MESH_COUNT; ++n) {
    if (models[n] && Gpu_Failed(call(*models[n]))) {
      D3DError_Log.Error_Printf("%s - Model[%d]->%s FAILED", caller, n, what);
      return 0;
    }
  }
  return 1;
}

int Mesh::RestoreDeviceObjects(Gpu_Device *device) {
  TRACE_METHOD("Mesh::RestoreDeviceObjects");
  if (!device) return 1;
  return For_Every_Model(models, "Mesh::RestoreDeviceObjects", "RestoreDeviceObjects",
                         [device](CD3DFile_Mesh &m) { return m.Restore(device); });
}

int Mesh::InvalidateDeviceObjects() {
  TRACE_METHOD("Mesh::InvalidateDeviceObjects");
  return For_Every_Model(models, "Mesh::InvalidateDeviceObjects", "InvalidateDeviceObjects",
                         [](CD3DFile_Mesh &m) { return m.Invalidate(); });
}

int Mesh::DeleteDeviceObjects() {
  TRACE_METHOD("Mesh::DeleteDeviceObjects");
  Release_Pack_Chime();
  return For_Every_Model(models, "Mesh::DeleteDeviceObjects", "Destroy", [](CD3DFile_Mesh &m) { return m.Destroy(); });
}

int Mesh::Free_All_XMesh() {
  return For_Every_Model(models, "Mesh::Free_All_XMesh", "Destroy", [](CD3DFile_Mesh &m) { return m.Destroy(); });
}

bool Mesh::Dat_File_Exists() { return Os_File_Exists((Game_Folder() + kPack_Name).c_str()); }

void Mesh::Start_Reading() {
  g_read_ahead.reset();
  auto ahead = std::make_unique<Read_Ahead>();
  std::string path = Pack_Path();
  if (Os_File_Exists(path.c_str())) {
    // The file itself is read here, through the tracked allocator, which is the main thread's.
    ahead->pack_path = path;
    ahead->pack = std::make_unique<Pack_Models>();
    Pack_Models *pack = ahead->pack.get();
    Read_Pack_Entries(path, *pack);
    if (pack->status == PACK_READ_OK) ahead->thread = std::thread([pack] { Read_Models(pack->entries, pack->present); });
  } else {
    ahead->loose = std::make_unique<Loose_Models>();
    Loose_Models *loose = ahead->loose.get();
    loose->folder = Game_Folder();
    loose->in_game_folder = Models_In_Game_Folder(loose->folder);
    ahead->thread = std::thread([loose] { Read_Loose_Models(*loose); });
  }
  g_read_ahead = std::move(ahead);
}

int Mesh::Load(Gpu_Device *device) {
  std::string path = Pack_Path();
  if (!R3AVuzi.File_Exists(path.c_str())) {
    D3DError_Log.Log_Printf("Mesh::Load R3AVuzi.File_Exists %s FAILED", path.c_str());
    return 0;
  }
  std::unique_ptr<Pack_Models> read = Take_Read_Ahead_Pack(path);
  if (!read) {
    read = std::make_unique<Pack_Models>();
    Read_Pack_Entries(path, *read);
    // The models are read from text on all cores, the slow part of a start.
    if (read->status == PACK_READ_OK) Read_Models(read->entries, read->present);
  }
  Pack_File &pack = read->pack;
  std::vector<Model_Entry> &entries = read->entries;
  const int present = read->present;
  const std::uint64_t needed = read->needed;
  switch (read->status) {
  case PACK_OPEN_FAILED: D3DError_Log.Error_Printf("Mesh::Load() CreateFile OPEN READ FAILED"); return 0;
  case PACK_SIZE_FAILED: D3DError_Log.Error_Printf("Mesh::Load() GetFileSize FAILED"); return 0;
  case PACK_MALLOC_FAILED:
    D3DError_Log.Error_Printf("Mesh::Load - R3AVuzi.Malloc(%ld) FAILED", static_cast<long>(Os_File_Size(path.c_str())));
    return 0;
  case PACK_READ_SHORT:
    D3DError_Log.Error_Printf("mesh::Load(): Invalid file read of %ld bytes EXPECTED: %ld bytes",
                              static_cast<long>(pack.Bytes_Read()), static_cast<long>(pack.Size()));
    return 0;
  case PACK_READ_OK: break;
  }
  // In number order, each model is handed to the device, where the first failure ends the load.
  bool ok = true;
  for (int n = 0; n < MESH_COUNT && ok; ++n) {
    if (n >= present) {
      D3DError_Log.Error_Printf("Mesh::Load byte_counter > file_size %ld > %ld", static_cast<long>(needed),
                                static_cast<long>(pack.Size()));
      ok = false;
      break;
    }
    Model_Entry &e = entries[n];
    if (!models[n]) models[n] = new CD3DFile_Mesh("CD3DFile_Mesh");
    if (!e.read) D3DError_Log.Log_Printf("%s - %s", Here().text, e.error.c_str());
    if (!e.read || Gpu_Failed(models[n]->Create_From_Data(device, std::move(e.mesh)))) {
      D3DError_Log.Error_Printf("Mesh::Load Could not load xfile_id %d xmesh size %ld", n, static_cast<long>(e.length));
      ok = false;
    } else if (models[n]->Vertex_Count() >= MESH_MAX_VERTICES) {
      D3DError_Log.Error_Printf("Mesh::Load - Num Vertices %ld on mesh %s exceeds maximum of %d",
                                static_cast<long>(models[n]->Vertex_Count()), MESH_FILE_NAMES[n],
                                static_cast<int>(MESH_MAX_VERTICES));
      ok = false;
    } else if (!Compute_Bounding_Box(n)) {
      D3DError_Log.Error_Printf("Mesh::Load - Compute_Bounding_Box FAILED");
      ok = false;
    }
  }
  if (ok) {
    // The readers' working memory, spread over their threads' heaps, is not kept for the rest of the run.
    pack.Free();
    Os_Return_Free_Memory();
    return 1;
  }
  pack.Free();
  if (!Free_All_XMesh()) D3DError_Log.Error_Printf("Mesh::Load - Free_All_XMesh FAILED");
  return 0;
}

int Mesh::Save(bool in_game_folder) {
  std::string folder = in_game_folder ? Game_Folder() : std::string();
  // The pack is built in memory and replaces the old one only when whole.
  std::vector<std::uint8_t> pack;
  // Sized once: grown entry by entry, tens of megabytes are copied again at every doubling.
  std::size_t total = 0;
  for (int n = 0; n < MESH_COUNT; ++n) total += 4 + static_cast<std::size_t>(std::max(0LL, Os_File_Size((folder + MESH_FILE_NAMES[n]).c_str())));
  pack.reserve(total);
  for (int n = 0; n < MESH_COUNT; ++n) {
    std::string path = folder + MESH_FILE_NAMES[n];
    if (!R3AVuzi.File_Exists(path.c_str())) {
      D3DError_Log.Error_Printf("Mesh::Save R3AVuzi.File_Exists %s FAILED", path.c_str());
      return 0;
    }
    long long size = Os_File_Size(path.c_str());
    if (size <= 0) {
      D3DError_Log.Error_Printf("Mesh::Save() GetFileSize %d FAILED", n);
      return 0;
    }
    std::string bytes;
    if (!Os_Read_File(path.c_str(), bytes)) {
      D3DError_Log.Error_Printf("Mesh::Save() CreateFile xmesh file %d OPEN READ FAILED", n);
      return 0;
    }
    if (static_cast<long long>(bytes.size()) != size) {
      D3DError_Log.Error_Printf("Mesh::Save(): Invalid file read of %ld bytes EXPECTED: %ld bytes",
                                static_cast<long>(bytes.size()), static_cast<long>(size));
      return 0;
    }
    Pack_Append(pack, bytes);
  }
  std::string out = folder + kPack_Name;
  if (!Os_Write_File_Atomic(out.c_str(), pack.data(), pack.size())) {
    D3DError_Log.Error_Printf("Mesh::Save CreateFile FILE FAILED");
    return 0;
  }
  return 1;
}

int Mesh::Unpack() {
  std::string folder = Game_Folder(), path = folder + kPack_Name;
  if (!R3AVuzi.File_Exists(path.c_str())) {
    D3DError_Log.Error_Printf("Mesh::Unpack R3AVuzi.File_Exists %s FAILED", path.c_str());
    return 0;
  }
  Pack_File pack;
  switch (pack.Read(path.c_str())) {
  case PACK_OPEN_FAILED: D3DError_Log.Error_Printf("Mesh::Unpack() CreateFile OPEN READ FAILED"); return 0;
  case PACK_SIZE_FAILED: D3DError_Log.Error_Printf("Mesh::Unpack() GetFileSize FAILED"); return 0;
  case PACK_MALLOC_FAILED:
    D3DError_Log.Error_Printf("Mesh::Unpack - R3AVuzi.Malloc(%ld) FAILED",
                              static_cast<long>(Os_File_Size(path.c_str())));
    return 0;
  case PACK_READ_SHORT:
    D3DError_Log.Error_Printf("mesh::Unpack(): Invalid file read of %ld bytes EXPECTED: %ld bytes",
                              static_cast<long>(pack.Bytes_Read()), static_cast<long>(pack.Size()));
    return 0;
  case PACK_READ_OK: break;
  }
  std::size_t at = 0;
  for (int n = 0; n < MESH_COUNT; ++n) {
    const std::uint8_t *entry = nullptr;
    std::uint32_t length = 0;
    std::uint64_t needed = 0;
    if (!pack.Next(at, entry, length, needed)) {
      D3DError_Log.Error_Printf("Mesh::Unpack byte_counter > file_size %ld > %ld", static_cast<long>(needed),
                                static_cast<long>(pack.Size()));
      return 0;
    }
    if (!Save_Mesh((folder + MESH_FILE_NAMES[n]).c_str(), entry, length)) {
      D3DError_Log.Error_Printf("Mesh::Unpack - Save Mesh FAILED");
      return 0;
    }
  }
  return 1;
}

int Mesh::Save_Mesh(const char *file_name, const void *buffer, std::size_t size) {
  if (!buffer) {
    D3DError_Log.Error_Printf("Mesh::Save_Mesh - NULL buffer");
    return 0;
  }
  if (size == 0) {
    D3DError_Log.Error_Printf("Mesh::Save_Mesh - 0 mesh size");
    return 0;
  }
  if (!Os_Write_File_Atomic(file_name, buffer, size)) {
    D3DError_Log.Error_Printf("Mesh::Save_Mesh CreateFile FILE FAILED");
    return 0;
  }
  return 1;
}

int Mesh::Reset(Gpu_Device *device) {
  InvalidateDeviceObjects();
  Cleanup();
  if (!One_Time_Init()) {
    D3DError_Log.Error_Printf("Mesh::Reset - D3DMesh.One_Time_Init FAILED");
    return 0;
  }
  if (!InitDeviceObjects(device)) {
    D3DError_Log.Error_Printf("Mesh::Reset - D3DMesh.InitDeviceObjects FAILED");
    return 0;
  }
  if (!RestoreDeviceObjects(device)) {
    D3DError_Log.Error_Printf("Mesh::Reset - D3DMesh.RestoreDeviceObjects FAILED");
    return 0;
  }
  return 1;
}
