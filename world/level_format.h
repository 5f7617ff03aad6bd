// The level file "<game folder>Levels\<n>.dat": three sections (map objects, zones, waypoints), each a
// little-endian u32 byte length followed by its fixed-size records, the whole file scrambled with the
// level descrambling table (shell/cipher_tables.h).
//
// This header is the one description of the records that both the data generator (which writes the
// levels) and the level loader use. The structs mirror the file layout byte for byte, for
// documentation and for the static_asserts below; the bytes themselves are always read and written
// field by field through Level_Visit_* and the Level_Read_* / Level_Write_* helpers, never cast.
//
// Bytes that no field names are written as 0 and ignored when read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "shell/cipher_tables.h"

constexpr std::size_t LEVEL_MAP_OBJECT_SIZE = 1200;
constexpr std::size_t LEVEL_ZONE_SIZE = 372;
constexpr std::size_t LEVEL_WAYPOINT_SIZE = 36;
constexpr int LEVEL_MAX_PATHS = 55;
constexpr int LEVEL_ATTRACT_PATH = 40; // attract play starts on this path at order 0
constexpr int LEVEL_WAYTACK_PATH = 51; // the detour path that blocked aliens follow
constexpr int LEVEL_MAX_DECK_ID = 499;
constexpr int LEVEL_MAX_GROUP = 49;
constexpr int LEVEL_TYPE_COUNT = 202; // object types are mesh numbers 0..201

struct Level_Vec3 {
  float x, y, z;
};

// The Direct3D 9 material record: diffuse, ambient, specular and emissive RGBA, then the power.
struct Level_Material {
  float diffuse[4];
  float ambient[4];
  float specular[4];
  float emissive[4];
  float power;
};
static_assert(sizeof(Level_Material) == 68);

// The Direct3D 9 light record (type 1 point, 2 spot, 3 directional).
struct Level_Light {
  std::int32_t type;
  float diffuse[4];
  float specular[4];
  float ambient[4];
  Level_Vec3 position;
  Level_Vec3 direction;
  float range, falloff, attenuation_0, attenuation_1, attenuation_2, theta, phi;
};
static_assert(sizeof(Level_Light) == 104);

// One structure, asteroid, cloud or alien spawner of the level.
//
// Alien spawners (types 29..43) hand these fields to the aliens module, in the order of its
// Spawn_From_Map arguments: position +12, scale +36, energy +452, score value +872, group seed +888,
// speed +892, behaviour +1052, drop value +896, drop count +904, path +908, laps +912, point limit +1056,
// retreat after +1060, boss +839, attack range +1064, material +120, tail effect +1068, effect colour
// (the second material's diffuse RGBA) +188, accessory +1072, seeks player +1084, invulnerable +844.
// The alien is released once the spawner's world box reaches below the z of +884.
struct Level_Map_Object {
  std::uint8_t unread_0[8];
  std::int32_t type; // mesh number
  Level_Vec3 position;
  std::uint8_t unread_24[12];
  Level_Vec3 scale;
  std::uint8_t unread_48[48];
  Level_Vec3 direction;
  Level_Vec3 rotation_axis; // clouds: the third vector of Cloud::Spawn
  Level_Material material_1;
  Level_Material material_2; // clouds take its diffuse red, green, blue; spawners its diffuse as effect colour
  std::uint8_t unread_256[68];
  std::uint8_t has_light;
  std::uint8_t unread_325[3];
  float flicker_rate;
  Level_Vec3 light_offset;
  Level_Light light;
  std::uint8_t rebound;
  std::uint8_t target;
  std::uint8_t carried_450;
  std::uint8_t unread_451;
  float energy; // 0 or less: derived from the scale
  float full_energy;
  float motion_rate; // asteroids: speed factor
  std::int32_t motion_code;
  std::uint8_t gravity;
  std::uint8_t shadow;
  std::uint8_t unread_470[2];
  float amplitude;
  float base_angle;
  float spin_frequency;
  float spin_amplitude;
  std::uint8_t unread_488[4];
  std::uint32_t cloud_value;
  float motion_phase;
  std::int32_t value; // crate or teleport target level, statistics value, reactor meltdown value
  std::uint8_t unread_504[16];
  float flash_phase;
  float flash_rate;
  std::uint8_t unread_528[304];
  std::uint8_t invulnerable;
  std::uint8_t ship_solid;
  std::uint8_t carried_834;
  std::uint8_t melt;
  std::uint8_t scorch;
  std::uint8_t carried_837;
  std::uint8_t unread_838;
  std::uint8_t spawner_boss;
  std::uint8_t collision_byte;
  std::uint8_t collidable;
  std::uint8_t sway;
  std::uint8_t light_shadow;
  std::uint8_t spawner_invulnerable;
  std::uint8_t unread_845[19];
  std::int32_t carried_864;
  std::int32_t carried_868;
  float points; // score; asteroids: value argument
  float trigger_distance;
  float scorch_depth;
  float spawner_trigger;
  std::int32_t spawner_group_seed;
  float spawner_speed;
  std::int32_t spawner_drop_value;
  float carried_900;
  std::int32_t spawner_drop_count;
  std::int32_t spawner_path;
  std::int32_t spawner_laps;
  std::uint8_t unread_916[108];
  std::int32_t type_parameter;
  std::int32_t spin; // nonzero: base angle and rotation axis turn the brick
  std::int32_t carried_1032;
  std::int32_t carried_1036;
  std::int32_t carried_1040;
  std::int32_t deck_id;
  std::int32_t group;
  std::int32_t behaviour;
  std::int32_t spawner_point_limit;
  float spawner_retreat_after;
  float spawner_attack_range;
  std::int32_t spawner_tail_effect;
  std::int32_t spawner_accessory; // 0 none, 4 force field
  std::uint8_t unread_1076[4];
  std::int32_t level; // must equal the file's number
  std::int32_t spawner_seeks_player;
  std::uint8_t unread_1088[112];
};

