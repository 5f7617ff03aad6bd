// The "art_textures" step: every file of the texture table, and a contact sheet of them for review.
#include "graphics/asset_names.h"
#include "tools/art_common.h"
#include "tools/art_contact_sheet.h"
#include "tools/art_textures.h"
#include "tools/datagen.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Paints each texture in the numbered table, writes it in the format its name calls for, then does
// the same for the model textures and lays all the images out on one sheet. The images stay in
// memory until the end because the sheet needs them together. Any failure stops the step, leaving
// earlier files in place.
bool Power_Of_Two(int v) { return v > 0 && (v & (v - 1)) == 0; }

bool Make_Textures(const Datagen_Context &context) {
  // Full size from the start, so `images[n]` matches the texture number and the reference taken
  // below stays valid; the list grows only after this loop.
  std::vector<Art_Image> images(TEXTURE_COUNT);
  std::map<std::string, int> painted; // a name the table repeats is painted once
  for (int n = 0; n < TEXTURE_COUNT; ++n) {
    const std::string name = TEXTURE_FILE_NAMES[n];
    auto it = painted.find(name);
    if (it != painted.end()) {
      // The first number to use a name decides the picture; later ones just copy it for the sheet.
      images[n] = images[it->second];
      continue;
    }
    std::string error;
    if (!Art_Paint_Texture(n, images[n], error)) {
      std::fprintf(stderr, "zorun_datagen: texture %d (%s): %s\n", n, name.c_str(), error.c_str());
      return false;
    }
    const Art_Image &image = images[n];
    // Each side is tested separately, so 128x32 passes. A side of 96 fails, since 96 & 95 is 64
    // and not 0.
    if (!Power_Of_Two(image.width) || !Power_Of_Two(image.height) || image.width > 512 || image.height > 512) {
      std::fprintf(stderr, "zorun_datagen: texture %d (%s) is %dx%d: sides must be powers of two up to 512\n", n,
                   name.c_str(), image.width, image.height);
      return false;
    }
    // The 24-bit bitmap has no alpha channel, so textures shaped by alpha depend on the DDS
    // branch.
    const bool ok = Art_Texture_Is_DDS(n) ? Art_Write_File(context.output_dir, name, Art_Encode_DDS(image))
                                          : Art_Write_File(context.output_dir, name, Art_Encode_BMP24(image));
    if (!ok) return false;
    painted[name] = n;
  }
  // Looks for the files themselves, repeated names included, instead of relying on the write
  // results alone.
  for (int n = 0; n < TEXTURE_COUNT; ++n) {
    const std::string file = Art_Host_Path(context.output_dir, TEXTURE_FILE_NAMES[n]);
    if (!std::filesystem::is_regular_file(file)) {
      std::fprintf(stderr, "zorun_datagen: texture %d is missing: %s\n", n, file.c_str());
      return false;
    }
  }
  // These have no texture number, so they follow the numbered images on the sheet.
  for (const std::string &name : Art_Model_Texture_Names()) {
    Art_Image image;
    std::string error;
    if (!Art_Paint_Model_Texture(name, image, error)) {
      std::fprintf(stderr, "zorun_datagen: model texture %s: %s\n", name.c_str(), error.c_str());
      return false;
    }
    if (!Art_Write_File(context.output_dir, name, Art_Encode_BMP24(image))) return false;
    images.push_back(image);
  }
  // The sheet goes beside the program folder: it is for people, not for the game.
  const std::filesystem::path sheet =
      std::filesystem::path(context.output_dir).lexically_normal().parent_path() / "contact_sheet_textures.png";
  return Art_Write_Contact_Sheet(sheet.string(), images);
}

Datagen_Register register_textures("art_textures", Make_Textures);

} // namespace
