// The OpenGL device's programs: one shader source that stands in for Direct3D 9's fixed-function
// pipeline, compiled per vertex layout and shape-changing states, the effects' programs, and the
// uniforms that carry every other state.
#include "platform/gpu_gl_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace gpu_gl {
namespace {

// Compiles the OpenGL device's programs and sends them their values. A fixed-function draw turns
// its state into a key: Program_For finds or compiles the program for it, and Upload_Uniforms
// sends the groups whose version has moved since that program last drew. An effect's draw goes
// through Prepare_Effect instead, which sends all of the effect's values each time. Both paths
// share one vertex array, texture unit 0 and the current program, so code that changes these
// behind the other path's back also resets the device's record of them (current_program_,
// bound_texture_, sampler_dirty_, bound_layout_buffer_).
const char *kCopyVertex = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// The ramp lookup is scaled to strike texel centres in a row of 256: a channel of 0 reads at
// 0.5/256 and a channel of 1 at 255.5/256, so linear filtering cannot blend in a neighbour at
// either end. Alpha is written as 1 whatever the picture holds.
const char *kCopyFragment = R"(#version 330 core
in vec2 uv;
out vec4 colour;
uniform sampler2D picture;
uniform sampler2D ramp;
uniform int use_ramp;
void main() {
  vec4 c = texture(picture, uv);
  if (use_ramp != 0) {
    c.r = texture(ramp, vec2(c.r * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r;
    c.g = texture(ramp, vec2(c.g * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).g;
    c.b = texture(ramp, vec2(c.b * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).b;
  }
  colour = vec4(c.rgb, 1.0);
})";

// The fixed-function pipeline as Direct3D 9 defines it, in one shader source compiled per key of the
// vertex layout and the states that change its shape; everything else is a uniform.
const char *kFixed_Vertex = R"(
layout(location = 0) in vec4 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec4 in_diffuse;
layout(location = 3) in vec4 in_specular;
layout(location = 4) in vec2 in_uv;

uniform mat4 u_world, u_view, u_projection;
uniform mat3 u_normal_matrix;
uniform vec3 u_eye;
uniform vec4 u_viewport; // x, y, width, height of the current viewport in pixels
uniform float u_y_sign;  // -1 while drawing into a texture, so its first row is the picture's top
uniform vec4 u_mat_diffuse, u_mat_ambient, u_mat_specular, u_mat_emissive;
uniform float u_mat_power;
uniform vec4 u_global_ambient;
uniform ivec4 u_sources; // diffuse, specular, ambient, emissive: 0 material, 1 vertex diffuse, 2 vertex specular
uniform int u_light_count;
uniform vec2 u_fog_range; // start, end

struct Light {
  vec4 diffuse, specular, ambient;
  vec4 position;  // xyz, type
  vec4 direction; // xyz, range
  vec4 attenuation; // a0, a1, a2, falloff
  vec4 spot; // cos(theta / 2), cos(phi / 2)
};
layout(std140) uniform Lights { Light u_lights[32]; };

out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_uv;
out float v_fog;

vec4 Source(int which, vec4 material) {
#ifdef HAS_DIFFUSE
  if (which == 1) return in_diffuse;
#endif
#ifdef HAS_SPECULAR
  if (which == 2) return in_specular;
#endif
  return material;
}

// Unlit and pre-transformed vertices keep their own colours: white and no highlight where they have none.
void Vertex_Colours() {
  v_diffuse = Source(1, vec4(1.0));
  v_specular = Source(2, vec4(0.0));
}

void main() {
#ifdef HAS_UV
  v_uv = in_uv;
#else
  v_uv = vec2(0.0);
#endif
#ifdef RHW
  // Pre-transformed vertices are pixels; Direct3D 9 puts pixel centres on whole numbers.
  float w = in_position.w != 0.0 ? 1.0 / in_position.w : 1.0;
  vec2 ndc = vec2((in_position.x + 0.5 - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
                  1.0 - (in_position.y + 0.5 - u_viewport.y) / u_viewport.w * 2.0);
  gl_Position = vec4(ndc * w, (in_position.z * 2.0 - 1.0) * w, w);
  gl_Position.y *= u_y_sign;
  Vertex_Colours();
  v_fog = Source(2, vec4(1.0)).a; // the specular colour's alpha carries the vertex's fog
#else
  vec4 world_position = u_world * vec4(in_position.xyz, 1.0);
  vec4 view_position = u_view * world_position;
  vec4 clip = u_projection * view_position;
  // Direct3D's depth runs 0..w, OpenGL's -w..w.
  clip.z = clip.z * 2.0 - clip.w;
  clip.y *= u_y_sign;
  gl_Position = clip;
  v_fog = clamp((u_fog_range.y - view_position.z) / (u_fog_range.y - u_fog_range.x), 0.0, 1.0);
#ifdef LIGHTING
  vec4 md = Source(u_sources.x, u_mat_diffuse);
  vec4 ms = Source(u_sources.y, u_mat_specular);
  vec4 ma = Source(u_sources.z, u_mat_ambient);
  vec4 me = Source(u_sources.w, u_mat_emissive);
#ifdef HAS_NORMAL
  vec3 n = normalize(u_normal_matrix * in_normal);
#else
  vec3 n = vec3(0.0); // no normal: only ambient and emissive light the vertex
#endif
  vec3 p = world_position.xyz;
  vec3 to_eye = normalize(u_eye - p);
  vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);
  for (int i = 0; i < u_light_count; ++i) {
    Light l = u_lights[i];
    int type = int(l.position.w);
    vec3 to_light;
    float attenuation = 1.0;
    if (type == 3) {
      to_light = -normalize(l.direction.xyz);
    } else {
      vec3 d = l.position.xyz - p;
      float distance = length(d);
      if (distance > l.direction.w) continue;
      to_light = distance > 0.0 ? d / distance : vec3(0.0);
      float denominator = l.attenuation.x + l.attenuation.y * distance + l.attenuation.z * distance * distance;
      // A zero denominator (a light on the vertex with only squared attenuation) saturates, never NaN.
      attenuation = 1.0 / max(denominator, 1e-6);
      if (type == 2) {
        float rho = dot(normalize(l.direction.xyz), -to_light);
        if (rho <= l.spot.y) continue;
        if (rho < l.spot.x) attenuation *= pow((rho - l.spot.y) / max(l.spot.x - l.spot.y, 1e-6), l.attenuation.w);
      }
    }
    ambient += attenuation * l.ambient.rgb;
    float n_dot_l = dot(n, to_light);
    if (n_dot_l > 0.0) {
      diffuse += attenuation * n_dot_l * l.diffuse.rgb;
#ifdef SPECULAR
      float n_dot_h = max(dot(n, normalize(to_eye + to_light)), 0.0);
      float shine = u_mat_power > 0.0 ? pow(n_dot_h, u_mat_power) : 1.0;
      specular += attenuation * shine * l.specular.rgb;
#endif
    }
  }
  v_diffuse = vec4(clamp(me.rgb + ma.rgb * (u_global_ambient.rgb + ambient) + md.rgb * diffuse, 0.0, 1.0), md.a);
  v_specular = vec4(clamp(ms.rgb * specular, 0.0, 1.0), 0.0);
#else
  Vertex_Colours();
#endif
#endif
}
)";

// It has no #version line because Build_Fixed_Program puts one in front together with the defines.
// The alpha test works in whole steps of 0 to 255, so an alpha of 0.5 becomes floor(128.0) = 128
// and the equality tests can match the reference, which is sent on the same scale. Fog is mixed in
// after the highlight is added, so fog covers the highlight too; a v_fog of 1 means no fog.
const char *kFixed_Fragment = R"(
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_uv;
in float v_fog;
out vec4 out_colour;

uniform sampler2D u_texture;
uniform vec4 u_texture_factor;
uniform vec4 u_fog_colour;
uniform float u_alpha_ref;
// A specialised program gets the stage and the alpha test as constants: the same expressions below
// fold to the one path taken, so it draws exactly what the general program draws.
#ifdef SPECIALISED
#define HAS_TEXTURE_VALUE K_HAS_TEXTURE
#define COLOUR_STAGE ivec3(K_COLOUR_OP, K_COLOUR_ARG1, K_COLOUR_ARG2)
#define ALPHA_STAGE ivec3(K_ALPHA_OP, K_ALPHA_ARG1, K_ALPHA_ARG2)
#define ALPHA_FUNC K_ALPHA_FUNC
#else
uniform int u_has_texture;
uniform ivec3 u_colour_stage; // op, arg1, arg2
uniform ivec3 u_alpha_stage;
uniform int u_alpha_func;
#define HAS_TEXTURE_VALUE u_has_texture
#define COLOUR_STAGE u_colour_stage
#define ALPHA_STAGE u_alpha_stage
#define ALPHA_FUNC u_alpha_func
#endif

vec4 Arg(int which, vec4 texel) {
  if (which == 2) return texel;
  if (which == 3) return u_texture_factor;
  if (which == 4) return v_specular;
  return v_diffuse; // diffuse, and the current value at the first stage
}

vec4 Op(int op, vec4 a, vec4 b) {
  if (op == 2) return a;
  if (op == 3) return b;
  if (op == 4) return a * b;
  if (op == 5) return a * b * 2.0;
  if (op == 6) return a * b * 4.0;
  if (op == 7) return a + b;
  return v_diffuse;
}

void main() {
  // An empty stage reads as opaque white, so untextured draws show their lit colour.
  vec4 texel = HAS_TEXTURE_VALUE != 0 ? texture(u_texture, v_uv) : vec4(1.0);
  vec4 c = clamp(Op(COLOUR_STAGE.x, Arg(COLOUR_STAGE.y, texel), Arg(COLOUR_STAGE.z, texel)), 0.0, 1.0);
  vec4 a = clamp(Op(ALPHA_STAGE.x, Arg(ALPHA_STAGE.y, texel), Arg(ALPHA_STAGE.z, texel)), 0.0, 1.0);
  vec4 colour = vec4(c.rgb, a.a);
#ifdef SPECULAR
  colour.rgb = min(colour.rgb + v_specular.rgb, 1.0);
#endif
#ifdef FOG
  colour.rgb = mix(u_fog_colour.rgb, colour.rgb, v_fog);
#endif
  // A program holding a discard loses the early depth test, so one whose test always passes has none.
#if !defined(SPECIALISED) || K_ALPHA_FUNC != 8
  if (ALPHA_FUNC != 8) {
    float alpha = floor(colour.a * 255.0 + 0.5);
    bool pass = ALPHA_FUNC == 2 ? alpha < u_alpha_ref :
                ALPHA_FUNC == 3 ? alpha == u_alpha_ref :
                ALPHA_FUNC == 4 ? alpha <= u_alpha_ref :
                ALPHA_FUNC == 5 ? alpha > u_alpha_ref :
                ALPHA_FUNC == 6 ? alpha != u_alpha_ref :
                ALPHA_FUNC == 7 ? alpha >= u_alpha_ref : false;
    if (!pass) discard;
  }
#endif
  out_colour = colour;
}
)";

// What every effect's vertex source is given, and the one colouring its draws share: the texture alone.
const char *kEffect_Header = R"(#version 330 core
layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
out vec2 v_uv;
uniform float u_y_sign;
// Direct3D's depth runs 0..w and a texture target is drawn upside down.
vec4 Device_Position(vec4 clip) {
  clip.z = clip.z * 2.0 - clip.w;
  clip.y *= u_y_sign;
  return clip;
}
)";

// The effect's own vertex source has to write v_uv, which the header only declares. The name
// u_texture is fixed, since GL_Effect::Use looks it up to point it at unit 0.
const char *kEffect_Fragment = R"(#version 330 core
in vec2 v_uv;
out vec4 out_colour;
uniform sampler2D u_texture;
void main() { out_colour = texture(u_texture, v_uv); }
)";

