/*
 * Rasterises each model in software from two angles and lays the pictures out in a labelled grid,
 * written as one PNG. For each view Art_Write_Model_Sheet makes a fresh colour and depth target at
 * twice the final resolution, has Draw_View fill it, and averages it down into the model's cell.
 * Draw_View projects the vertices first, then goes over the faces twice, opaque before
 * translucent, so blended faces meet finished colour and depth.
 */
#include "tools/art_model_sheet.h"

#include "tools/art_contact_sheet.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace {

// A view is drawn at 128 * 2 = 256 pixels square and shrunk to 128. A cell is 2 * 128 + 6 = 262
// wide and 128 + 16 + 6 = 150 high.
constexpr int kView = 128, kModel_Label = 16, kModel_Gap = 6, kModel_Columns = 8, kSamples = 2;

// Depth holds one value per colour pixel, at y * width + x, so both must have the same size.
struct Target {
  Art_Image colour;
  std::vector<float> depth;
};

// Draws one view into a square target, fitted to the model's bounding sphere.
void Draw_View(Target &t, const Art_Mesh &mesh, const glm::mat3 &rotation,
               const std::map<std::string, Art_Image> &textures) {
  const int size = t.colour.width;
  glm::vec3 lo, hi;
  mesh.Bounds(lo, hi);
  const glm::vec3 centre = (lo + hi) * 0.5f;
  // Half the box's diagonal, so no vertex lies outside this radius at any rotation. The floor
  // keeps a model of one point from dividing by zero.
  const float radius = std::max(glm::length(hi - lo) * 0.5f, 1e-6f);
  const glm::vec3 light = glm::normalize(glm::vec3(-0.45f, 0.55f, -0.7f));
  std::vector<glm::vec3> screen(mesh.vertices.size()), normal(mesh.vertices.size());
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    glm::vec3 p = rotation * (mesh.vertices[i].position - centre) / radius;
    // Orthographic, with a margin: x of -1 and 1 land at 10.24 and 245.76 in 256 pixels. Rows
    // count downwards, so y is flipped; z stays as it is, smaller being nearer.
    screen[i] = {(p.x * 0.92f + 1) * 0.5f * size, (1 - p.y * 0.92f) * 0.5f * size, p.z};
    normal[i] = rotation * mesh.vertices[i].normal;
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t f = 0; f < mesh.face_material.size(); ++f) {
      const Art_Material &mat = mesh.materials[static_cast<std::size_t>(mesh.face_material[f])];
      const bool translucent = mat.diffuse.a < 1.0f;
      const auto found = mat.texture.empty() ? textures.end() : textures.find(mat.texture);
      const Art_Image *texture = found == textures.end() ? nullptr : &found->second;
      if (translucent != (pass == 1)) continue;
      const std::uint32_t ia = mesh.indices[3 * f], ib = mesh.indices[3 * f + 1], ic = mesh.indices[3 * f + 2];
      const glm::vec3 a = screen[ia], b = screen[ib], c = screen[ic];
      // Twice the signed area. Dividing the weights by it cancels the sign, so faces wound either
      // way are drawn; edge-on ones are skipped before the division.
      const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (std::fabs(area) < 1e-9f) continue;
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
      const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
      const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
      const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const float px = x + 0.5f, py = y + 0.5f;
          float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
          float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
          float w2 = 1 - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          const float z = w0 * a.z + w1 * b.z + w2 * c.z;
          float &depth = t.depth[static_cast<std::size_t>(y) * size + x];
          if (z >= depth) continue;
          glm::vec3 n = glm::normalize(w0 * normal[ia] + w1 * normal[ib] + w2 * normal[ic]);
          if (n.z > 0) n = -n; // the side we see faces us
          const float diffuse = std::max(0.0f, glm::dot(n, light));
          const glm::vec3 half = glm::normalize(light + glm::vec3(0, 0, -1));
          const float spec = std::pow(std::max(0.0f, glm::dot(n, half)), std::max(mat.power, 1.0f));
          // As the fixed-function stage does it: the lit colour, emissive included, times the texel.
          glm::vec3 texel(1.0f);
          if (texture) {
            const glm::vec2 uv = w0 * mesh.vertices[ia].uv + w1 * mesh.vertices[ib].uv + w2 * mesh.vertices[ic].uv;
            // The remainder of a negative number is negative in C++, hence the second step: -0.25
            // over 64 texels gives -16, then 48.
            auto wrap = [](float coordinate, int extent) {
              return ((static_cast<int>(std::floor(coordinate * extent)) % extent) + extent) % extent;
            };
            const Art_Colour &sample = texture->At(wrap(uv.x, texture->width), wrap(uv.y, texture->height));
            texel = {sample.r, sample.g, sample.b};
          }
          glm::vec3 colour =
              (glm::vec3(mat.diffuse) * (0.3f + 0.8f * diffuse) + mat.emissive) * texel + mat.specular * spec * 0.6f;
          Art_Colour &out = t.colour.At(x, y);
          // Translucent faces test depth but don't write it, so one behind another still blends,
          // in face order rather than by distance.
          if (translucent) {
            const float k = mat.diffuse.a;
            out = {out.r + (colour.r - out.r) * k, out.g + (colour.g - out.g) * k, out.b + (colour.b - out.b) * k, 1};
          } else {
            out = {colour.r, colour.g, colour.b, 1};
            depth = z;
          }
        }
    }
  }
}

} // namespace

