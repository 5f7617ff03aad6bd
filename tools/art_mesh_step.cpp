// The "art_meshes" step: one X file per distinct name of the model table, and a preview sheet of them.
#include "graphics/asset_names.h"
#include "tools/art_common.h"
#include "tools/art_model_sheet.h"
#include "tools/art_models.h"
#include "tools/art_textures.h"
#include "tools/datagen.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace {

bool Make_Meshes(const Datagen_Context &context) {
  std::map<std::string, int> written; // the table repeats a name where numbers share a file
  std::vector<Art_Mesh> previews(MESH_COUNT);
  for (int n = 0; n < MESH_COUNT; ++n) {
    const std::string name = MESH_NAMES[n];
    if (auto it = written.find(name); it != written.end()) {
      previews[n] = previews[it->second];
      continue;
    }
    Art_Mesh mesh;
    std::string error;
    if (!Art_Build_Model(name, mesh, error)) {
      std::fprintf(stderr, "zorun_datagen: model %d (%s): %s\n", n, name.c_str(), error.c_str());
      return false;
    }
    // Stencil shadows pair the faces at each edge: every model must be a closed solid facing out.
    const std::size_t open = Art_Open_Edges(mesh), shared = Art_Shared_Edges(mesh), inward = Art_Inward_Shells(mesh);
    if (open || shared || inward) {
      std::fprintf(stderr,
                   "zorun_datagen: model %d (%s) is not a closed solid: %zu edges open or wound against their "
                   "neighbours, %zu edges with four faces, %zu parts inside out\n",
                   n, name.c_str(), open, shared, inward);
      return false;
    }
    std::string text = Art_Write_X(mesh, name, error);
    if (text.empty()) {
      std::fprintf(stderr, "zorun_datagen: model %d: %s\n", n, error.c_str());
      return false;
    }
    if (!Art_Write_File(context.output_dir, "Meshes\\" + name + ".X", text)) return false;
    written[name] = n;
    previews[n] = std::move(mesh);
  }
  for (int n = 0; n < MESH_COUNT; ++n) {
    const std::string file = Art_Host_Path(context.output_dir, std::string("Meshes\\") + MESH_NAMES[n] + ".X");
    if (!std::filesystem::is_regular_file(file)) {
      std::fprintf(stderr, "zorun_datagen: model %d is missing: %s\n", n, file.c_str());
      return false;
    }
  }
  // The images of the textures the models name, for the preview.
  std::map<std::string, Art_Image> textures;
  for (const Art_Mesh &mesh : previews)
    for (const Art_Material &material : mesh.materials)
      for (int t = 0; !material.texture.empty() && t < TEXTURE_COUNT && !textures.count(material.texture); ++t)
        if (material.texture == TEXTURE_FILE_NAMES[t]) {
          std::string error;
          Art_Image image;
          if (Art_Paint_Texture(t, image, error)) textures[material.texture] = std::move(image);
        }
  const std::filesystem::path sheet =
      std::filesystem::path(context.output_dir).lexically_normal().parent_path() / "contact_sheet_models.png";
  return Art_Write_Model_Sheet(sheet.string(), previews, textures);
}

Datagen_Register register_meshes("art_meshes", Make_Meshes);

} // namespace