static_assert(sizeof(Level_Map_Object) == LEVEL_MAP_OBJECT_SIZE);
static_assert(offsetof(Level_Map_Object, type) == 8 && offsetof(Level_Map_Object, position) == 12);
static_assert(offsetof(Level_Map_Object, scale) == 36 && offsetof(Level_Map_Object, direction) == 96);
static_assert(offsetof(Level_Map_Object, rotation_axis) == 108 && offsetof(Level_Map_Object, material_1) == 120);
static_assert(offsetof(Level_Map_Object, material_2) == 188 && offsetof(Level_Map_Object, has_light) == 324);
static_assert(offsetof(Level_Map_Object, flicker_rate) == 328 && offsetof(Level_Map_Object, light_offset) == 332);
static_assert(offsetof(Level_Map_Object, light) == 344 && offsetof(Level_Map_Object, rebound) == 448);
static_assert(offsetof(Level_Map_Object, target) == 449 && offsetof(Level_Map_Object, energy) == 452);
static_assert(offsetof(Level_Map_Object, full_energy) == 456 && offsetof(Level_Map_Object, motion_rate) == 460);
static_assert(offsetof(Level_Map_Object, motion_code) == 464 && offsetof(Level_Map_Object, gravity) == 468);
static_assert(offsetof(Level_Map_Object, shadow) == 469 && offsetof(Level_Map_Object, amplitude) == 472);
static_assert(offsetof(Level_Map_Object, base_angle) == 476 && offsetof(Level_Map_Object, spin_frequency) == 480);
static_assert(offsetof(Level_Map_Object, spin_amplitude) == 484 && offsetof(Level_Map_Object, cloud_value) == 492);
static_assert(offsetof(Level_Map_Object, motion_phase) == 496 && offsetof(Level_Map_Object, value) == 500);
static_assert(offsetof(Level_Map_Object, flash_phase) == 520 && offsetof(Level_Map_Object, flash_rate) == 524);
static_assert(offsetof(Level_Map_Object, invulnerable) == 832 && offsetof(Level_Map_Object, spawner_boss) == 839);
static_assert(offsetof(Level_Map_Object, collidable) == 841 && offsetof(Level_Map_Object, spawner_invulnerable) == 844);
static_assert(offsetof(Level_Map_Object, carried_864) == 864 && offsetof(Level_Map_Object, points) == 872);
static_assert(offsetof(Level_Map_Object, trigger_distance) == 876 &&
              offsetof(Level_Map_Object, spawner_trigger) == 884);
