// The data sources of the tree, and a scratch folder of this process for what a test makes from them.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

// ctest runs several test processes at once: every process gets its own folder.
inline std::filesystem::path Scratch_Dir(const char *name) {
  return std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
}

inline const std::string kData_Dir = (std::filesystem::path(ZORUN_SOURCE_DIR) / "data").string();
