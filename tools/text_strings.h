// The language files "String\<LANGUAGE>.txt" from the one readable source data/strings/strings.txt
// (its header describes the format).
#pragma once
#include <array>
#include <string>

constexpr int TEXT_LANGUAGE_COUNT = 5;
constexpr int TEXT_STRING_COUNT = 340; // ids 0..339: the highest id any screen fetches is 339
extern const char *const kText_Language_Names[TEXT_LANGUAGE_COUNT]; // "ENGLISH" .. "ITALIAN", settings order

// Builds the bytes of the five language files from the source text: CR LF lines, line k = id k, then
// a line holding the end mark '*'. False with "strings.txt:LINE: reason" on a wrong source.
bool Text_Build_Language_Files(const std::string &source, std::array<std::string, TEXT_LANGUAGE_COUNT> &files,
                               std::string &error);