// Returns a shader the caller must delete, or 0 once the log has been written and the failed
// shader deleted. The source must end in a null, as no length is passed; a log longer than the
// buffer is cut short.
GLuint Compile(GLenum kind, const char *source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "shader: %s", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

} // namespace

// The caller owns the program returned and must test for 0, which stands for a failure in either
// stage or in the link.
GLuint Link(const char *vertex, const char *fragment) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (!vs || !fs) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // A shader attached to a program is only marked for deletion here and goes when the program
  // does, so from now on deleting the program is enough to free all three.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The copy needs no vertex buffer: ids 0, 1 and 2 give uv (0,0), (2,0) and (0,2), hence corners
// (-1,-1), (3,-1) and (-1,3). That one triangle covers the whole window, and uv runs from 0 to 1
// across the visible part.
GLuint Link_Copy() { return Link(kCopyVertex, kCopyFragment); }

// The source follows the header directly, so it must not carry a #version or declare the header's
// inputs again. It can call Device_Position to bring a Direct3D clip position into OpenGL's depth
// range and the target's orientation.
GLuint Link_Effect(const char *vertex_source) {
  std::string vertex = std::string(kEffect_Header) + vertex_source;
  return Link(vertex.c_str(), kEffect_Fragment);
}

// Nothing reaches OpenGL here: the value is stored under its name until Use sends it. A name the
// program lacks is therefore accepted without an error and passed over later.
GPU_RESULT GL_Effect::Set_Matrix(const char *name, const Gpu_Matrix &m) {
  if (!name) return GPU_E_INVALIDCALL;
  Value &v = values_[name];
  // Copies 64 bytes starting at the first element, which relies on the sixteen floats lying
  // together in memory.
  std::memcpy(v.f, &m.m[0][0], sizeof v.f);
  v.matrix = true;
  return GPU_OK;
}

