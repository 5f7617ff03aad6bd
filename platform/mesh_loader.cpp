/*
 * Turns the bytes of a text X model into one merged Mesh_Data: a single vertex buffer, 16-bit
 * indices and one subset a material. X_Reader walks the text once, forward, and leaves raw meshes
 * and frames. Mesh_Load_X then composes the frame matrices, orders the meshes, expands their faces
 * into triangles of whole world-space vertices, sorts those by material, welds equal vertices and
 * builds the subsets. The order matters: composing needs parents stored before children, and the
 * subsets come from a binary search over sorted triangles. Mesh_Convert_FVF and
 * Mesh_Compute_Normals work on a finished mesh, the conversion first where it is to make room for
 * normals.
 */
#include "platform/mesh_loader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

// Our own reader of the X text format, the one the art tools write: a general model library behind the
// game's start-up let one crafted file crash it, abort it or ask for gigabytes. This one reads only what
// the models hold (frames and their matrices, meshes, normals, texture coordinates, vertex colours,
// material lists, materials and texture names), skips any other object whole, checks every count against
// fixed limits and the bytes left, and takes no number that is not finite and in range.
namespace {

// 16-bit indices: every distinct corner of the merged model must fit below this.
constexpr std::uint32_t kMax_Vertices = 65535;
// Far above any model of the game (the tools write fewer than 11000 faces), far below trouble.
constexpr std::uint32_t kMax_Triangles = 1u << 17;
constexpr std::uint32_t kMax_Polygon_Corners = 256;
// The material limit holds in three places: the list at the top of the file, each mesh's own list,
// and the merged model with its default grey.
constexpr std::uint32_t kMax_Meshes = 4096, kMax_Materials = 4096, kMax_Frames = 4096;
// Frame calls itself once a level, so this bounds the stack a file can use as well as the nesting
// it may have.
constexpr int kMax_Depth = 64;
constexpr std::size_t kMax_Name = 512, kMax_Texture_Name = 259;
constexpr float kMax_Coordinate = 1.0e6f, kMax_Texture_Coordinate = 1.0e4f, kMax_Power = 1.0e4f;

struct Material_In {
  std::string name;
  Gpu_Material material{};
  std::string texture_file;
};

// One mesh as the file gives it, before any matrix. Faces lie end to end in corners: with
// face_sizes {4, 3}, the second face begins at corner 4. normal_corners runs parallel to corners,
// so one position serves both.
struct Mesh_In {
  // Index into X_Reader::frames, or -1 for a mesh outside every frame, which is taken as already
  // in world space.
  int frame = -1;
  std::vector<float> positions;          // 3 per vertex
  std::vector<std::uint32_t> corners;    // the corners of every face, face after face
  std::vector<std::uint32_t> face_sizes; // corners per face
  std::vector<float> normals;            // 3 per normal
  std::vector<std::uint32_t> normal_corners; // one normal per face corner, when the mesh has normals
  std::vector<float> uvs;                // 2 per vertex, when it has them
  std::vector<std::uint32_t> colours;    // packed, one per vertex, when it has them
  // One per face once a material list is read, counted within this mesh's own materials;
  // Append_Triangles adds the mesh's offset into the merged list.
  std::vector<std::uint32_t> face_materials;
  std::vector<Material_In> materials;
};

struct Frame_In {
  // Index of the enclosing frame, smaller than this frame's own index because Frame stores itself
  // before it reads its children; -1 at the top.
  int parent = -1;
  float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Zeros until Compose_Frames fills it; nothing may be transformed by it earlier.
  float world[16] = {};
};

// Takes red, green, blue, alpha and packs them as alpha, red, green, blue from the high byte down.
// Channels outside 0..1 are clamped first, so none spills into its neighbour: {1, 0.5, 0, 1} gives
// 255, 128, 0 and 255, packed as 0xFFFF8000.
std::uint32_t Pack_Colour(const float c[4]) {
  auto byte = [](float v) {
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return static_cast<std::uint32_t>(std::lround(v * 255.0f));
  };
  return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// A recursive-descent reader over one cursor, p_, which only moves forward and never passes end_.
// Each reading method returns false after Fail, and its caller must return at once, since the
// cursor then stands wherever the trouble was. The methods for an object's body start just after
// its '{' and consume its '}'.
class X_Reader {
public:
  // Keeps pointers into the caller's bytes, which must stay alive until Read returns; the meshes
  // and frames it fills hold copies.
  X_Reader(const char *data, std::size_t size) : p_(data), end_(data + size) {}

  // Checks the 16-byte head (magic in bytes 0 to 3, format in 8 to 11; the rest is not looked at),
  // then reads top-level objects until the bytes run out. A file that holds no mesh still reads as
  // true; Mesh_Load_X turns it away.
  bool Read() {
    if (end_ - p_ < 16 || std::memcmp(p_, "xof ", 4) != 0) return Fail("not an X model file");
    if (std::memcmp(p_ + 8, "txt ", 4) != 0) return Fail("only text X models are read");
    p_ += 16;
    for (;;) {
      Skip_Space();
      if (p_ == end_) return true;
      std::string type, name;
      if (!Object_Head(type, name)) return false;
      if (type == "template" || type == "Header") {
        if (!Skip_Object(1)) return false;
      } else if (type == "Frame") {
        if (!Frame(-1, 1)) return false;
      } else if (type == "Mesh") {
        if (!Mesh(-1, 1)) return false;
      } else if (type == "Material") {
        Material_In m;
        m.name = name;
        if (!Material(m, 1)) return false;
        if (globals_.size() >= kMax_Materials) return Fail("too many materials");
        globals_.push_back(std::move(m));
      } else if (!Skip_Object(1)) {
        return false;
      }
    }
  }

  const std::string &Error() const { return error_; }
  std::vector<Mesh_In> meshes;
  std::vector<Frame_In> frames;

private:
  const char *p_, *end_;
  std::string error_;
  // Materials defined outside any mesh, in file order. A mesh can name only those that stand
  // before it, because the text is read once.
  std::vector<Material_In> globals_;
  // Triangles the faces of all meshes so far will make, so that many small meshes together stay
  // under kMax_Triangles too.
  std::uint64_t triangles_ = 0;

  // Keeps the first reason, the one nearest the cause, and returns false so that a caller can fail
  // and leave in one statement.
  bool Fail(const std::string &why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  std::string Where() const { return " (" + std::to_string(end_ - p_) + " bytes from the end)"; }

  void Skip_Space() {
    while (p_ < end_) {
      char c = *p_;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        ++p_;
      } else if (c == '#' || (c == '/' && end_ - p_ >= 2 && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else {
        break;
      }
    }
  }
  // Writers differ in the commas and semicolons between numbers; they carry nothing the counts do not.
  void Skip_Separators() {
    for (;;) {
      Skip_Space();
      if (p_ < end_ && (*p_ == ',' || *p_ == ';')) ++p_;
      else break;
    }
  }
  static bool Is_Name_Char(char c) {
    return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '{' || c == '}' ||
             c == ';' || c == ',' || c == '"' || c == '<' || c == '>' || c == '#');
  }
  // A '/' may be part of a name, but "//" ends it because a comment starts there. An empty name is
  // an error, so success always moves the cursor on.
  bool Name(std::string &out) {
    Skip_Space();
    const char *start = p_;
    while (p_ < end_ && Is_Name_Char(*p_) && !(*p_ == '/' && end_ - p_ >= 2 && p_[1] == '/')) ++p_;
    if (p_ == start) return Fail("a name was expected" + Where());
    if (static_cast<std::size_t>(p_ - start) > kMax_Name) return Fail("a name is too long" + Where());
    out.assign(start, p_);
    return true;
  }
  bool Peek(char c) {
    Skip_Space();
    return p_ < end_ && *p_ == c;
  }
  bool Expect(char c) {
    Skip_Space();
    if (p_ == end_ || *p_ != c) return Fail(std::string("'") + c + "' was expected" + Where());
    ++p_;
    return true;
  }
  // Type [name] [<guid>] {
  bool Object_Head(std::string &type, std::string &name) {
    // Cleared first because most objects have no name and the caller's string might hold an older
    // one.
    name.clear();
    if (!Name(type)) return false;
    if (type == "template") {
      if (!Name(name)) return false;
      return Expect('{');
    }
    // The name is read only if neither '{' nor '<' comes next: "Mesh {" leaves it empty, "Mesh
    // Body {" gives "Body".
    if (!Peek('{') && !Peek('<') && !Name(name)) return false;
    if (Peek('<')) {
      while (p_ < end_ && *p_ != '>') ++p_;
      if (!Expect('>')) return false;
    }
    return Expect('{');
  }
  // After an object's '{': to the end of its '}', nested objects and strings included.
  bool Skip_Object(int depth) {
    int open = 1;
    while (p_ < end_) {
      char c = *p_++;
      if (c == '"') {
        while (p_ < end_ && *p_ != '"') ++p_;
        if (p_ == end_) break;
        ++p_;
      } else if (c == '#' || (c == '/' && p_ < end_ && *p_ == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else if (c == '{') {
        if (depth + open > kMax_Depth) return Fail("objects are nested too deep");
        ++open;
      } else if (c == '}') {
        if (--open == 0) return true;
      }
    }
    return Fail("the file ends inside an object");
  }
  bool Unsigned(std::uint32_t &v) {
    Skip_Separators();
    const char *start = p_;
    std::uint64_t n = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9' && n <= 0xFFFFFFFFull) n = n * 10 + static_cast<unsigned>(*p_++ - '0');
    if (p_ == start) return Fail("a whole number was expected" + Where());
    if (n > 0xFFFFFFFFull) return Fail("a number is too large" + Where());
    v = static_cast<std::uint32_t>(n);
    return true;
  }
  bool Float(float &v, float limit) {
    Skip_Separators();
    const char *start = p_;
    // std::from_chars takes no leading plus, so it is stepped over here.
    if (p_ < end_ && *p_ == '+') ++start, ++p_;
    while (p_ < end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '.' || *p_ == '-' || *p_ == '+' || *p_ == 'e' ||
                         *p_ == 'E'))
      ++p_;
    if (p_ == start || p_ - start > 64) return Fail("a number was expected" + Where());
    // The scan above takes any run of number characters, so the parse must use up the whole run:
    // "1.5-2" stops at the second minus and is refused instead of being read as 1.5.
    auto [next, ec] = std::from_chars(start, p_, v);
    if (ec != std::errc() || next != p_) return Fail("a number was expected" + Where());
    if (!std::isfinite(v) || std::fabs(v) > limit) return Fail("a number is out of range" + Where());
    // The two zeros compare equal but differ in their sign bit, and welding compares bytes;
    // without this one corner could become two vertices.
    if (v == 0.0f) v = 0.0f; // "-0.000000" is the same corner as "0.000000"
    return true;
  }
  bool Floats(float *v, int n, float limit) {
    for (int i = 0; i < n; ++i)
      if (!Float(v[i], limit)) return false;
    return true;
  }
  // A count, and no more than the bytes left could hold at `bytes_each` bytes an item at the least.
  bool Count(std::uint32_t &n, std::uint32_t limit, std::size_t bytes_each, const char *what) {
    // The count is checked before the caller sizes anything by it. At 6 bytes a vertex ("0;0;0;"),
    // a count of 1000 with 5999 bytes left is refused, so memory stays in proportion to the file.
    // A bytes_each of 0 leaves only the fixed limit.
    if (!Unsigned(n)) return false;
    if (n > limit) return Fail(std::string("too many ") + what + ": " + std::to_string(n));
    if (static_cast<std::uint64_t>(n) * bytes_each > static_cast<std::uint64_t>(end_ - p_))
      return Fail(std::string("the file is shorter than its ") + what + " count of " + std::to_string(n));
    return true;
  }
  bool Close() {
    Skip_Separators();
    return Expect('}');
  }

  bool Frame(int parent, int depth) {
    if (depth > kMax_Depth) return Fail("frames are nested too deep");
    if (frames.size() >= kMax_Frames) return Fail("too many frames");
    // An index, not a reference: reading a child frame grows the vector and may move its elements.
    // The frame is stored before its children, which gives the parent-first order Compose_Frames
    // relies on.
    int self = static_cast<int>(frames.size());
    frames.push_back(Frame_In{});
    frames[static_cast<std::size_t>(self)].parent = parent;
    for (;;) {
      Skip_Separators();
      if (p_ == end_) return Fail("the file ends inside a frame");
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ == '{') { // a reference to a frame or mesh by name: nothing the merged model needs
        ++p_;
        if (!Skip_Object(depth + 1)) return false;
        continue;
      }
      std::string type, name;
      if (!Object_Head(type, name)) return false;
      if (type == "FrameTransformMatrix") {
        // The matrix may stand before or after the child frames and meshes, since nothing is
        // multiplied until the whole file is read. A second one replaces the first.
        if (!Floats(frames[static_cast<std::size_t>(self)].local, 16, kMax_Coordinate) || !Close()) return false;
      } else if (type == "Frame") {
        if (!Frame(self, depth + 1)) return false;
      } else if (type == "Mesh") {
        if (!Mesh(self, depth + 1)) return false;
      } else if (!Skip_Object(depth + 1)) {
        return false;
      }
    }
  }

  // Vertices and faces come first, then the optional parts in any order, each checked against the
  // counts read here. The mesh is stored once its '}' is reached, so meshes never holds a
  // half-read one.
  bool Mesh(int frame, int depth) {
    if (meshes.size() >= kMax_Meshes) return Fail("too many meshes");
    Mesh_In m;
    m.frame = frame;
    std::uint32_t vertex_count = 0, face_count = 0;
    if (!Count(vertex_count, kMax_Vertices, 6, "vertices")) return false;
    m.positions.resize(static_cast<std::size_t>(vertex_count) * 3);
    if (!Floats(m.positions.data(), static_cast<int>(m.positions.size()), kMax_Coordinate)) return false;
    if (!Count(face_count, kMax_Triangles, 8, "faces")) return false;
    m.face_sizes.reserve(face_count);
    for (std::uint32_t f = 0; f < face_count; ++f) {
      std::uint32_t n = 0;
      if (!Count(n, kMax_Polygon_Corners, 2, "face corners")) return false;
      // A polygon of n corners becomes a fan of n - 2 triangles, so a four-cornered face counts 2.
      // Smaller faces add nothing but keep their entry in face_sizes, or the normals and materials
      // given per face would no longer line up.
      if (n >= 3) triangles_ += n - 2;
      if (triangles_ > kMax_Triangles) return Fail("too many faces");
      for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t index = 0;
        if (!Unsigned(index)) return false;
        // Checked here once, so that Append_Triangles can use the index without looking again.
        if (index >= vertex_count) return Fail("a face uses vertex " + std::to_string(index) + " of " +
                                                std::to_string(vertex_count));
        m.corners.push_back(index);
      }
      m.face_sizes.push_back(n);
    }
    for (;;) {
      Skip_Separators();
      if (p_ == end_) return Fail("the file ends inside a mesh");
      if (*p_ == '}') {
        ++p_;
        break;
      }
      if (*p_ == '{') {
        ++p_;
        if (!Skip_Object(depth + 1)) return false;
        continue;
      }
      std::string type, name;
      if (!Object_Head(type, name)) return false;
      bool ok = type == "MeshNormals"         ? Normals(m)
                : type == "MeshTextureCoords" ? Texture_Coordinates(m)
                : type == "MeshVertexColors"  ? Vertex_Colours(m)
                : type == "MeshMaterialList"  ? Material_List(m, depth + 1)
                                              : Skip_Object(depth + 1);
      if (!ok) return false;
    }
    meshes.push_back(std::move(m));
    return true;
  }

  // Normals have their own list and their own index per face corner, apart from the positions. The
  // face count and each face's corner count must equal the mesh's, which keeps normal_corners
  // parallel to corners. Both arrays are replaced if a mesh has a second block.
  bool Normals(Mesh_In &m) {
    std::uint32_t count = 0, faces = 0;
    if (!Count(count, kMax_Triangles * 3, 6, "normals")) return false;
    m.normals.resize(static_cast<std::size_t>(count) * 3);
    if (!Floats(m.normals.data(), static_cast<int>(m.normals.size()), kMax_Coordinate)) return false;
    if (!Count(faces, kMax_Triangles, 8, "normal faces")) return false;
    if (faces != m.face_sizes.size()) return Fail("the normals have another face count than the mesh");
    m.normal_corners.clear();
    m.normal_corners.reserve(m.corners.size());
    for (std::uint32_t f = 0; f < faces; ++f) {
      std::uint32_t n = 0;
      if (!Unsigned(n)) return false;
      if (n != m.face_sizes[f]) return Fail("a normal face has another corner count than its face");
      for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t index = 0;
        if (!Unsigned(index)) return false;
        if (index >= count) return Fail("a face uses normal " + std::to_string(index) + " of " + std::to_string(count));
        m.normal_corners.push_back(index);
      }
    }
    return Close();
  }

  bool Texture_Coordinates(Mesh_In &m) {
    std::uint32_t count = 0;
    if (!Count(count, kMax_Vertices, 4, "texture coordinates")) return false;
    if (count != m.positions.size() / 3) return Fail("the texture coordinates do not match the vertices");
    m.uvs.resize(static_cast<std::size_t>(count) * 2);
    return Floats(m.uvs.data(), static_cast<int>(m.uvs.size()), kMax_Texture_Coordinate) && Close();
  }

  bool Vertex_Colours(Mesh_In &m) {
    std::uint32_t count = 0;
    if (!Count(count, kMax_Vertices, 10, "vertex colours")) return false;
    const std::size_t vertices = m.positions.size() / 3;
    // Each entry names its vertex, so they may come in any order and leave some out. Vertices
    // without one stay opaque white, and of two entries for one vertex the later holds.
    m.colours.assign(vertices, 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t index = 0;
      float c[4];
      if (!Unsigned(index) || !Floats(c, 4, kMax_Coordinate)) return false;
      if (index >= vertices) return Fail("a colour is given for vertex " + std::to_string(index));
      m.colours[index] = Pack_Colour(c);
    }
    return Close();
  }

  // Face indices come before the materials they refer to, so they are gathered unchecked and
  // tested at the end against the materials actually read.
  bool Material_List(Mesh_In &m, int depth) {
    std::uint32_t declared = 0, count = 0;
    if (!Count(declared, kMax_Materials, 0, "materials") || !Count(count, kMax_Triangles, 2, "face materials"))
      return false;
    const std::size_t faces = m.face_sizes.size();
    if (count > faces) return Fail("the material list is longer than the faces");
    // Refused because the fill below repeats the first index, and there must be one. After this
    // check, a list of 1 index for 6 faces gives that material to all 6.
    if (count == 0 && faces > 0) return Fail("the material list is empty");
    m.face_materials.reserve(faces);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t index = 0;
      if (!Unsigned(index)) return false;
      m.face_materials.push_back(index);
    }
    // One index given for several faces stands for them all.
    while (m.face_materials.size() < faces) m.face_materials.push_back(m.face_materials.front());
    for (;;) {
      Skip_Separators();
      if (p_ == end_) return Fail("the file ends inside a material list");
      if (*p_ == '}') {
        ++p_;
        break;
      }
      if (m.materials.size() >= kMax_Materials) return Fail("too many materials");
      if (*p_ == '{') { // a material defined at the top, by name
        ++p_;
        std::string name;
        if (!Name(name)) return false;
        if (Peek('<')) {
          while (p_ < end_ && *p_ != '>') ++p_;
          if (!Expect('>')) return false;
        }
        if (!Expect('}')) return false;
        // The search runs to the end, so of several materials with one name the last defined
        // before this point is taken. It is copied, and a global used by two meshes therefore
        // appears twice in the merged list.
        const Material_In *found = nullptr;
        for (const Material_In &g : globals_)
          if (g.name == name) found = &g;
        if (!found) return Fail("material " + name + " is not defined");
        m.materials.push_back(*found);
        continue;
      }
      std::string type, name;
      if (!Object_Head(type, name)) return false;
      if (type == "Material") {
        Material_In mat;
        mat.name = name;
        if (!Material(mat, depth + 1)) return false;
        m.materials.push_back(std::move(mat));
      } else if (!Skip_Object(depth + 1)) {
        return false;
      }
    }
    for (std::uint32_t index : m.face_materials)
      if (index >= m.materials.size())
        return Fail("a face uses material " + std::to_string(index) + " of " + std::to_string(m.materials.size()));
    return true;
  }

