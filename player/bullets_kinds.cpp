// The 69 bullet kinds as data: each row is what a kind sets on top of the defaults of every spawn.
#include "player/bullets.h"

#include "graphics/asset_ids.h"

// The rows read as cards, one kind to a line or two, so the formatter leaves this file's layout alone.
// clang-format off
namespace {

// A row starts from the defaults and each call sets one property, so a row reads like the kind's card.
struct Row : Bullet_Kind {
  // Each setter is one comma expression: the assignments run left to right and *this, the last
  // operand, is returned for the next call. An omitted argument is stored too, so Sprite(id) after
  // Sprite(id, 0.45f) puts the size back to 0.
  constexpr Row &Sprite(int texture, float size = 0.0f) { return sprite_texture = texture, sprite_size = size, *this; }
  constexpr Row &No_Sprite() { return sprite_texture = 0, *this; }
  constexpr Row &Mesh(int id, float scale) { return mesh_id = id, mesh_scale = scale, *this; }
  // Goes through Mesh for the id and factor, then raises the flag. Mesh does not lower that flag,
  // so a plain Mesh call later in the same row would still leave its scale marked as by size.
  constexpr Row &Mesh_By_Size(int id, float factor) { return Mesh(id, factor), mesh_scale_by_size = 1, *this; }
  // The three values are written together, so changing one means restating the others: row 64
  // repeats 75 and 1 just to raise the life given by Debris_Row from 2 to 10.
  constexpr Row &Flight(float units_per_second, int damage, float life) {
    return speed = units_per_second, strength = damage, lifespan = life, *this;
  }
  // Leaving the index out stores -1, also over an index set earlier in the chain.
  constexpr Row &Ramp(int number, int index = -1) { return ramp = number, ramp_index = index, *this; }
  constexpr Row &Trail(int length, float divisor) { return trail_length = length, trail_divisor = divisor, *this; }
  // With one argument the smoke ramp becomes 0, so a second Blast in a chain drops the smoke of
  // the first unless it is given again.
  constexpr Row &Blast(int explosion, int smoke = 0) { return explosion_ramp = explosion, smoke_ramp = smoke, *this; }
  // Writes both the mode and the factor, so a Fall placed before it is lost. In row 53 Fountain
  // has already stored -1, and the second call replaces it with 0.06 while the mode stays ON.
  constexpr Row &Gravity_On(float factor = -1.0f) { return gravity = Bullet_Kind::ON, gravity_factor = factor, *this; }
  // The factor is left as it was, and Fall in turn leaves the mode alone, so row 3,
  // Laser().Fall(5.0f), ends with gravity OFF and a factor of 5.
  constexpr Row &Gravity_Off() { return gravity = Bullet_Kind::OFF, *this; }
  constexpr Row &Fall(float factor) { return gravity_factor = factor, *this; }
  constexpr Row &Scroll(Bullet_Kind::Scroll_Rule rule = Bullet_Kind::PLAYERS_SIDE) { return scroll = rule, *this; }
  constexpr Row &Alpha() { return alpha = 1, *this; }
  constexpr Row &No_Billboard() { return no_billboard = 1, *this; }
  // A rate of 0 still raises the flag, so passing 0 does not turn shrinking off. A later call only
  // changes the rate, as row 29 does with 0.5 on top of Debris_Row.
  constexpr Row &Shrinks(float rate = 0.0f) { return shrinks = 1, shrink_rate = rate, *this; }
  constexpr Row &No_Smoke() { return no_smoke = 1, *this; }
  constexpr Row &Smoke_4() { return smoke_type = 4, *this; }
  constexpr Row &Max(float length) { return max_direction = length, *this; }
  constexpr Row &Attract(float weight = 1.0f) { return attraction = weight, *this; }
  constexpr Row &Spin(float rate) { return spin = rate, *this; }
  constexpr Row &Glow(int texture, int ramp_number, int index, float scale) {
    return glow_texture = texture, glow_ramp = ramp_number, glow_index = index, glow_scale = scale, *this;
  }
  constexpr Row &Light() { return light = 1, *this; }
  // The kind is the position of another row in Bullet_Kinds: row 12 has a fuse of 0 and a count of
  // 16 of row 5. None of the rows named this way calls Burst itself, so a chain ends after one
  // step; keep that in mind before giving one of them a burst.
  constexpr Row &Burst(float seconds, int count, int spread, int kind, int pattern, float size_factor, float size_add) {
    incendiary = 1, fuse = seconds, burst_count = count, burst_spread = spread, burst_kind = kind;
    return burst_pattern = pattern, burst_size_factor = size_factor, burst_size_add = size_add, *this;
  }
  constexpr Row &Colour_Step(float step, bool cycles = false) {
    return trail_colour_step = step, trail_colour_cycles = cycles ? 1 : 0, *this;
  }
  constexpr Row &Look(Bullet_Kind::Material m) { return material = m, *this; }
  constexpr Row &Shadow() { return shadow = 1, *this; }
};

constexpr int kBullet_0 = 19, kBullet_1 = 20, kBullet_2 = 21, kBullet_3 = 22, kBullet_7 = 104, kBullet_Tail = 109;
// A glow scale below 0 follows the size argument.
constexpr float kGlow_Of_Size = -0.9f;
// Rows 9, 14 and 55 pass this as the index of Glow along with the number of their own ramp; -1 is
// also what Ramp stores when no index is given.
constexpr int kGlow_Of_Index = -1;
constexpr int kRing = 0, kRandom = 1;

using K = Bullet_Kind;

// Returned by value, because the chain ends in a reference to a temporary that dies with the
// return statement. The result can be chained further: row 62 keeps the capsule, material and
// gravity mode but replaces flight, ramp and scroll rule and adds a trail.
constexpr Row Laser() {
  return Row().No_Sprite().Mesh(MESH_CAPSULE_MESH_0, 0.02368f).Flight(80, 4, 0.85f).Ramp(52).Blast(31).Gravity_Off()
      .Max(0.5f).Scroll().No_Billboard().Look(K::LASER);
}
constexpr Row Flame(int texture, float size, float speed, float life, int ramp) {
  return Row().Sprite(texture, size).Flight(speed, 1, life).Ramp(ramp).Blast(28).Alpha().Glow(kBullet_3, 26, 309, 1.0f);
}
// Life is fixed at 2 and the shrink rate at 0 here; rows that need others override them after the
// call. Gravity and smoke type are not touched, so they keep their defaults unless the row sets
// them.
constexpr Row Debris_Row(float speed, int strength, int ramp, int explosion, int smoke) {
  return Row().Flight(speed, strength, 2.0f).Ramp(ramp).Blast(explosion, smoke).Shrinks();
}
// The one ramp number serves as the ramp, the explosion ramp and the smoke ramp, so the three
// match. Row 56 then overrides the trail divisor, gravity factor, shrink rate and colour step.
constexpr Row Fountain(float speed, int strength, float life, int ramp, int trail) {
  return Row().Flight(speed, strength, life).Ramp(ramp).Trail(trail, 1.5f).Blast(ramp, ramp).Gravity_On().Shrinks()
      .No_Smoke().Colour_Step(180);
}
constexpr Row Spinner(float speed) {
  return Row().Sprite(kBullet_7).Flight(speed, 2, 2.0f).Ramp(18).Trail(1, 2.0f).Blast(28).Spin(-500);
}
// Sets both a sprite and a mesh. Rows 5 and 67 share it with lives of 5 and 1, and only row 5 adds
// an attraction weight, of -0.04.
constexpr Row Homing(int strength, float life, K::Material m) {
  return Row().Sprite(kBullet_Tail, 0.45f).Mesh(MESH_ALIEN_MESH_0, 0.0125f).Flight(35, strength, life).Ramp(47, 0)
      .Blast(47).Alpha().Gravity_Off().Shadow().No_Smoke().Smoke_4().Look(m);
}

} // namespace

