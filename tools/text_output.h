// File output shared by the sound, music, text and level steps of the data generator.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Writes bytes to output_dir/relative ('\' in relative becomes '/'), creating folders; false after
// printing why.
bool Data_Out_Write(const std::string &output_dir, const std::string &relative, const void *data, std::size_t size);
inline bool Data_Out_Write(const std::string &output_dir, const std::string &relative, const std::string &bytes) {
  return Data_Out_Write(output_dir, relative, bytes.data(), bytes.size());
}
inline bool Data_Out_Write(const std::string &output_dir, const std::string &relative,
                           const std::vector<unsigned char> &bytes) {
  return Data_Out_Write(output_dir, relative, bytes.data(), bytes.size());
}
// Reads a whole source file; false after printing why.
bool Data_Out_Read(const std::string &path, std::string &out);