// Setting a name again replaces its value, even one that held a matrix before. Clearing the matrix
// flag makes Use send the first four floats alone, so the other twelve can keep old contents.
GPU_RESULT GL_Effect::Set_Vector(const char *name, float x, float y, float z, float w) {
  if (!name) return GPU_E_INVALIDCALL;
  Value &v = values_[name];
  v.f[0] = x;
  v.f[1] = y;
  v.f[2] = z;
  v.f[3] = w;
  v.matrix = false;
  return GPU_OK;
}

void GL_Effect::Use(float y_sign) {
  // This has to come first, because the glUniform calls below write to whichever program is
  // current.
  glUseProgram(program_);
  for (auto &entry : values_) {
    GLint at = glGetUniformLocation(program_, entry.first.c_str());
    // A location of -1 means the linked program has no active uniform of that name, either because
    // it was never declared or because the compiler dropped it as unused.
    if (at < 0) continue;
    // Matrices go out untransposed. Direct3D's rows, meant for row vectors, are read by OpenGL as
    // columns, which gives exactly the transpose that the shader's matrix-times-vector order
    // needs.
    if (entry.second.matrix)
      glUniformMatrix4fv(at, 1, GL_FALSE, entry.second.f);
    else
      glUniform4fv(at, 1, entry.second.f);
  }
  // These two follow the stored values, so a value stored under either name cannot override them.
  // OpenGL ignores location -1, so an effect that never uses u_y_sign does no harm.
  glUniform1f(glGetUniformLocation(program_, "u_y_sign"), y_sign);
  glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
}

