// The program folder's generated data (models, textures, ramps, texts, sounds, levels), linked
// into a test's scratch folder so the real modules start on the real files. Hard links keep it
// cheap, and the game's own saves (temporary file, then rename) replace a link instead of
// writing through it into the build's copy.
#pragma once
#include <filesystem>
#include <string>

#ifndef ZORUN_GAME_DIR
#error "tests need ZORUN_GAME_DIR, the program folder the build lays out"
#endif

inline bool Link_Game_Data(const std::filesystem::path &to = std::filesystem::current_path()) {
  namespace fs = std::filesystem;
  const fs::path from = ZORUN_GAME_DIR;
  std::error_code error;
  if (!fs::is_directory(from, error)) return false;
  for (auto it = fs::recursive_directory_iterator(from, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (error) return false;
    const fs::path relative = fs::relative(it->path(), from, error);
    const std::string name = relative.string();
    // What a run of the game writes there (its log, settings, hiscores and the packs and cache it
    // builds on a first start) is the test's own business: a played program folder must not
    // change what the tests see.
    static const char *const kRun_Files[] = {"error_log.txt", "Settings.DAT", "Settings.DAT.bad", "zorun",
                                             "screenshot.bmp", "Meshes/Mesh.dat", "Textures/Texture.dat",
                                             "Colour Maps/Colour_Maps.dat", "Classic/highscore.dat",
                                             "Classic/Meshes/Mesh.dat"};
    bool run_file = false;
    for (const char *f : kRun_Files) run_file = run_file || name == f;
    if (run_file) continue;
    const fs::path target = to / relative;
    if (it->is_directory()) {
      fs::create_directories(target, error);
    } else if (!fs::exists(target)) {
      fs::create_hard_link(it->path(), target, error);
      if (error) fs::copy_file(it->path(), target, error);
    }
  }
  return !error;
}