static_assert(offsetof(Level_Map_Object, spawner_group_seed) == 888 && offsetof(Level_Map_Object, carried_900) == 900);
static_assert(offsetof(Level_Map_Object, spawner_laps) == 912 && offsetof(Level_Map_Object, type_parameter) == 1024);
static_assert(offsetof(Level_Map_Object, spin) == 1028 && offsetof(Level_Map_Object, deck_id) == 1044);
static_assert(offsetof(Level_Map_Object, group) == 1048 && offsetof(Level_Map_Object, behaviour) == 1052);
static_assert(offsetof(Level_Map_Object, spawner_point_limit) == 1056);
static_assert(offsetof(Level_Map_Object, spawner_accessory) == 1072 && offsetof(Level_Map_Object, level) == 1080);
static_assert(offsetof(Level_Map_Object, spawner_seeks_player) == 1084);

// A stretch of the level from its scroll distance on; neighbouring zones blend.
struct Level_Zone {
  std::uint32_t unread_0;
  float distance; // strictly increasing from zone to zone
  std::uint8_t unread_8[4];
  float sun_colour_1[4];
  float sun_colour_2[4];
  float space_colour[4];
  float sun_brightness;
  std::int32_t asteroids; // 90 or more: an asteroid storm
  char description[128];  // shown once as the scroll enters the zone; '*' breaks lines in training
  std::int32_t dust;
  std::int32_t stars;
  std::uint8_t unread_204[8];
  std::int32_t restart_level; // first zone only
  std::uint8_t unread_216[20];
  float scroll_hold;
  float half_width;
  float unread_244;
  float view_margin;
  float boss_time;
  float gravity; // the pull towards the deck; nonzero makes the ship hover and drive itself (with hold)
  std::uint8_t unread_260[16];
  Level_Vec3 sun_position;
  std::uint8_t unread_288[48];
  std::uint8_t description_shown; // run-time, 0 in the file
  std::uint8_t overhead_view;     // first zone only
  std::uint8_t unread_338[26];
  std::uint32_t next_link, prev_link; // run-time, 0 in the file
};

static_assert(sizeof(Level_Zone) == LEVEL_ZONE_SIZE);
static_assert(offsetof(Level_Zone, distance) == 4 && offsetof(Level_Zone, sun_colour_1) == 12);
static_assert(offsetof(Level_Zone, sun_colour_2) == 28 && offsetof(Level_Zone, space_colour) == 44);
static_assert(offsetof(Level_Zone, sun_brightness) == 60 && offsetof(Level_Zone, asteroids) == 64);
static_assert(offsetof(Level_Zone, description) == 68 && offsetof(Level_Zone, dust) == 196);
static_assert(offsetof(Level_Zone, stars) == 200 && offsetof(Level_Zone, restart_level) == 212);
static_assert(offsetof(Level_Zone, scroll_hold) == 236 && offsetof(Level_Zone, half_width) == 240);
static_assert(offsetof(Level_Zone, view_margin) == 248 && offsetof(Level_Zone, boss_time) == 252);
static_assert(offsetof(Level_Zone, gravity) == 256);
static_assert(offsetof(Level_Zone, sun_position) == 276 && offsetof(Level_Zone, description_shown) == 336);
static_assert(offsetof(Level_Zone, overhead_view) == 337 && offsetof(Level_Zone, next_link) == 364);

struct Level_Waypoint {
  std::int32_t order;       // 0..count-1 on its path, no gaps
  std::int32_t path;        // 0..54
  std::int32_t branch_path; // -1 ordinary, else the path a switch leads to
  std::int32_t branch_order;
  Level_Vec3 position;
  std::uint8_t unread_28[8];
};

static_assert(sizeof(Level_Waypoint) == LEVEL_WAYPOINT_SIZE);
static_assert(offsetof(Level_Waypoint, branch_order) == 12 && offsetof(Level_Waypoint, position) == 16);