// Both stages get the same defines, so their inputs and outputs agree. On success the new program
// is left current, so a caller that tracks the current program must forget what it had recorded.
// On failure p.program stays 0, which Program_For reads as a compile not worth repeating.
GLuint Build_Fixed_Program(std::uint32_t key, Fixed_Program &p) {
  // The #version line must come before everything else in a shader, so it opens the defines and
  // not the sources.
  std::string defines = "#version 330 core\n";
  if (key & KEY_RHW) defines += "#define RHW\n";
  if (key & KEY_NORMAL) defines += "#define HAS_NORMAL\n";
  if (key & KEY_DIFFUSE) defines += "#define HAS_DIFFUSE\n";
  if (key & KEY_SPECULAR) defines += "#define HAS_SPECULAR\n";
  if (key & KEY_UV) defines += "#define HAS_UV\n";
  if (key & KEY_LIGHTING) defines += "#define LIGHTING\n";
  if (key & KEY_FOG) defines += "#define FOG\n";
  if (key & KEY_SPECULAR_ENABLE) defines += "#define SPECULAR\n";
  if (key & KEY_SPECIALISED) {
    auto define = [&defines](const char *name, std::uint32_t value) {
      defines += std::string("#define ") + name + " " + std::to_string(value) + "\n";
    };
    // The key's argument codes 1..3 stand for texture, factor and specular (2..4); 0 for diffuse.
    auto arg = [](std::uint32_t code) { return code ? code + 1 : 0u; };
    // Both values still carry the key's higher bits, and the masks below cut out each field. For a
    // colour field of 12, c & 7 gives op 4 (multiply), the next two bits give code 1, which arg
    // turns into 2 (texture), and the last two give 0 (diffuse): texture times diffuse.
    std::uint32_t c = key >> KEY_COLOUR_STAGE_SHIFT, a = key >> KEY_ALPHA_STAGE_SHIFT;
    defines += "#define SPECIALISED\n";
    define("K_HAS_TEXTURE", key & KEY_TEXTURE ? 1 : 0);
    define("K_COLOUR_OP", c & 7);
    define("K_COLOUR_ARG1", arg((c >> 3) & 3));
    define("K_COLOUR_ARG2", arg((c >> 5) & 3));
    define("K_ALPHA_OP", a & 7);
    define("K_ALPHA_ARG1", arg((a >> 3) & 3));
    define("K_ALPHA_ARG2", arg((a >> 5) & 3));
    // A value of 8 removes the alpha test from the fragment source altogether, discard included.
    define("K_ALPHA_FUNC", (key >> KEY_ALPHA_FUNC_SHIFT) & 15);
  }
  std::string vs = defines + kFixed_Vertex, fs = defines + kFixed_Fragment;
  p.program = Link(vs.c_str(), fs.c_str());
  // The locations in p have no initial value, so a record whose program is 0 must not reach
  // Upload_Uniforms. Program_For never hands one out.
  if (!p.program) return 0;
  GLuint g = p.program;
  auto at = [g](const char *name) { return glGetUniformLocation(g, name); };
  // A uniform that this key's defines leave out gets -1, such as u_has_texture in a specialised
  // program. OpenGL ignores writes to -1, so Upload_Uniforms can send most values without asking
  // which kind of program it has.
  p.world = at("u_world");
  p.view = at("u_view");
  p.projection = at("u_projection");
  p.normal_matrix = at("u_normal_matrix");
  p.eye = at("u_eye");
  p.viewport = at("u_viewport");
  p.y_sign = at("u_y_sign");
  p.mat_diffuse = at("u_mat_diffuse");
  p.mat_ambient = at("u_mat_ambient");
  p.mat_specular = at("u_mat_specular");
  p.mat_emissive = at("u_mat_emissive");
  p.mat_power = at("u_mat_power");
  p.global_ambient = at("u_global_ambient");
  p.sources = at("u_sources");
  p.light_count = at("u_light_count");
  p.fog_range = at("u_fog_range");
  p.fog_colour = at("u_fog_colour");
  p.texture = at("u_texture");
  p.has_texture = at("u_has_texture");
  p.colour_stage = at("u_colour_stage");
  p.alpha_stage = at("u_alpha_stage");
  p.texture_factor = at("u_texture_factor");
  p.alpha_func = at("u_alpha_func");
  p.alpha_ref = at("u_alpha_ref");
  // GLSL 3.30 cannot name a binding point in the source, so the block is tied to point 0 here,
  // once per program.
  GLuint block = glGetUniformBlockIndex(g, "Lights");
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(g, block, 0);
  // The sampler is set once for the program's lifetime, as the fixed pipeline's texture is read
  // from unit 0. The program has to be current for the call to reach it.
  glUseProgram(g);
  glUniform1i(p.texture, 0);
  return g;
}