  bool Material(Material_In &m, int depth) {
    float d[4], power, s[3], e[3];
    if (!Floats(d, 4, kMax_Coordinate) || !Float(power, kMax_Power) || !Floats(s, 3, kMax_Coordinate) ||
        !Floats(e, 3, kMax_Coordinate))
      return false;
    Gpu_Material &g = m.material;
    g.diffuse = {d[0], d[1], d[2], d[3]};
    // The text gives specular and emissive colours three channels only; their alpha is set to 1.
    g.specular = {s[0], s[1], s[2], 1.0f};
    g.emissive = {e[0], e[1], e[2], 1.0f};
    g.power = power;
    for (;;) {
      Skip_Separators();
      if (p_ == end_) return Fail("the file ends inside a material");
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ == '{') {
        ++p_;
        if (!Skip_Object(depth + 1)) return false;
        continue;
      }
      std::string type, name;
      if (!Object_Head(type, name)) return false;
      if (type == "TextureFilename" || type == "TextureFileName") {
        Skip_Separators();
        if (p_ == end_ || *p_ != '"') return Fail("a texture name was expected" + Where());
        const char *start = ++p_;
        while (p_ < end_ && *p_ != '"' && p_ - start <= static_cast<std::ptrdiff_t>(kMax_Texture_Name)) ++p_;
        if (p_ == end_ || *p_ != '"') return Fail("a texture name is too long or not closed");
        // The string ends before the closing quote, and the cursor steps past it. The search below
        // resumes after the backslash it kept, so a run of four becomes two, not one.
        std::string file(start, p_++);
        // Some writers double the backslashes of a path.
        for (std::size_t at = file.find("\\\\"); at != std::string::npos; at = file.find("\\\\", at + 1))
          file.erase(at, 1);
        // A zero byte would cut the name short wherever it is passed on as a C string.
        if (file.find('\0') != std::string::npos) return Fail("a texture name holds a zero byte");
        m.texture_file = file;
        if (!Close()) return false;
      } else if (!Skip_Object(depth + 1)) {
        return false;
      }
    }
  }
};