// ---- field walkers: one list of fields serves reading and writing -------------------------------

// The visitor is called as visit(offset, field) for every named field; fields are int32, uint32,
// float, uint8, char arrays, Level_Vec3, float[4], Level_Material and Level_Light. The record may be
// const (writing) or not (reading).
template <class Record, class Visit> void Level_Visit_Map_Object(Record &m, Visit &&visit) {
  static_assert(std::is_same_v<std::remove_const_t<Record>, Level_Map_Object>);
#define ZORUN_LEVEL_FIELD(f) visit(offsetof(Level_Map_Object, f), m.f)
  ZORUN_LEVEL_FIELD(type);
  ZORUN_LEVEL_FIELD(position);
  ZORUN_LEVEL_FIELD(scale);
  ZORUN_LEVEL_FIELD(direction);
  ZORUN_LEVEL_FIELD(rotation_axis);
  ZORUN_LEVEL_FIELD(material_1);
  ZORUN_LEVEL_FIELD(material_2);
  ZORUN_LEVEL_FIELD(has_light);
  ZORUN_LEVEL_FIELD(flicker_rate);
  ZORUN_LEVEL_FIELD(light_offset);
  ZORUN_LEVEL_FIELD(light);
  ZORUN_LEVEL_FIELD(rebound);
  ZORUN_LEVEL_FIELD(target);
  ZORUN_LEVEL_FIELD(carried_450);
  ZORUN_LEVEL_FIELD(energy);
  ZORUN_LEVEL_FIELD(full_energy);
  ZORUN_LEVEL_FIELD(motion_rate);
  ZORUN_LEVEL_FIELD(motion_code);
  ZORUN_LEVEL_FIELD(gravity);
  ZORUN_LEVEL_FIELD(shadow);
  ZORUN_LEVEL_FIELD(amplitude);
  ZORUN_LEVEL_FIELD(base_angle);
  ZORUN_LEVEL_FIELD(spin_frequency);
  ZORUN_LEVEL_FIELD(spin_amplitude);
  ZORUN_LEVEL_FIELD(cloud_value);
  ZORUN_LEVEL_FIELD(motion_phase);
  ZORUN_LEVEL_FIELD(value);
  ZORUN_LEVEL_FIELD(flash_phase);
  ZORUN_LEVEL_FIELD(flash_rate);
  ZORUN_LEVEL_FIELD(invulnerable);
  ZORUN_LEVEL_FIELD(ship_solid);
  ZORUN_LEVEL_FIELD(carried_834);
  ZORUN_LEVEL_FIELD(melt);
  ZORUN_LEVEL_FIELD(scorch);
  ZORUN_LEVEL_FIELD(carried_837);
  ZORUN_LEVEL_FIELD(spawner_boss);
  ZORUN_LEVEL_FIELD(collision_byte);
  ZORUN_LEVEL_FIELD(collidable);
  ZORUN_LEVEL_FIELD(sway);
  ZORUN_LEVEL_FIELD(light_shadow);
  ZORUN_LEVEL_FIELD(spawner_invulnerable);
  ZORUN_LEVEL_FIELD(carried_864);
  ZORUN_LEVEL_FIELD(carried_868);
  ZORUN_LEVEL_FIELD(points);
  ZORUN_LEVEL_FIELD(trigger_distance);
  ZORUN_LEVEL_FIELD(scorch_depth);
  ZORUN_LEVEL_FIELD(spawner_trigger);
  ZORUN_LEVEL_FIELD(spawner_group_seed);
  ZORUN_LEVEL_FIELD(spawner_speed);
  ZORUN_LEVEL_FIELD(spawner_drop_value);
  ZORUN_LEVEL_FIELD(carried_900);
  ZORUN_LEVEL_FIELD(spawner_drop_count);
  ZORUN_LEVEL_FIELD(spawner_path);
  ZORUN_LEVEL_FIELD(spawner_laps);
  ZORUN_LEVEL_FIELD(type_parameter);
  ZORUN_LEVEL_FIELD(spin);
  ZORUN_LEVEL_FIELD(carried_1032);
  ZORUN_LEVEL_FIELD(carried_1036);
  ZORUN_LEVEL_FIELD(carried_1040);
  ZORUN_LEVEL_FIELD(deck_id);
  ZORUN_LEVEL_FIELD(group);
  ZORUN_LEVEL_FIELD(behaviour);
  ZORUN_LEVEL_FIELD(spawner_point_limit);
  ZORUN_LEVEL_FIELD(spawner_retreat_after);
  ZORUN_LEVEL_FIELD(spawner_attack_range);
  ZORUN_LEVEL_FIELD(spawner_tail_effect);
  ZORUN_LEVEL_FIELD(spawner_accessory);
  ZORUN_LEVEL_FIELD(level);
  ZORUN_LEVEL_FIELD(spawner_seeks_player);
#undef ZORUN_LEVEL_FIELD
}