// Returns null only when a general program fails to build. A specialised key falls back by keeping
// just its vertex bits, and since that drops KEY_SPECIALISED the recursion goes one level deep at
// most. Pointers into programs_ stay valid as it grows, because a std::map does not move its
// elements.
Fixed_Program *GL_Device::Program_For(std::uint32_t key) {
  auto found = programs_.find(key);
  if (found != programs_.end()) {
    // An entry with program 0 records an earlier failure, so a bad key costs one compile and one
    // log line and not one per draw.
    if (found->second.program) return &found->second;
    return key & KEY_SPECIALISED ? Program_For(key & KEY_VERTEX_MASK) : nullptr;
  }
  // Past the bound, rare states share the general program rather than grow the driver's memory.
  if (key & KEY_SPECIALISED && specialised_programs_ >= kMax_Specialised_Programs)
    return Program_For(key & KEY_VERTEX_MASK);
  // The entry is made before the build, so it remains even when the build fails.
  Fixed_Program &p = programs_[key];
  // A successful build makes the new program current in OpenGL, so the recorded one no longer
  // holds.
  current_program_ = nullptr;
  // Failed builds count towards the bound as well, since their entries stay in the map.
  if (key & KEY_SPECIALISED) ++specialised_programs_;
  if (!Build_Fixed_Program(key, p)) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "GL_Device::Program_For - Build_Fixed_Program FAILED (key %08x)%s", key,
                 key & KEY_SPECIALISED ? ", drawing with the general program" : "");
    return key & KEY_SPECIALISED ? Program_For(key & KEY_VERTEX_MASK) : nullptr;
  }
  // The keys a run compiles, appended to a file, are what the list in Warm_Programs is refreshed from.
  if (const char *path = std::getenv("ZORUN_PROGRAM_KEYS")) {
    // Only keys that built are written, general ones included, one per line in hexadecimal. A file
    // that cannot be opened is passed over and the draw goes on.
    if (FILE *f = std::fopen(path, "a")) {
      std::fprintf(f, "0x%08x\n", key);
      std::fclose(f);
    }
  }
  return &p;
}

// The programs the game's passes draw with, compiled while the models load so that no pass stalls
// on a compile the first time it draws in play.
void GL_Device::Warm_Programs() {
  // The stage every pass sets: colour the texture times the diffuse, alpha the texture's, no alpha test.
  constexpr std::uint32_t kModulate = KEY_SPECIALISED | (4u | 1u << 3) << KEY_COLOUR_STAGE_SHIFT |
                                      (2u | 1u << 3) << KEY_ALPHA_STAGE_SHIFT | 8u << KEY_ALPHA_FUNC_SHIFT;
  // These bits add up to 0xB2. KEY_DIFFUSE is absent, so the models' colours come from the
  // material and not from the vertices.
  constexpr std::uint32_t kLit_Model = KEY_NORMAL | KEY_UV | KEY_LIGHTING | KEY_SPECULAR_ENABLE;
  // A key helps only if it equals the draw's key bit for bit; one differing bit compiles another
  // program. The first entry works out as 0x081431b2: alpha function 8 at bit 24, alpha field 10
  // at bit 17, colour field 12 at bit 10, the specialised bit, and 0xB2 for the vertex. Each entry
  // takes one of the kMax_Specialised_Programs places.
  static const std::uint32_t kCommon[] = {
      kModulate | kLit_Model,                         // untextured models
      kModulate | kLit_Model | KEY_FOG,               // and under fog
      kModulate | kLit_Model | KEY_FOG | KEY_TEXTURE, // textured models under fog
      kModulate | KEY_DIFFUSE | KEY_UV | KEY_TEXTURE, // sprites, particles and text
  };
  // Set whatever the builds return: a key that fails here is still served by its general program.
  programs_warmed_ = true;
  for (std::uint32_t key : kCommon)
    Program_For(key);
}

