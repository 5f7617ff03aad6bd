// The data generator's steps. Each generator file registers its own steps with a static
// Datagen_Register, so the parts of the data set are made by independent files.
#pragma once
#include <string>
#include <vector>

struct Datagen_Context {
  std::string source_dir; // the human-written sources: the repository's data/ folder
  std::string output_dir; // the program folder the build lays out
};

struct Datagen_Step {
  const char *name;
  // Writes its part of the program folder; false (after printing why) fails the build.
  bool (*run)(const Datagen_Context &context);
};

std::vector<Datagen_Step> &Datagen_Steps();

struct Datagen_Register {
  Datagen_Register(const char *name, bool (*run)(const Datagen_Context &)) { Datagen_Steps().push_back({name, run}); }
};