// Row vectors, as the file writes them: a * b applies a first.
void Multiply(const float a[16], const float b[16], float out[16]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = sum;
    }
}

// Entries 0, 5, 10 and 15 are the diagonal. The comparison is exact, so a matrix off by one
// rounding step counts as a real transform.
bool Is_Identity(const float m[16]) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != ((i % 5) == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

// Offsets of the parts of a vertex in a format.
struct Layout {
  // An offset of 0 means the part is absent, since the position always occupies bytes 0 to 11.
  std::uint32_t normal = 0, diffuse = 0, uv = 0, stride = 0;
};

// The parts follow Direct3D's fixed order: position, normal, diffuse, texture coordinates.
// Position with texture coordinates puts uv at 12 with a stride of 20; all four make 12 + 12 + 4 +
// 8 = 36 bytes, the size of a Vertex_Key, so a new part means a larger key.
Layout Layout_Of(std::uint32_t fvf) {
  Layout l;
  std::uint32_t at = 12;
  if (fvf & GPU_FVF_NORMAL) {
    l.normal = at;
    at += 12;
  }
  if (fvf & GPU_FVF_DIFFUSE) {
    l.diffuse = at;
    at += 4;
  }
  if (fvf & GPU_FVF_TEX1) {
    l.uv = at;
    at += 8;
  }
  l.stride = at;
  return l;
}

using Vertex_Key = std::array<std::uint8_t, 36>;
// Hashes all 36 bytes, those past the format's stride included, so unused bytes must hold the same
// value in every key. A collision costs only time, because the map still compares whole keys.
struct Key_Hash {
  std::size_t operator()(const Vertex_Key &k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : k) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

// Parents come before their children, so one pass composes every frame's matrix.
void Compose_Frames(std::vector<Frame_In> &frames) {
  for (Frame_In &f : frames) {
    // A frame's own matrix applies first, then its parent's finished world matrix. Were a child
    // reached before its parent, it would be multiplied by the zeros world starts with.
    if (f.parent < 0) std::memcpy(f.world, f.local, sizeof f.world);
    else Multiply(f.local, frames[static_cast<std::size_t>(f.parent)].world, f.world);
  }
}

// The meshes in the order of the frame tree: the top's own first, then each frame's before its children's.
std::vector<const Mesh_In *> Frame_Tree_Order(const X_Reader &reader) {
  std::vector<const Mesh_In *> order;
  for (const Mesh_In &m : reader.meshes)
    if (m.frame < 0) order.push_back(&m);
  {
    std::vector<int> stack;
    // Pushed from last to first, here and for the children below, because the stack hands back the
    // newest entry first; the frames then come out in file order.
    for (int f = static_cast<int>(reader.frames.size()) - 1; f >= 0; --f)
      if (reader.frames[static_cast<std::size_t>(f)].parent < 0) stack.push_back(f);
    std::vector<std::vector<int>> children(reader.frames.size());
    for (std::size_t f = 0; f < reader.frames.size(); ++f)
      if (reader.frames[f].parent >= 0) children[static_cast<std::size_t>(reader.frames[f].parent)].push_back(static_cast<int>(f));
    while (!stack.empty()) {
      int f = stack.back();
      stack.pop_back();
      for (const Mesh_In &m : reader.meshes)
        if (m.frame == f) order.push_back(&m);
      const std::vector<int> &c = children[static_cast<std::size_t>(f)];
      for (auto it = c.rbegin(); it != c.rend(); ++it) stack.push_back(*it);
    }
  }
  return order;
}

// Every mesh's materials in turn; meshes without any share one plain grey, at `default_material`. The result
// holds the index of each mesh's first material.
std::vector<std::uint32_t> Gather_Materials(const std::vector<const Mesh_In *> &order, bool needs_default,
                                            Mesh_Data &mesh, std::uint32_t &default_material) {
  // Runs parallel to order. Meshes with 2, 0 and 3 materials give 0, 2, 2 and a default at 5; the
  // entry of a mesh without materials is not used.
  std::vector<std::uint32_t> first_material;
  for (const Mesh_In *m : order) {
    first_material.push_back(static_cast<std::uint32_t>(mesh.materials.size()));
    for (const Material_In &mat : m->materials) mesh.materials.push_back({mat.material, mat.texture_file});
  }
  default_material = static_cast<std::uint32_t>(mesh.materials.size());
  if (needs_default) {
    Mesh_Material grey;
    grey.material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    grey.material.specular = grey.material.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    grey.material.power = 1.0f;
    mesh.materials.push_back(grey);
  }
  return first_material;
}

// Triangles with their corners as whole vertices, then grouped by material; a vertex is shared
// wherever its bytes are the same, so counts and shared edges are those of the file.
struct Triangle {
  std::uint32_t material;
  Vertex_Key corner[3];
};

// Normals turn with the inverse transpose of the matrix's turning part; false (nm untouched) where that part
// has no inverse.
bool Normal_Matrix(const float *world, float nm[9]) {
  const float a = world[0], b = world[1], c = world[2], d = world[4], e = world[5], f = world[6], g = world[8],
              h = world[9], k = world[10];
  const float det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
  if (!std::isfinite(det) || det == 0.0f) return false;
  // (M^-1)^T, for row vectors: n' = n * (M^-1)^T.
  const float inv[9] = {(e * k - f * h) / det, (c * h - b * k) / det, (b * f - c * e) / det,
                        (f * g - d * k) / det, (a * k - c * g) / det, (c * d - a * f) / det,
                        (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
  for (int r = 0; r < 3; ++r)
    for (int c2 = 0; c2 < 3; ++c2) nm[r * 3 + c2] = inv[c2 * 3 + r];
  return true;
}

// One mesh's faces as triangles whose corners are laid out as the whole model's vertices, in world space.
void Append_Triangles(const Mesh_In &m, const float *world, std::uint32_t fvf, const Layout &layout,
                      std::uint32_t first_material, std::uint32_t default_material, std::vector<Triangle> &triangles) {
  // Skipping an identity keeps positions and normals bit for bit as the file has them, with no
  // normalising.
  if (world && Is_Identity(world)) world = nullptr;
  float nm[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const bool turn_normals = world && Normal_Matrix(world, nm);
  auto corner = [&](std::size_t at, Vertex_Key &key) {
    // Parts this mesh lacks and bytes past the stride must be zero, or equal corners would hash
    // and compare as different.
    key.fill(0);
    const std::uint32_t v = m.corners[at];
    float p[3] = {m.positions[v * 3u], m.positions[v * 3u + 1], m.positions[v * 3u + 2]};
    if (world) {
      float q[3];
      // Row vector times matrix: entries 12 to 14 are the translation, added to positions but not
      // to normals.
      for (int c = 0; c < 3; ++c) q[c] = p[0] * world[c] + p[1] * world[4 + c] + p[2] * world[8 + c] + world[12 + c];
      std::memcpy(p, q, sizeof p);
    }
    std::memcpy(key.data(), p, 12);
    if (fvf & GPU_FVF_NORMAL) {
      float n[3] = {0, 0, 0};
      if (!m.normal_corners.empty()) {
        const std::uint32_t k = m.normal_corners[at];
        for (int c = 0; c < 3; ++c) n[c] = m.normals[k * 3u + static_cast<unsigned>(c)];
        if (turn_normals) {
          float q[3];
          for (int c = 0; c < 3; ++c) q[c] = n[0] * nm[c] + n[1] * nm[3 + c] + n[2] * nm[6 + c];
          // The inverse transpose changes lengths, so the result is normalised. Where the length
          // is zero or not finite, n keeps the file's normal.
          const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
          if (len > 0.0f && std::isfinite(len))
            for (int c = 0; c < 3; ++c) n[c] = q[c] / len;
        }
      }
      std::memcpy(key.data() + layout.normal, n, 12);
    }
    if (fvf & GPU_FVF_DIFFUSE) {
      std::uint32_t c = m.colours.empty() ? 0xFFFFFFFFu : m.colours[v];
      std::memcpy(key.data() + layout.diffuse, &c, 4);
    }
    if (fvf & GPU_FVF_TEX1) {
      float uv[2] = {0, 0};
      if (!m.uvs.empty()) uv[0] = m.uvs[v * 2u], uv[1] = m.uvs[v * 2u + 1];
      std::memcpy(key.data() + layout.uv, uv, 8);
    }
  };
  // First corner of the current face within corners; it moves on by the whole face even when the
  // face makes no triangle.
  std::size_t at = 0;
  for (std::size_t f = 0; f < m.face_sizes.size(); ++f) {
    const std::uint32_t n = m.face_sizes[f];
    const std::uint32_t material = m.materials.empty() ? default_material : first_material + m.face_materials[f];
    // Polygons as fans from their first corner; points and lines draw nothing.
    for (std::uint32_t k = 1; k + 1 < n; ++k) {
      // Five corners give (0,1,2), (0,2,3), (0,3,4), which keeps the face's winding. Testing k + 1
      // < n also holds for n = 0, where n - 1 would wrap.
      Triangle t;
      t.material = material;
      corner(at, t.corner[0]);
      corner(at + k, t.corner[1]);
      corner(at + k + 1, t.corner[2]);
      triangles.push_back(t);
    }
    at += n;
  }
}

// The vertex and index buffers from the sorted triangles; false with the error where 16-bit indices run out.
bool Weld_Vertices(const std::vector<Triangle> &triangles, const Layout &layout, Mesh_Data &mesh,
                   std::string &error) {
  std::unordered_map<Vertex_Key, std::uint16_t, Key_Hash> seen;
  seen.reserve(triangles.size());
  mesh.indices.reserve(triangles.size() * 3);
  mesh.attributes.reserve(triangles.size());
  for (const Triangle &t : triangles) {
    for (const Vertex_Key &key : t.corner) {
      auto found = seen.find(key);
      if (found == seen.end()) {
        // Tested before a number is given out, so the highest index is 65534.
        if (mesh.vertex_count >= kMax_Vertices) {
          error = "model has more vertices than 16-bit indices reach";
          return false;
        }
        found = seen.emplace(key, static_cast<std::uint16_t>(mesh.vertex_count++)).first;
        // Only the format's stride is stored; the rest of the key is zero padding.
        mesh.vertices.insert(mesh.vertices.end(), key.begin(), key.begin() + layout.stride);
      }
      mesh.indices.push_back(found->second);
    }
    mesh.attributes.push_back(t.material);
  }
  return true;
}

// One subset a material, with the span of faces and vertices it draws.
void Build_Subsets(Mesh_Data &mesh) {
  for (std::uint32_t material = 0; material < mesh.materials.size(); ++material) {
    Mesh_Subset s;
    s.attribute = material;
    auto first = std::lower_bound(mesh.attributes.begin(), mesh.attributes.end(), material);
    auto last = std::upper_bound(first, mesh.attributes.end(), material);
    s.face_start = static_cast<std::uint32_t>(first - mesh.attributes.begin());
    s.face_count = static_cast<std::uint32_t>(last - first);
    if (s.face_count > 0) {
      std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
      for (std::uint32_t k = s.face_start * 3; k < (s.face_start + s.face_count) * 3; ++k) {
        lo = std::min<std::uint32_t>(lo, mesh.indices[k]);
        hi = std::max<std::uint32_t>(hi, mesh.indices[k]);
      }
      s.vertex_start = lo;
      // The span runs from the lowest to the highest index used, with any vertices between that
      // belong to other materials: indices 4, 9, 6 give start 4 and count 6.
      s.vertex_count = hi - lo + 1;
    }
    mesh.subsets.push_back(s);
  }
}

} // namespace

// out is emptied first and filled only on success, so a failed load leaves an empty mesh and a
// reason in error. The work is done on a local mesh, which is moved over at the end.
bool Mesh_Load_X(const void *data, std::size_t size, Mesh_Data &out, std::string &error) {
  out = Mesh_Data{};
  if (!data || size == 0) {
    error = "empty model file";
    return false;
  }
  X_Reader reader(static_cast<const char *>(data), size);
  if (!reader.Read()) {
    error = "model unreadable: " + reader.Error();
    return false;
  }
  if (reader.meshes.empty()) {
    error = "model holds no mesh";
    return false;
  }
  Compose_Frames(reader.frames);
  const std::vector<const Mesh_In *> order = Frame_Tree_Order(reader);

  Mesh_Data mesh;
  // One buffer has one format, so it takes every part that some mesh has. Meshes without that part
  // get a zero normal, white, or zero texture coordinates.
  mesh.fvf = GPU_FVF_XYZ;
  bool needs_default = false;
  for (const Mesh_In *m : order) {
    if (!m->normal_corners.empty()) mesh.fvf |= GPU_FVF_NORMAL;
    if (!m->colours.empty()) mesh.fvf |= GPU_FVF_DIFFUSE;
    if (!m->uvs.empty()) mesh.fvf |= GPU_FVF_TEX1;
    if (m->materials.empty()) needs_default = true;
  }
  const Layout layout = Layout_Of(mesh.fvf);
  mesh.stride = layout.stride;

  std::uint32_t default_material = 0;
  const std::vector<std::uint32_t> first_material = Gather_Materials(order, needs_default, mesh, default_material);
  if (mesh.materials.size() > kMax_Materials) {
    error = "model has too many materials";
    return false;
  }

  std::vector<Triangle> triangles;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Mesh_In &m = *order[i];
    const float *world = m.frame < 0 ? nullptr : reader.frames[static_cast<std::size_t>(m.frame)].world;
    Append_Triangles(m, world, mesh.fvf, layout, first_material[i], default_material, triangles);
  }
  if (triangles.empty()) {
    error = "model has no triangles";
    return false;
  }
  // Welding and the subsets need each material's triangles in one run. The sort is stable so that,
  // within a material, triangles keep the order of the frame tree and the file.
  std::stable_sort(triangles.begin(), triangles.end(),
                   [](const Triangle &a, const Triangle &b) { return a.material < b.material; });
  if (!Weld_Vertices(triangles, layout, mesh, error)) return false;
  Build_Subsets(mesh);
  out = std::move(mesh);
  return true;
}

// Rebuilds the vertex buffer in another format and changes nothing when it refuses one. Vertices
// keep their number and order, so indices and subsets stay valid; vertices that become equal are
// not welded again. A part left out is lost, and converting back gives its default, not its old
// value.
bool Mesh_Convert_FVF(Mesh_Data &mesh, std::uint32_t fvf) {
  if ((fvf & GPU_FVF_POSITION_MASK) != GPU_FVF_XYZ ||
      (fvf & ~(GPU_FVF_XYZ | GPU_FVF_NORMAL | GPU_FVF_DIFFUSE | GPU_FVF_TEX1)))
    return false;
  Layout from = Layout_Of(mesh.fvf), to = Layout_Of(fvf);
  // Zero-filled, so a normal or texture coordinate the mesh never had comes out as zeros; a
  // missing colour is set to white below.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(mesh.vertex_count) * to.stride, 0);
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
    const std::uint8_t *s = &mesh.vertices[static_cast<std::size_t>(v) * from.stride];
    std::uint8_t *d = &out[static_cast<std::size_t>(v) * to.stride];
    std::memcpy(d, s, 12);
    if ((fvf & GPU_FVF_NORMAL) && (mesh.fvf & GPU_FVF_NORMAL)) std::memcpy(d + to.normal, s + from.normal, 12);
    if (fvf & GPU_FVF_DIFFUSE) {
      std::uint32_t white = 0xFFFFFFFFu;
      std::memcpy(d + to.diffuse,
                  (mesh.fvf & GPU_FVF_DIFFUSE) ? s + from.diffuse : reinterpret_cast<std::uint8_t *>(&white), 4);
    }
    if ((fvf & GPU_FVF_TEX1) && (mesh.fvf & GPU_FVF_TEX1)) std::memcpy(d + to.uv, s + from.uv, 8);
  }
  mesh.vertices = std::move(out);
  mesh.fvf = fvf;
  mesh.stride = to.stride;
  return true;
}

// Replaces every normal by the average of the faces around its vertex and does nothing if the
// format has no room for one. Faces are joined by index only: corners at one place that differ in
// texture coordinates or colour are separate vertices and get separate normals.
void Mesh_Compute_Normals(Mesh_Data &mesh) {
  if (!(mesh.fvf & GPU_FVF_NORMAL)) return;
  Layout l = Layout_Of(mesh.fvf);
  std::vector<float> sums(static_cast<std::size_t>(mesh.vertex_count) * 3, 0.0f);
  auto position = [&](std::uint16_t i, float p[3]) {
    std::memcpy(p, &mesh.vertices[static_cast<std::size_t>(i) * l.stride], 12);
  };
  for (std::size_t f = 0; f + 2 < mesh.indices.size(); f += 3) {
    std::uint16_t idx[3] = {mesh.indices[f], mesh.indices[f + 1], mesh.indices[f + 2]};
    if (idx[0] >= mesh.vertex_count || idx[1] >= mesh.vertex_count || idx[2] >= mesh.vertex_count) continue;
    float p[3][3];
    for (int k = 0; k < 3; ++k) position(idx[k], p[k]);
    float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    // The cross product of the two edges from the first corner, so the winding decides which way
    // the normal points.
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A face without area has no direction, and dividing by its length would spread NaN to its
    // vertices.
    if (len == 0.0f) continue;
    for (int k = 0; k < 3; ++k) {
      // The angle at each corner weighs its share.
      float *a = p[k], *b = p[(k + 1) % 3], *c = p[(k + 2) % 3];
      float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]),
            lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
      float cosine = lu > 0 && lw > 0 ? (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw) : 1.0f;
      // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. The angle
      // makes the result independent of how a flat face is split: two triangles with 45 degrees
      // each at a square's corner weigh as much as one with 90.
      float angle = std::acos(cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine);
      for (int j = 0; j < 3; ++j) sums[idx[k] * 3u + j] += n[j] / len * angle;
    }
  }
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
    float *n = &sums[v * 3u];
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A vertex used by no face, or whose faces cancel out, keeps a zero vector and is stored that
    // way.
    if (len > 0.0f)
      for (int j = 0; j < 3; ++j) n[j] /= len;
    std::memcpy(&mesh.vertices[static_cast<std::size_t>(v) * l.stride + l.normal], n, 12);
  }
}