namespace {

void Put(float *out, const Gpu_Colour &c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// The layout must match the shader's Light struct member for member: seven vec4 of 16 bytes make
// the 112 that the header asserts. Single values ride in the spare fourth components: the type
// with the position, the range with the direction and the falloff with the attenuation.
void Fill_Light_Block(const Gpu_Light &l, Light_Block &b) {
  Put(b.diffuse, l.diffuse);
  Put(b.specular, l.specular);
  Put(b.ambient, l.ambient);
  b.position[0] = l.position.x;
  b.position[1] = l.position.y;
  b.position[2] = l.position.z;
  b.position[3] = static_cast<float>(l.type);
  b.direction[0] = l.direction.x;
  b.direction[1] = l.direction.y;
  b.direction[2] = l.direction.z;
  b.direction[3] = l.range;
  b.attenuation[0] = l.attenuation0;
  b.attenuation[1] = l.attenuation1;
  b.attenuation[2] = l.attenuation2;
  b.attenuation[3] = l.falloff;
  // The shader compares cosines, so the half angles are converted once per light and not at each
  // vertex. A wider cone has a smaller cosine: a phi of 90 degrees gives cos 45 = 0.707, and a
  // vertex whose cosine from the axis is at or below that gets no light. Above theta's cosine the
  // light is at full strength.
  b.spot[0] = std::cos(l.theta * 0.5f);
  b.spot[1] = std::cos(l.phi * 0.5f);
  b.spot[2] = b.spot[3] = 0.0f;
}

} // namespace

// Enabled lights are packed to the front: with only lights 0 and 5 on, they become blocks 0 and 1
// and the count is 2, so the shader's loop meets no gaps. It has to run before Upload_Uniforms,
// which sends the count worked out here.
void GL_Device::Upload_Lights() {
  // GPU_MAX_LIGHTS must not exceed the 32 entries of the shader's u_lights array.
  Light_Block blocks[GPU_MAX_LIGHTS];
  int count = 0;
  for (std::uint32_t i = 0; i < GPU_MAX_LIGHTS; ++i)
    if (state_.light_enabled[i]) Fill_Light_Block(state_.lights[i], blocks[count++]);
  light_count_ = count;
  glBindBuffer(GL_UNIFORM_BUFFER, lights_ubo_);
  // With no light enabled the buffer keeps its old contents, which a count of 0 stops the shader
  // from reading.
  if (count) glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(Light_Block) * count), blocks);
  // The blocks live in one buffer shared by the programs, but the count is a uniform of each, so
  // the version moves to make each program fetch it again.
  versions_[U_LIGHTS]++;
  lights_dirty_ = false;
}

