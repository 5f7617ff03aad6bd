// A fresh working folder for tests that read and write the game's files, with the error log
// captured in it. The previous working folder and log state come back when it goes.
#pragma once
#include "shell/error_log.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

class Scratch_Folder {
public:
  Scratch_Folder() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "zorun_test_XXXXXX").string();
    char *made = ::mkdtemp(pattern.data());
    path_ = made ? made : ".";
    std::filesystem::current_path(path_);
    D3DError_Log.Reset_State();
    std::snprintf(D3DError_Log.file_name, sizeof D3DError_Log.file_name, "test_log.txt");
    D3DError_Log.logging_on = 1;
  }
  ~Scratch_Folder() {
    D3DError_Log.Reset_State();
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch_Folder(const Scratch_Folder &) = delete;
  Scratch_Folder &operator=(const Scratch_Folder &) = delete;

  static void Write(const std::string &name, const std::string &bytes) {
    std::filesystem::path p(name);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string &name) { return std::filesystem::exists(name); }
  // Everything logged since the folder was made.
  static std::string Log() {
    if (D3DError_Log.file) std::fflush(D3DError_Log.file);
    return Read("test_log.txt");
  }
  static bool Error_Seen() { return D3DError_Log.first_error_seen != 0; }
  // A log file's lines without their time prefix ("h:m:s:ms "), indentation kept.
  static std::vector<std::string> Log_Lines(const std::string &name = "error_log.txt") {
    if (D3DError_Log.file) std::fflush(D3DError_Log.file);
    std::vector<std::string> out;
    std::istringstream in(Read(name));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t indent = line.find_first_not_of(' ');
      if (indent == std::string::npos) continue;
      std::size_t space = line.find(' ', indent);
      out.push_back(line.substr(0, indent) + (space == std::string::npos ? "" : line.substr(space + 1)));
    }
    return out;
  }

private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};
