// Runs the art steps of the data generator once per test program into a scratch folder.
#pragma once
#include "tools/datagen.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

inline bool Art_Run_Step(const char *step, const std::string &output_dir) {
  for (const Datagen_Step &s : Datagen_Steps())
    if (std::strcmp(s.name, step) == 0) return s.run({"", output_dir});
  return false;
}

// A scratch folder of this process (ctest runs test cases as parallel processes), removed at exit.
inline std::string Art_Scratch(const std::string &what) {
  struct Cleanup {
    std::vector<std::string> folders;
    ~Cleanup() {
      std::error_code error;
      for (const std::string &f : folders) std::filesystem::remove_all(f, error);
    }
  };
  static Cleanup cleanup;
  const std::string folder = "art_scratch_" + std::to_string(::getpid()) + "_" + what;
  cleanup.folders.push_back(folder);
  return folder + "/game";
}

// The program folder a step wrote, made on first use; empty when the step failed.
inline const std::string &Art_Output(const char *step) {
  static std::map<std::string, std::string> done;
  auto it = done.find(step);
  if (it != done.end()) return it->second;
  std::string dir = Art_Scratch(step);
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  std::filesystem::create_directories(dir, error);
  return done[step] = Art_Run_Step(step, dir) ? dir : std::string();
}

inline std::string Art_Read(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every file under a folder, by path relative to it, with its bytes.
inline std::map<std::string, std::string> Art_Read_Tree(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), dir).string()] = Art_Read(entry.path().string());
  return files;
}