// The program p describes must already be current. Each group is sent when p's last seen version
// differs from the device's. A new program has seen 0 everywhere, so the device's versions must
// not be 0 or its first upload would be skipped.
void GL_Device::Upload_Uniforms(Fixed_Program &p) {
  const Gpu_State &s = state_;
  if (p.seen[U_TRANSFORM] != versions_[U_TRANSFORM]) {
    glUniformMatrix4fv(p.world, 1, GL_FALSE, &s.world.m[0][0]);
    if (p.normal_matrix >= 0) { // lit programs only
      glm::mat4 world = glm::make_mat4(&s.world.m[0][0]);
      // Normals need the inverse transpose to stay at right angles to a surface under uneven
      // scaling: a world that stretches x by 2 must shrink a normal's x by half. The shader
      // restores the length.
      glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(world)));
      glUniformMatrix3fv(p.normal_matrix, 1, GL_FALSE, &normal[0][0]);
    }
    p.seen[U_TRANSFORM] = versions_[U_TRANSFORM];
  }
  if (p.seen[U_CAMERA] != versions_[U_CAMERA]) {
    glUniformMatrix4fv(p.view, 1, GL_FALSE, &s.view.m[0][0]);
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, &s.projection.m[0][0]);
    if (p.eye >= 0) {
      // The inverse of the view matrix takes the view's origin back to the world, so its last
      // column is the camera's position. A view that only moves the world by (0, 0, 5) gives an
      // eye at (0, 0, -5).
      glm::mat4 eye = glm::inverse(glm::make_mat4(&s.view.m[0][0]));
      glUniform3f(p.eye, eye[3][0], eye[3][1], eye[3][2]);
    }
    p.seen[U_CAMERA] = versions_[U_CAMERA];
  }
  if (p.seen[U_VIEWPORT] != versions_[U_VIEWPORT]) {
    // The shader divides by width and height for pre-transformed vertices, so an empty side is
    // sent as 1.
    glUniform4f(p.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                static_cast<float>(viewport_.width ? viewport_.width : 1),
                static_cast<float>(viewport_.height ? viewport_.height : 1));
    // The sign travels with the viewport group, so a switch between window and texture must move
    // U_VIEWPORT's version even if the rectangle stays the same.
    glUniform1f(p.y_sign, Drawing_To_Texture() ? -1.0f : 1.0f);
    p.seen[U_VIEWPORT] = versions_[U_VIEWPORT];
  }
  // This group also carries the ambient, COLORVERTEX and material source render states, so a
  // change to one of those must move U_MATERIAL's version too.
  if (p.seen[U_MATERIAL] != versions_[U_MATERIAL]) {
    const Gpu_Material &m = s.material;
    glUniform4fv(p.mat_diffuse, 1, &m.diffuse.r);
    glUniform4fv(p.mat_ambient, 1, &m.ambient.r);
    glUniform4fv(p.mat_specular, 1, &m.specular.r);
    glUniform4fv(p.mat_emissive, 1, &m.emissive.r);
    glUniform1f(p.mat_power, m.power);
    float ambient[4];
    Colour_Of(s.render[GPU_RS_AMBIENT], ambient);
    glUniform4fv(p.global_ambient, 1, ambient);
    bool vertex = s.render[GPU_RS_COLORVERTEX] != 0;
    // With COLORVERTEX off, each source is 0 and the material is used. With it on, the state's
    // number goes out as it is, and the shader still falls back to the material when the vertex
    // lacks that colour.
    auto source = [&](Gpu_Render_State st) { return vertex ? static_cast<GLint>(s.render[st]) : 0; };
    glUniform4i(p.sources, source(GPU_RS_DIFFUSEMATERIALSOURCE), source(GPU_RS_SPECULARMATERIALSOURCE),
                source(GPU_RS_AMBIENTMATERIALSOURCE), source(GPU_RS_EMISSIVEMATERIALSOURCE));
    p.seen[U_MATERIAL] = versions_[U_MATERIAL];
  }
  if (p.seen[U_LIGHTS] != versions_[U_LIGHTS]) {
    glUniform1i(p.light_count, light_count_);
    p.seen[U_LIGHTS] = versions_[U_LIGHTS];
  }
  if (p.seen[U_FOG] != versions_[U_FOG]) {
    // Render states are 32-bit integers; these two hold the bits of a float, so they are
    // reinterpreted and not converted.
    float start = As_Float(s.render[GPU_RS_FOGSTART]), end = As_Float(s.render[GPU_RS_FOGEND]);
    if (end == start) end = start + 1e-6f;
    // The shader computes (end - depth) / (end - start): with a range of 10 to 50, a vertex at
    // depth 30 gets 0.5, an even mix of its own colour and the fog's.
    glUniform2f(p.fog_range, start, end);
    float colour[4];
    Colour_Of(s.render[GPU_RS_FOGCOLOR], colour);
    glUniform4fv(p.fog_colour, 1, colour);
    p.seen[U_FOG] = versions_[U_FOG];
  }
  if (p.seen[U_STAGE] != versions_[U_STAGE]) {
    // Only stage 0 is sent. In a specialised program the two stage uniforms do not exist and their
    // calls do nothing, but the texture factor is still read from here.
    const std::uint32_t *t = s.stage[0];
    glUniform3i(p.colour_stage, static_cast<GLint>(t[GPU_TSS_COLOROP]), static_cast<GLint>(t[GPU_TSS_COLORARG1]),
                static_cast<GLint>(t[GPU_TSS_COLORARG2]));
    glUniform3i(p.alpha_stage, static_cast<GLint>(t[GPU_TSS_ALPHAOP]), static_cast<GLint>(t[GPU_TSS_ALPHAARG1]),
                static_cast<GLint>(t[GPU_TSS_ALPHAARG2]));
    float factor[4];
    Colour_Of(s.render[GPU_RS_TEXTUREFACTOR], factor);
    glUniform4fv(p.texture_factor, 1, factor);
    p.seen[U_STAGE] = versions_[U_STAGE];
  }
  if (p.seen[U_ALPHA] != versions_[U_ALPHA]) {
    // A disabled test goes out as the comparison that always passes, so the shader needs no
    // separate switch.
    glUniform1i(p.alpha_func, s.render[GPU_RS_ALPHATESTENABLE] ? static_cast<GLint>(s.render[GPU_RS_ALPHAFUNC])
                                                               : static_cast<GLint>(GPU_CMP_ALWAYS));
    // Only the low byte counts, and it stays on the 0 to 255 scale the shader compares in: 0x180
    // is sent as 128.
    glUniform1f(p.alpha_ref, static_cast<float>(s.render[GPU_RS_ALPHAREF] & 0xFF));
    p.seen[U_ALPHA] = versions_[U_ALPHA];
  }
}

