// zorun_datagen SOURCE_DIR OUTPUT_DIR [STEP...]: makes the game's data from its sources.
#include "tools/datagen.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zorun_datagen SOURCE_DIR OUTPUT_DIR [STEP...]\n");
    return 2;
  }
  Datagen_Context context{argv[1], argv[2]};
  std::error_code error;
  std::filesystem::create_directories(context.output_dir, error);
  int failures = 0;
  for (const Datagen_Step &step : Datagen_Steps()) {
    // With no STEP arguments argc is 3 and each registered step runs; otherwise a step runs only
    // when its name matches one of them.
    bool wanted = argc == 3;
    for (int i = 3; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], step.name) == 0;
    if (!wanted) continue;
    // A failed step does not stop the later ones; the count only turns the exit code to 1.
    if (!step.run(context)) {
      std::fprintf(stderr, "zorun_datagen: step %s FAILED\n", step.name);
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