bool Art_Write_Model_Sheet(const std::string &path, const std::vector<Art_Mesh> &models,
                           const std::map<std::string, Art_Image> &textures) {
  const int count = static_cast<int>(models.size());
  const int cell_w = 2 * kView + kModel_Gap, cell_h = kView + kModel_Label + kModel_Gap;
  // Rounds up: 9 models need (9 + 7) / 8 = 2 rows.
  const int rows = (count + kModel_Columns - 1) / kModel_Columns;
  Art_Image sheet(kModel_Columns * cell_w + kModel_Gap, rows * cell_h + kModel_Gap);
  for (Art_Colour &c : sheet.pixels) c = {0.1f, 0.11f, 0.13f, 1};
  // The right-hand matrix acts first: the model turns 35 degrees about z, then tips 50 about x.
  const glm::mat3 views[2] = {glm::mat3(1.0f), glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(-50.0f), {1, 0, 0}) *
                                                         glm::rotate(glm::mat4(1.0f), glm::radians(35.0f), {0, 0, 1}))};
  for (int n = 0; n < count; ++n) {
    const int x0 = kModel_Gap + (n % kModel_Columns) * cell_w, y0 = kModel_Gap + (n / kModel_Columns) * cell_h;
    const Art_Mesh &mesh = models[static_cast<std::size_t>(n)];
    Art_Draw_Label(sheet, x0, y0, std::to_string(n) + "  " + std::to_string(mesh.vertices.size()) + " v");
    if (mesh.vertices.empty()) continue;
    for (int v = 0; v < 2; ++v) {
      const int size = kView * kSamples;
      Target t{Art_Image(size, size), std::vector<float>(static_cast<std::size_t>(size) * size, 1e30f)};
      for (Art_Colour &c : t.colour.pixels) c = {0.2f, 0.22f, 0.26f, 1};
      Draw_View(t, mesh, views[v], textures);
      for (int y = 0; y < kView; ++y)
        for (int x = 0; x < kView; ++x) {
          Art_Colour sum{};
          for (int sy = 0; sy < kSamples; ++sy)
            for (int sx = 0; sx < kSamples; ++sx) {
              const Art_Colour &c = t.colour.At(x * kSamples + sx, y * kSamples + sy);
              sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, 1};
            }
          const float k = 1.0f / (kSamples * kSamples);
          // The second view starts 128 + 3 pixels after the first.
          sheet.At(x0 + v * (kView + kModel_Gap / 2) + x, y0 + kModel_Label + y) = {sum.r * k, sum.g * k, sum.b * k, 1};
        }
    }
  }
  return Art_Write_PNG(path, sheet);
}