template <class Record, class Visit> void Level_Visit_Zone(Record &z, Visit &&visit) {
  static_assert(std::is_same_v<std::remove_const_t<Record>, Level_Zone>);
#define ZORUN_LEVEL_FIELD(f) visit(offsetof(Level_Zone, f), z.f)
  ZORUN_LEVEL_FIELD(distance);
  ZORUN_LEVEL_FIELD(sun_colour_1);
  ZORUN_LEVEL_FIELD(sun_colour_2);
  ZORUN_LEVEL_FIELD(space_colour);
  ZORUN_LEVEL_FIELD(sun_brightness);
  ZORUN_LEVEL_FIELD(asteroids);
  ZORUN_LEVEL_FIELD(description);
  ZORUN_LEVEL_FIELD(dust);
  ZORUN_LEVEL_FIELD(stars);
  ZORUN_LEVEL_FIELD(restart_level);
  ZORUN_LEVEL_FIELD(scroll_hold);
  ZORUN_LEVEL_FIELD(half_width);
  ZORUN_LEVEL_FIELD(unread_244);
  ZORUN_LEVEL_FIELD(view_margin);
  ZORUN_LEVEL_FIELD(boss_time);
  ZORUN_LEVEL_FIELD(gravity);
  ZORUN_LEVEL_FIELD(sun_position);
  ZORUN_LEVEL_FIELD(overhead_view);
#undef ZORUN_LEVEL_FIELD
}

template <class Record, class Visit> void Level_Visit_Waypoint(Record &w, Visit &&visit) {
  static_assert(std::is_same_v<std::remove_const_t<Record>, Level_Waypoint>);
  visit(offsetof(Level_Waypoint, order), w.order);
  visit(offsetof(Level_Waypoint, path), w.path);
  visit(offsetof(Level_Waypoint, branch_path), w.branch_path);
  visit(offsetof(Level_Waypoint, branch_order), w.branch_order);
  visit(offsetof(Level_Waypoint, position), w.position);
}

// ---- little-endian field access ----------------------------------------------------------------

