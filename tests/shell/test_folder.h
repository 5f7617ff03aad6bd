// Each test works in a folder of its own, so tests running side by side never share a log file.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// Moves the process into a folder named after the running test and back again. The working folder
// belongs to the whole process, so two of these must not overlap within one program.
class Test_Folder {
public:
  // Needs a test in progress, since gtest has no current test info outside one.
  Test_Folder() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    previous_ = std::filesystem::current_path();
    path_ = previous_ / "work" / (std::string(info->test_suite_name()) + "." + info->name());
    // Clears what an earlier run left, so a log that is appended to starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  // The folder itself stays on disk, where its files can be looked at after a failure.
  ~Test_Folder() { std::filesystem::current_path(previous_); }
  const std::filesystem::path &Path() const { return path_; }

  static void Write(const std::string &name, const std::string &bytes) {
    std::filesystem::path p(name);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The log's lines without their time prefix ("h:m:s:ms "), indentation kept.
  static std::vector<std::string> Log_Lines(const std::string &name = "error_log.txt") {
    std::vector<std::string> out;
    std::istringstream in(Read(name));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t indent = line.find_first_not_of(' ');
      if (indent == std::string::npos) continue;
      std::size_t space = line.find(' ', indent);
      // "  1:2:3:4 Loaded map" becomes "  Loaded map". A line with no space after its first word
      // leaves just the indentation.
      out.push_back(line.substr(0, indent) + (space == std::string::npos ? "" : line.substr(space + 1)));
    }
    return out;
  }

private:
  std::filesystem::path previous_, path_;
};
