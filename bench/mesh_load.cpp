// Reading every generated model from memory, as the mesh library does at start-up: one pass over the
// folder's .X files per iteration. ZORUN_MESH_DIR names the folder (default: the release build's game data).
#include "platform/mesh_draw_order.h"
#include "platform/mesh_loader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Models() {
  const char *dir = std::getenv("ZORUN_MESH_DIR");
  std::filesystem::path folder = dir ? dir : "build/release/game/Meshes";
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".X" && ext != ".x") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out.push_back(bytes.str());
  }
  return out;
}

// With `ordered`, each model is also laid out for the vertex cache, as the mesh library does.
void Load_All_Models(benchmark::State &state, bool ordered) {
  static const std::vector<std::string> models = Models();
  if (models.empty()) {
    state.SkipWithError("no models found: set ZORUN_MESH_DIR");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string &m : models) {
      Mesh_Data mesh;
      std::string error;
      benchmark::DoNotOptimize(Mesh_Load_X(m.data(), m.size(), mesh, error));
      if (ordered) benchmark::DoNotOptimize(Mesh_Order_For_Vertex_Cache(mesh));
      bytes += m.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["models"] = static_cast<double>(models.size());
}
void BM_Load_All_Models(benchmark::State &state) { Load_All_Models(state, false); }
void BM_Load_And_Order_All_Models(benchmark::State &state) { Load_All_Models(state, true); }
BENCHMARK(BM_Load_All_Models)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_And_Order_All_Models)->Unit(benchmark::kMillisecond);

} // namespace