namespace level_bytes {
inline void Put_U32(unsigned char *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint32_t Get_U32(const unsigned char *p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct Writer {
  unsigned char *out;
  void operator()(std::size_t at, std::uint8_t v) const { out[at] = v; }
  void operator()(std::size_t at, std::int32_t v) const { Put_U32(out + at, static_cast<std::uint32_t>(v)); }
  void operator()(std::size_t at, std::uint32_t v) const { Put_U32(out + at, v); }
  void operator()(std::size_t at, float v) const {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    Put_U32(out + at, u);
  }
  template <std::size_t N> void operator()(std::size_t at, const char (&s)[N]) const { std::memcpy(out + at, s, N); }
  template <std::size_t N> void operator()(std::size_t at, const float (&f)[N]) const {
    for (std::size_t i = 0; i < N; ++i) (*this)(at + 4 * i, f[i]);
  }
  void operator()(std::size_t at, const Level_Vec3 &v) const {
    (*this)(at, v.x);
    (*this)(at + 4, v.y);
    (*this)(at + 8, v.z);
  }
  void operator()(std::size_t at, const Level_Material &m) const {
    (*this)(at + offsetof(Level_Material, diffuse), m.diffuse);
    (*this)(at + offsetof(Level_Material, ambient), m.ambient);
    (*this)(at + offsetof(Level_Material, specular), m.specular);
    (*this)(at + offsetof(Level_Material, emissive), m.emissive);
    (*this)(at + offsetof(Level_Material, power), m.power);
  }
  void operator()(std::size_t at, const Level_Light &l) const {
    (*this)(at + offsetof(Level_Light, type), l.type);
    (*this)(at + offsetof(Level_Light, diffuse), l.diffuse);
    (*this)(at + offsetof(Level_Light, specular), l.specular);
    (*this)(at + offsetof(Level_Light, ambient), l.ambient);
    (*this)(at + offsetof(Level_Light, position), l.position);
    (*this)(at + offsetof(Level_Light, direction), l.direction);
    const float tail[7] = {l.range, l.falloff, l.attenuation_0, l.attenuation_1, l.attenuation_2, l.theta, l.phi};
    (*this)(at + offsetof(Level_Light, range), tail);
  }
};

struct Reader {
  const unsigned char *in;
  void operator()(std::size_t at, std::uint8_t &v) const { v = in[at]; }
  void operator()(std::size_t at, std::int32_t &v) const { v = static_cast<std::int32_t>(Get_U32(in + at)); }
  void operator()(std::size_t at, std::uint32_t &v) const { v = Get_U32(in + at); }
  void operator()(std::size_t at, float &v) const {
    const std::uint32_t u = Get_U32(in + at);
    std::memcpy(&v, &u, 4);
  }
  template <std::size_t N> void operator()(std::size_t at, char (&s)[N]) const {
    std::memcpy(s, in + at, N);
    s[N - 1] = '\0'; // a text that fills its field is cut, never left unterminated
  }
  template <std::size_t N> void operator()(std::size_t at, float (&f)[N]) const {
    for (std::size_t i = 0; i < N; ++i) (*this)(at + 4 * i, f[i]);
  }
  void operator()(std::size_t at, Level_Vec3 &v) const {
    (*this)(at, v.x);
    (*this)(at + 4, v.y);
    (*this)(at + 8, v.z);
  }
  void operator()(std::size_t at, Level_Material &m) const {
    (*this)(at + offsetof(Level_Material, diffuse), m.diffuse);
    (*this)(at + offsetof(Level_Material, ambient), m.ambient);
    (*this)(at + offsetof(Level_Material, specular), m.specular);
    (*this)(at + offsetof(Level_Material, emissive), m.emissive);
    (*this)(at + offsetof(Level_Material, power), m.power);
  }
  void operator()(std::size_t at, Level_Light &l) const {
    (*this)(at + offsetof(Level_Light, type), l.type);
    (*this)(at + offsetof(Level_Light, diffuse), l.diffuse);
    (*this)(at + offsetof(Level_Light, specular), l.specular);
    (*this)(at + offsetof(Level_Light, ambient), l.ambient);
    (*this)(at + offsetof(Level_Light, position), l.position);
    (*this)(at + offsetof(Level_Light, direction), l.direction);
    float tail[7];
    (*this)(at + offsetof(Level_Light, range), tail);
    l.range = tail[0];
    l.falloff = tail[1];
    l.attenuation_0 = tail[2];
    l.attenuation_1 = tail[3];
    l.attenuation_2 = tail[4];
    l.theta = tail[5];
    l.phi = tail[6];
  }
};
} // namespace level_bytes

// Record <-> bytes. The byte buffers hold exactly one record (LEVEL_*_SIZE bytes).
inline void Level_Write_Map_Object(const Level_Map_Object &m, unsigned char *out) {
  std::memset(out, 0, LEVEL_MAP_OBJECT_SIZE);
  Level_Visit_Map_Object(m, level_bytes::Writer{out});
}
inline void Level_Read_Map_Object(const unsigned char *in, Level_Map_Object &m) {
  m = Level_Map_Object{};
  Level_Visit_Map_Object(m, level_bytes::Reader{in});
}
inline void Level_Write_Zone(const Level_Zone &z, unsigned char *out) {
  std::memset(out, 0, LEVEL_ZONE_SIZE);
  Level_Visit_Zone(z, level_bytes::Writer{out});
}
inline void Level_Read_Zone(const unsigned char *in, Level_Zone &z) {
  z = Level_Zone{};
  Level_Visit_Zone(z, level_bytes::Reader{in});
}
inline void Level_Write_Waypoint(const Level_Waypoint &w, unsigned char *out) {
  std::memset(out, 0, LEVEL_WAYPOINT_SIZE);
  Level_Visit_Waypoint(w, level_bytes::Writer{out});
}
inline void Level_Read_Waypoint(const unsigned char *in, Level_Waypoint &w) {
  w = Level_Waypoint{};
  Level_Visit_Waypoint(w, level_bytes::Reader{in});
}

// Scrambling of the whole file: stored byte i = (plain byte i + table[i mod 32]) mod 256.
inline void Level_Scramble(unsigned char *bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<unsigned char>(bytes[i] + kLevel_Descramble_Table[i % CIPHER_TABLE_SIZE]);
}
inline void Level_Descramble(unsigned char *bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<unsigned char>(bytes[i] - kLevel_Descramble_Table[i % CIPHER_TABLE_SIZE]);
}

// A whole level in memory, as the three sections hold it.
struct Level_Contents {
  std::vector<Level_Map_Object> objects;
  std::vector<Level_Zone> zones;
  std::vector<Level_Waypoint> waypoints;
};

// Builds the scrambled file bytes.
inline std::vector<unsigned char> Level_Build_File(const Level_Contents &level) {
  const std::size_t m = level.objects.size() * LEVEL_MAP_OBJECT_SIZE;
  const std::size_t z = level.zones.size() * LEVEL_ZONE_SIZE;
  const std::size_t w = level.waypoints.size() * LEVEL_WAYPOINT_SIZE;
  std::vector<unsigned char> bytes(12 + m + z + w, 0);
  unsigned char *p = bytes.data();
  level_bytes::Put_U32(p, static_cast<std::uint32_t>(m));
  p += 4;
  for (const Level_Map_Object &o : level.objects) Level_Write_Map_Object(o, p), p += LEVEL_MAP_OBJECT_SIZE;
  level_bytes::Put_U32(p, static_cast<std::uint32_t>(z));
  p += 4;
  for (const Level_Zone &o : level.zones) Level_Write_Zone(o, p), p += LEVEL_ZONE_SIZE;
  level_bytes::Put_U32(p, static_cast<std::uint32_t>(w));
  p += 4;
  for (const Level_Waypoint &o : level.waypoints) Level_Write_Waypoint(o, p), p += LEVEL_WAYPOINT_SIZE;
  Level_Scramble(bytes.data(), bytes.size());
  return bytes;
}

// Splits already descrambled file bytes into records; false with a reason when a section length
// is not a whole number of records or runs past the end.
inline bool Level_Parse_File(const unsigned char *bytes, std::size_t length, Level_Contents &level,
                             std::string &error) {
  level = Level_Contents{};
  std::size_t at = 0;
  const std::size_t record_sizes[3] = {LEVEL_MAP_OBJECT_SIZE, LEVEL_ZONE_SIZE, LEVEL_WAYPOINT_SIZE};
  const char *names[3] = {"map object", "zone", "waypoint"};
  for (int section = 0; section < 3; ++section) {
    if (at > length || length - at < 4) {
      error = std::string("no length of the ") + names[section] + " section";
      return false;
    }
    const std::size_t bytes_in = level_bytes::Get_U32(bytes + at);
    at += 4;
    if (bytes_in % record_sizes[section] != 0 || bytes_in > length - at) {
      error = std::string("bad length of the ") + names[section] + " section: " + std::to_string(bytes_in);
      return false;
    }
    for (std::size_t i = 0; i < bytes_in / record_sizes[section]; ++i, at += record_sizes[section]) {
      if (section == 0) Level_Read_Map_Object(bytes + at, level.objects.emplace_back());
      if (section == 1) Level_Read_Zone(bytes + at, level.zones.emplace_back());
      if (section == 2) Level_Read_Waypoint(bytes + at, level.waypoints.emplace_back());
    }
  }
  return true;
}