// A draw through an effect: its program and texture, position and normal from the stream.
bool GL_Device::Prepare_Effect(GLuint buffer, std::uint32_t offset, std::uint32_t stride) {
  std::uint32_t fvf = state_.fvf;
  // Effects transform plain three-float positions themselves, so other position kinds are refused,
  // before any binding has changed. The caller must have set effect_ by then.
  if ((fvf & GPU_FVF_POSITION_MASK) != GPU_FVF_XYZ) return false;
  Bind_Target();
  if (raster_dirty_) Apply_Raster();
  effect_->Use(Drawing_To_Texture() ? -1.0f : 1.0f);
  // Use made the effect's program current, so the next fixed-function draw has to select its own
  // again.
  current_program_ = nullptr;
  // Made once, on first use. A sampler object overrides the texture's own settings, and plain
  // linear minification reads only the base level, so the texture needs no mipmaps.
  if (!effect_sampler_) {
    glGenSamplers(1, &effect_sampler_);
    glSamplerParameteri(effect_sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(effect_sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(effect_sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(effect_sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  GL_Texture *t = static_cast<GL_Texture *>(effect_->Texture());
  // Reading a texture while drawing into it is undefined in OpenGL, so the effect draws without
  // its texture in that case.
  if (t && t->Is_Target() && t == state_.render_target) t = nullptr;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t ? t->Name() : 0);
  glBindSampler(0, effect_sampler_);
  // No texture bears the name ~0u, so the fixed pipeline's next comparison fails and it binds its
  // own again.
  bound_texture_ = ~0u;
  sampler_dirty_ = true;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // With a buffer bound to GL_ARRAY_BUFFER, the pointer argument is a byte offset into it.
  // glVertexAttribPointer records the buffer bound at that moment, so the binding above must come
  // first.
  auto pointer = [](std::uintptr_t a) { return reinterpret_cast<const void *>(a); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), pointer(offset));
  if (fvf & GPU_FVF_NORMAL) {
    glEnableVertexAttribArray(1);
    // The normal follows the three position floats, 12 bytes in: with a stride of 32, vertex 2 has
    // its normal at offset + 76.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), pointer(offset + 12u));
  } else {
    glDisableVertexAttribArray(1);
    // Without normals in the stream the shader reads this constant, facing along z, in place of
    // whatever value was left there.
    glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);
  }
  // The fixed layout's colour and texture coordinate attributes share this vertex array. Left
  // enabled, they would still fetch from the buffer of an earlier draw.
  for (GLuint a = 2; a <= 4; ++a)
    glDisableVertexAttribArray(a);
  bound_layout_buffer_ = 0; // the fixed pipeline lays out its own attributes again
  return true;
}

// The output is set to null before the compile, so a failed call leaves no stale pointer behind.
// On success the new effect owns the program and deletes it in its destructor.
GPU_RESULT GL_Device::Create_Effect(const char *source, Gpu_Effect **out) {
  if (!out || !source) return GPU_E_INVALIDCALL;
  *out = nullptr;
  GLuint program = Link_Effect(source);
  current_program_ = nullptr;
  if (!program) return GPU_E_FAIL;
  *out = new GL_Effect(program);
  return GPU_OK;
}

// Only the pointer is kept, so the effect has to outlive its use here; passing null clears it. The
// effect's program and values are not sent until Prepare_Effect runs for a draw.
GPU_RESULT GL_Device::Begin_Effect(Gpu_Effect *effect) {
  effect_ = static_cast<GL_Effect *>(effect);
  // The fixed pipeline takes its program, texture and sampler back at its next draw.
  current_program_ = nullptr;
  bound_texture_ = ~0u;
  sampler_dirty_ = true;
  bound_layout_buffer_ = 0;
  return GPU_OK;
}

} // namespace gpu_gl