// A row's position is its kind number, and Burst calls refer to rows by it, so rows may not be
// reordered or removed, and a new one goes at the end; the compiler does not check the numbers in
// the comments. More rows than BULLET_KINDS fail to compile, while fewer leave the last entries at
// their defaults with no error. Each Row is copied into a plain Bullet_Kind, which loses nothing
// because Row adds no fields.
const Bullet_Kind Bullet_Kinds[BULLET_KINDS] = {
    /* 0 */ Laser(),
    /* 1 */ Flame(kBullet_Tail, 0.26f, 100, 2.0f, 18),
    /* 2 */ Row().Flight(20, 5, 2.0f).Ramp(0).Trail(20, 1.1f).Blast(2).Attract(),
    /* 3 */ Laser().Fall(5.0f),
    /* 4 */ Row().Flight(55, 3, 2.0f).Ramp(18).Trail(1, 1.75f).Blast(18).Attract().Scroll().Fall(5.0f),
    /* 5 */ Homing(1, 5.0f, K::HOMING).Attract(-0.04f),
    /* 6 */ Row().Mesh(MESH_ALIEN_MESH_0, 0.015f).Flight(10, 6, 5.0f).Ramp(37).Blast(37, 47).Fall(0.0f)
        .Burst(3.0f, 5, 6, 7, kRing, 1.0f, 0.0f).Look(K::INCENDIARY),
    /* 7 */ Row().Mesh(MESH_ALIEN_MESH_0, 0.0075f).Flight(60, 1, 5.0f).Ramp(37).Blast(37, 37).Fall(0.0f)
        .Look(K::INCENDIARY),
    /* 8 */ Row().Mesh(MESH_ALIEN_MESH_0, 0.005f).Flight(25, 2, 10.0f).Ramp(30).Blast(28, 20).Look(K::DEPTH_CHARGE),
    /* 9 */ Row().Sprite(kBullet_Tail, 0.25f).Flight(30, 20, 5.0f).Ramp(13).Alpha()
        .Glow(kBullet_3, 13, kGlow_Of_Index, 1.0f),
    /* 10 */ Row().Flight(55, 6, 2.0f).Ramp(30).Trail(2, 1.5f).Blast(0, 12).Max(0.5f).Scroll().Fall(2.0f)
        .Burst(120.0f, 0, 0, 42, kRandom, 1.25f, 0.0f),
    /* 11 */ Row().Sprite(kBullet_1).Flight(55, 3, 2.0f).Ramp(48).Trail(1, 1.05f).Blast(48).Max(0.5f).Scroll()
        .Fall(5.0f).Spin(550),
    /* 12 */ Row().Flight(20, 15, 2.0f).Ramp(0).Blast(0, 5).Smoke_4().Burst(0.0f, 16, 0, 5, kRing, 1.0f, 0.0f),
    /* 13 */ Row().Flight(100, 5, 2.0f).Ramp(5).Blast(5, 5).Shrinks(1.0f).Smoke_4(),
    /* 14 */ Row().Flight(40, 200, 2.0f).Ramp(39).Blast(39).No_Billboard()
        .Glow(kBullet_0, 39, kGlow_Of_Index, kGlow_Of_Size),
    /* 15 */ Row().Sprite(kBullet_7).Flight(55, 6, 2.0f).Ramp(9).Trail(1, 1.5f).Blast(21, 21).Max(0.5f)
        .Scroll().Fall(5.0f).Spin(250),
    /* 16 */ Row().Sprite(kBullet_2).Flight(40, 10, 2.0f).Ramp(5).Trail(1, 1.5f).Blast(31).Max(0.5f),
    /* 17 */ Row().Flight(45, 6, 2.0f).Ramp(5).Trail(2, 1.5f).Blast(27, 27).Max(0.5f).Scroll().Fall(5.0f)
        .Colour_Step(0, true).Burst(3000.0f, 1, 0, 42, kRing, 0.5f, 0.0f),
    /* 18 */ Row().Flight(40, 10, 2.0f).Ramp(8).Trail(10, 1.1f).Blast(27, 28).Attract()
        .Burst(3000.0f, 10, 0, 7, kRing, 1.0f, 0.5f),
    /* 19 */ Row().Flight(55, 20, 2.0f).Ramp(29).Trail(1, 1.95f).Blast(29, 29).Attract()
        .Burst(3000.0f, 10, 0, 7, kRing, 1.0f, 0.5f),
    /* 20 */ Row().Sprite(kBullet_Tail, 0.3f).Flight(30, 20, 3.5f).Ramp(14, 180).Blast(47).Alpha()
        .Glow(kBullet_3, 47, 0, 1.0f),
    /* 21 */ Row().Flight(40, 4, 2.0f).Ramp(18).Blast(18).Gravity_On(),
    /* 22 */ Row().Sprite(kBullet_7).Flight(60, 8, 8.0f).Ramp(14, 158).Blast(18),
    /* 23 */ Row().Mesh_By_Size(MESH_ALIEN_MESH_0, 0.01f).Flight(35, 6, 10.0f).Ramp(37).Trail(2, 1.5f).Blast(37, 47)
        .Gravity_Off().Shadow().Smoke_4().Burst(1.0f, 7, 6, 48, kRing, 1.0f, 0.0f),
    /* 24 */ Row().Flight(50, 12, 2.0f).Ramp(30).Trail(1, 2.0f).Blast(37, 37).Max(0.5f).Scroll().Gravity_Off().Light()
        .Burst(120.0f, 0, 0, 43, kRandom, 1.0f, 0.0f),
    /* 25 */ Row().Sprite(kBullet_Tail).Flight(60, 4, 2.0f).Ramp(6).Trail(1, 1.95f).Blast(6, 6).Scroll().Fall(5.0f),
    /* 26 */ Row().Flight(20, 1, 2.0f).Ramp(30).Blast(30, 5).Shrinks().Smoke_4()
        .Burst(0.0f, 5, 0, 27, kRing, 1.0f, 0.0f),
    /* 27 */ Row().Flight(100, 1, 2.0f).Ramp(9).Blast(9, 9).Smoke_4(),
    /* 28 */ Debris_Row(75, 4, 31, 31, 20),
    /* 29 */ Debris_Row(75, 5, 14, 14, 41).Shrinks(0.5f).Smoke_4(),
    /* 30 */ Row().Flight(10, 10, 2.0f).Ramp(20).Blast(20, 20).Shrinks().Smoke_4()
        .Burst(0.0f, 20, 0, 31, kRing, 1.0f, 0.0f),
    /* 31 */ Debris_Row(75, 5, 20, 20, 20).Shrinks(0.5f).Smoke_4(),
    /* 32 */ Row().Flight(10, 0, 2.0f).Ramp(37).Blast(37, 37).Fall(0.1f).Shrinks().Smoke_4()
        .Burst(0.0f, 3, 5, 33, kRing, 1.0f, 0.0f),
    /* 33 */ Debris_Row(75, 5, 37, 37, 37).Fall(0.1f).Shrinks(0.75f).Smoke_4(),
    /* 34 */ Debris_Row(85, 1, 6, 6, 20).Fall(0.05f),
    /* 35 */ Debris_Row(75, 1, 29, 29, 32),
    /* 36 */ Debris_Row(75, 1, 33, 33, 33),
    /* 37 */ Debris_Row(75, 1, 12, 12, 7),
    /* 38 */ Debris_Row(75, 1, 27, 27, 31),
    /* 39 */ Debris_Row(75, 1, 35, 35, 35),
    /* 40 */ Debris_Row(75, 1, 13, 13, 1),
    /* 41 */ Debris_Row(40, 1, 24, 24, 24).Smoke_4(),
    /* 42 */ Row().Flight(50, 6, 2.0f).Ramp(30).Blast(0).Max(0.5f).Shrinks(1.0f),
    /* 43 */ Row().Flight(50, 6, 2.0f).Ramp(30).Blast(30).Max(0.5f),
    /* 44 */ Row().Mesh(MESH_ALIEN_MESH_0, 0.01f).Flight(10, 10, 15.0f).Ramp(47).Trail(1, 1.5f).Blast(47)
        .Gravity_Off().Fall(0.0f),
    /* 45 */ Row().Mesh(MESH_ALIEN_MESH_0, 0.01f).Flight(75, 1000, 15.0f).Ramp(47).Trail(1, 1.3f).Blast(47, 47)
        .Colour_Step(360),
    /* 46 */ Row().Flight(10, 3, 2.0f).Ramp(0).Blast(0, 0).Fall(0.000001f).Burst(0.0f, 12, 0, 67, kRing, 1.0f, 0.0f),
    /* 47 */ Row().Mesh(MESH_ALIEN_MESH_0, 0.0075f).Flight(50, 3, 5.0f).Ramp(37).Blast(37, 37).Fall(0.0f)
        .Look(K::INCENDIARY),
    /* 48 */ Row().Flight(25, 15, 5.0f).Ramp(37).Trail(2, 1.5f).Blast(37, 37).Shrinks().No_Smoke().Colour_Step(180),
    /* 49 */ Fountain(25, 15, 8.0f, 51, 2),
    /* 50 */ Fountain(25, 1, 8.0f, 27, 2),
    /* 51 */ Fountain(25, 1, 8.0f, 51, 2),
    /* 52 */ Fountain(25, 5, 8.0f, 18, 2),
    /* 53 */ Fountain(6, 1, 7.0f, 0, 2).Sprite(kBullet_1).Gravity_On(0.06f).Spin(550),
    /* 54 */ Fountain(4.5f, 1, 7.0f, 27, 1).Colour_Step(360),
    /* 55 */ Row().Flight(15, 1, 15.0f).Ramp(39).Blast(39, 39).Gravity_On(0.00559f).Shrinks().No_Smoke()
        .Glow(kBullet_0, 39, kGlow_Of_Index, kGlow_Of_Size),
    /* 56 */ Fountain(25, 5, 5.0f, 51, 1).Trail(1, 1.75f).Gravity_On(0.05f).Shrinks(0.25f).Colour_Step(360),
    /* 57 */ Flame(kBullet_Tail, 0.26f, 70, 0.936f, 31),
    /* 58 */ Spinner(54),
    /* 59 */ Spinner(56),
    /* 60 */ Spinner(58),
    /* 61 */ Spinner(60),
    /* 62 */ Laser().Flight(140, 1, 0.85f).Ramp(48).Trail(1, 1.0f).Scroll(K::EVERY_OWNER),
    /* 63 */ Debris_Row(75, 1, 31, 31, 20),
    /* 64 */ Debris_Row(75, 1, 31, 31, 20).Flight(75, 1, 10.0f).Gravity_On().No_Smoke(),
    /* 65 */ Row().Mesh_By_Size(MESH_ALIEN_MESH_0, 0.02f).Flight(75, 0, 10.0f).Ramp(47).Gravity_Off().Shadow().Smoke_4()
        .Look(K::BOMB),
    /* 66 */ Row().Flight(20, 15, 2.0f).Ramp(0).Blast(0, 47).Smoke_4().Burst(0.0f, 3, 0, 67, kRing, 1.0f, 0.0f),
    /* 67 */ Homing(1, 1.0f, K::HOMING_CHILD),
    /* 68 */ Row().No_Sprite().Mesh(MESH_CAPSULE_MESH_0, 0.0225f).Flight(175, 1, 0.5f).Ramp(37).Blast(37, 37).Fall(0.0f)
        .Look(K::FLARE),
};
// clang-format on
