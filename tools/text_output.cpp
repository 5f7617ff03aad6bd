/*
 * Moves whole files between memory and disk in binary mode, so line endings pass through
 * unchanged. Failures are printed here, and callers need only pass on the false.
 */
#include "tools/text_output.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

bool Data_Out_Write(const std::string &output_dir, const std::string &relative, const void *data, std::size_t size) {
  std::string path = relative;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::filesystem::path full = std::filesystem::path(output_dir) / path;
  // Taking an error code keeps the filesystem calls from throwing. A folder that could not be
  // created shows up when the write fails.
  std::error_code error;
  std::filesystem::create_directories(full.parent_path(), error);
  // Written beside and renamed, so an interrupted build never leaves a half file that looks current.
  const std::filesystem::path temporary = full.string() + ".part";
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    if (!out) {
      std::fprintf(stderr, "zorun_datagen: cannot write %s\n", temporary.c_str());
      return false;
    }
  }
  // Replaces an existing target.
  std::filesystem::rename(temporary, full, error);
  if (error) {
    std::fprintf(stderr, "zorun_datagen: cannot rename %s: %s\n", temporary.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

bool Data_Out_Read(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zorun_datagen: cannot read %s\n", path.c_str());
    return false;
  }
  std::stringstream content;
  // An empty file yields an empty string and still succeeds.
  content << in.rdbuf();
  out = content.str();
  return true;
}
