// Data generator step "levels": the game folder "Classic\" with its levels and marker file.
#include "tools/datagen.h"
#include "tools/level_compiler.h"
#include "tools/text_output.h"

#include <cstdio>
#include <filesystem>

namespace {

// The finale runs on level 50, so the campaign is levels 0..50 without a gap.
constexpr int kLevel_Count = 51;

bool Make_Levels(const Datagen_Context &context) {
  const std::string levels_dir = context.source_dir + "/levels";
  for (const auto &entry : std::filesystem::directory_iterator(levels_dir)) {
    // A stray numbered description beyond the campaign would silently never be built.
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() == ".lvl" && !stem.empty() &&
        stem.find_first_not_of("0123456789") == std::string::npos && std::stoi(stem) >= kLevel_Count) {
      std::fprintf(stderr, "zorun_datagen: %s lies beyond the last level %d\n", entry.path().c_str(), kLevel_Count - 1);
      return false;
    }
  }
  for (int level = 0; level < kLevel_Count; ++level) {
    Level_Contents contents;
    std::string error;
    if (!Level_Compile_File(levels_dir, level, contents, error)) {
      std::fprintf(stderr, "zorun_datagen: %s\n", error.c_str());
      return false;
    }
    const std::vector<unsigned char> bytes = Level_Build_File(contents);
    if (!Data_Out_Write(context.output_dir, "Classic\\Levels\\" + std::to_string(level) + ".dat", bytes)) return false;
  }
  // The game accepts a game folder only when it holds this file.
  const std::string marker = "This folder holds a Zorun game: its levels, hiscores and meshes.\r\n"
                             "Choose this file to make the folder the current game.\r\n";
  return Data_Out_Write(context.output_dir, "Classic\\Select Me To Change Game Folder.txt", marker);
}

Datagen_Register register_levels("levels", Make_Levels);

} // namespace
