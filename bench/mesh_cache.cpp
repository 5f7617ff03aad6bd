// How well the game's 202 models use the post-transform vertex cache, in the file's face order and in the
// order the mesh library hands to the device: the average cache miss ratio (vertices transformed per
// triangle) of a simulated 16-entry FIFO and 32-entry LRU cache, plus the time the reordering takes.
// ZORUN_GAME_DIR names the program folder (default: the release build's).
#include "graphics/asset_names.h"
#include "platform/mesh_draw_order.h"
#include "platform/mesh_loader.h"
#include "platform/os.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<Mesh_Data> &Models() {
  static const std::vector<Mesh_Data> models = [] {
    const char *dir = std::getenv("ZORUN_GAME_DIR");
    const std::string folder = std::string(dir ? dir : "build/release/game") + "/";
    std::vector<Mesh_Data> out;
    for (const char *name : MESH_FILE_NAMES) {
      std::string bytes, error;
      Mesh_Data mesh;
      if (!Os_Read_File((folder + Os_Path(name)).c_str(), bytes) ||
          !Mesh_Load_X(bytes.data(), bytes.size(), mesh, error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.empty() ? "not read" : error.c_str());
        return std::vector<Mesh_Data>{};
      }
      out.push_back(std::move(mesh));
    }
    return out;
  }();
  return models;
}

struct Ratios {
  double mean = 0, overall = 0; // the mean over models, and all models' misses over all their triangles
};

Ratios Measure(const std::vector<Mesh_Data> &models, bool reordered, std::uint32_t size, Vertex_Cache_Kind kind) {
  Ratios r;
  double misses = 0, faces = 0;
  for (const Mesh_Data &m : models) {
    // The draws the cache order serves: the first half of the device's indices.
    const std::size_t count = m.indices.size();
    const double acmr = Mesh_Cache_Miss_Ratio(reordered ? m.draw_indices.data() : m.indices.data(), count, size, kind);
    r.mean += acmr;
    misses += acmr * static_cast<double>(m.Face_Count());
    faces += m.Face_Count();
  }
  r.mean /= static_cast<double>(models.size());
  r.overall = misses / faces;
  return r;
}

void BM_Order_All_Models(benchmark::State &state) {
  const std::vector<Mesh_Data> &source = Models();
  if (source.size() != MESH_COUNT) {
    state.SkipWithError("models not found: set ZORUN_GAME_DIR");
    return;
  }
  std::vector<Mesh_Data> ordered;
  std::uint32_t pinned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ordered = source;
    pinned = 0;
    state.ResumeTiming();
    for (Mesh_Data &m : ordered) pinned += Mesh_Order_For_Vertex_Cache(m).pinned_faces;
  }
  double faces = 0, vertices = 0;
  for (const Mesh_Data &m : source) {
    faces += m.Face_Count();
    vertices += m.vertex_count;
  }
  state.counters["models"] = static_cast<double>(source.size());
  state.counters["faces"] = faces;
  // No order does better than every vertex transformed once.
  state.counters["acmr_floor_all"] = vertices / faces;
  state.counters["pinned_faces"] = pinned;
  const struct {
    const char *name;
    std::uint32_t size;
    Vertex_Cache_Kind kind;
  } caches[] = {{"fifo16", 16, VERTEX_CACHE_FIFO}, {"lru32", 32, VERTEX_CACHE_LRU}};
  for (const auto &c : caches) {
    const Ratios before = Measure(source, false, c.size, c.kind), after = Measure(ordered, true, c.size, c.kind);
    state.counters[std::string("acmr_") + c.name + "_file_mean"] = before.mean;
    state.counters[std::string("acmr_") + c.name + "_ordered_mean"] = after.mean;
    state.counters[std::string("acmr_") + c.name + "_file_all"] = before.overall;
    state.counters[std::string("acmr_") + c.name + "_ordered_all"] = after.overall;
  }
}
BENCHMARK(BM_Order_All_Models)->Unit(benchmark::kMillisecond);

} // namespace
