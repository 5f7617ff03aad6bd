// Things that stand in a level: blocks, decks, walls, pipes, turrets, reactors, launchers, portals and
// scenery. All about 50 units across with the deck side on +z and the top towards the camera (-z).
#include "tools/art_models.h"

#include "platform/maths.h"
#include "tools/art_common.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

// Builds the models of a level's fixtures out of boxes, prisms, lathes, spheres and rings. A
// builder selects a material with Use and then adds shapes, which take that material until the
// next Use, so the order of Use and shape calls decides the colouring. Transforms work the same
// way: what lies between Push and Pop is placed by the pushed matrix, and a missing Pop would
// shift the shapes that follow. The name table kBuilders leads to the builders, with small lambdas
// fixing the variant where one builder serves several names. Art_Build_Model is the way in: it
// tries the craft first, then this table, and finishes the mesh only once a builder has run.
const Art_Material &Steel() {
  static const Art_Material m = Art_Paint(0x8a94a4, 0.6f, 30);
  return m;
}
const Art_Material &Dark() {
  static const Art_Material m = Art_Paint(0x3a404a, 0.5f, 24);
  return m;
}
const Art_Material &Hazard() {
  static const Art_Material m = Art_Paint(0xffc020, 0.4f, 20);
  return m;
}
const Art_Material &Blackish() {
  static const Art_Material m = Art_Paint(0x181a1e, 0.3f, 12);
  return m;
}

// Yellow and black stripes along x over a strip: a black bar with the yellow bands wrapped round it a
// hair proud, so no two boxes meet along an edge (shadow volumes want every edge between two faces).
void Hazard_Strip(Art_Mesh &m, glm::vec3 centre, glm::vec3 size, int stripes) {
  // The width of one stripe, yellow or black. A 44 long strip with 11 stripes gets stripes 4 wide.
  const float w = size.x / static_cast<float>(stripes), proud = 0.05f;
  m.Use(Blackish());
  Art_Box(m, centre, size);
  m.Use(Hazard());
  // Only the even stripes get a yellow box; the odd ones are the black bar showing through. An odd
  // count therefore starts and ends in yellow: 11 stripes give six bands, centred at -20, -12 and
  // so on up to 20. Stripes run along x only, so a strip along another axis needs a turn or its
  // own loop, as in Hangar_Door.
  for (int i = 0; i < stripes; i += 2)
    Art_Box(m, {centre.x - size.x * 0.5f + w * (static_cast<float>(i) + 0.5f), centre.y, centre.z},
            glm::vec3(w, size.y, size.z) + glm::vec3(proud * 2));
}

// Raised panels on the camera side of a slab whose top is at z = top. A panel rests on the slab, so only
// its top edges are cut: the lower ones are never seen, and a deck has nine panels on every plate.
void Panels(Art_Mesh &m, float half_x, float half_y, float top, int nx, int ny, const Art_Material &colour) {
  m.Use(colour);
  // The pitch of the grid, of which a panel fills 86 percent and the rest is groove. On a deck, 23
  // and 3 give a pitch of 15.33, panels 13.19 wide and grooves of 2.15. A panel is 1 thick and
  // centred half a unit towards the camera from top, so with top at -4 it fills z -5 to -4, and
  // whatever should show over the panels has to reach beyond -5.
  const float px = 2 * half_x / nx, py = 2 * half_y / ny;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      Art_Top_Bevel_Box(m, {-half_x + px * (i + 0.5f), -half_y + py * (j + 0.5f), top - 0.5f},
                        {px * 0.86f, py * 0.86f, 1.0f}, 0.4f);
}

void Lights_Row(Art_Mesh &m, glm::vec3 from, glm::vec3 to, int count, std::uint32_t rgb, float radius) {
  m.Use(Art_Glow(rgb));
  for (int i = 0; i < count; ++i) {
    // A single light goes in the middle, which also avoids dividing zero by zero. Otherwise both
    // ends get a light: 5 lights from x -22 to 22 stand at -22, -11, 0, 11 and 22.
    float t = count == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(count - 1);
    // A few pixels across in play: six sides read as round.
    Art_Sphere(m, from + (to - from) * t, glm::vec3(radius), 6, 4);
  }
}

// Corners of a regular polygon, anticlockwise from start_degrees, without repeating the first one
// at the end. The radius reaches to the corners, so the flats lie nearer: eight sides of radius 26
// have flats 24.02 out. Starting at 22.5 degrees turns those flats to face the x and y axes;
// starting at 0 would put corners there.
std::vector<glm::vec2> Regular(int sides, float radius, float start_degrees = 0) {
  std::vector<glm::vec2> o;
  for (int i = 0; i < sides; ++i) {
    float a = glm::radians(start_degrees) + 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    o.push_back({std::cos(a) * radius, std::sin(a) * radius});
  }
  return o;
}

// A shell of a sphere: outer and inner surfaces, the inner one facing inwards.
void Sphere_Shell(Art_Mesh &m, float outer, float inner, int segments, int rings) {
  Art_Sphere(m, {0, 0, 0}, glm::vec3(outer), segments, rings);
  std::vector<glm::vec2> profile;
  // Runs from the far pole back to the near one, the reverse of the usual profile order, and that
  // is what turns this surface to face inwards. Counting up instead would make it face outwards
  // like the outer sphere.
  for (int i = rings; i >= 0; --i) {
    float a = kPi * static_cast<float>(i) / static_cast<float>(rings);
    // The poles are set to exact values, since the sine of a rounded pi is not quite zero and
    // would leave a tiny hole at the tip. Between them the second number is the fraction of the
    // way along the axis: halfway round, the radius is the full inner one and the fraction is 0.5.
    const bool pole = i == 0 || i == rings;
    profile.push_back({pole ? 0.0f : std::sin(a) * inner, pole ? (i == 0 ? 0.0f : 1.0f) : 0.5f - 0.5f * std::cos(a)});
  }
  Art_Lathe(m, {0, -inner, 0}, {0, inner, 0}, profile, segments, true);
}

// ---------------------------------------------------------------- blocks
void Block(Art_Mesh &m) {
  m.Use(Steel());
  Art_Bevel_Box(m, {0, 0, 0}, {50, 50, 50}, 3.5f);
  // Four panels of 16.34 on a pitch of 19 reach out to 17.67, which keeps them clear of the studs
  // below: these sit at 21.5 with a radius of 1.4 and so start at 20.1.
  Panels(m, 19, 19, -25, 2, 2, Dark());
  m.Use(Art_Paint(0xc0c8d0, 0.8f, 40));
  // The two low bits of i pick the signs of x and y, so four passes visit the four corners: i = 2
  // gives (-21.5, 21.5). The studs are centred on the face itself, leaving half of each one
  // showing.
  for (int i = 0; i < 4; ++i)
    Art_Sphere(m, {(i & 1 ? 21.5f : -21.5f), (i & 2 ? 21.5f : -21.5f), -25}, glm::vec3(1.4f), 8, 4);
}

void Cracked_Block(Art_Mesh &m) {
  m.Use(Art_Paint(0x7a6e64, 0.3f, 12));
  Art_Bevel_Box(m, {0, 0, 0}, {50, 50, 50}, 3.0f);
  // Glowing fissures across the top and sides.
  m.Use(Art_Glow(0xff6010, 0.9f));
  // Points of one jagged line over a 50 by 50 face, joined in order. It stops at x -22 and 22,
  // short of the block's cut edges.
  const glm::vec2 crack[] = {{-22, 14}, {-10, 8}, {-4, 12}, {6, 2}, {12, 5}, {22, -8}};
  for (int side = 0; side < 4; ++side) {
    // Turning about y carries the line to the -z, +z and both x faces; the two y faces stay bare.
    m.Push(Art_Turn(90.0f * side, {0, 1, 0}));
    for (std::size_t i = 0; i + 1 < std::size(crack); ++i) {
      // The odd turns, which land on the x faces, use the line at 0.8 of its size, so neighbouring
      // faces differ.
      glm::vec2 a = crack[i] * (side % 2 ? 0.8f : 1.0f), b = crack[i + 1] * (side % 2 ? 0.8f : 1.0f);
      glm::vec2 mid = (a + b) * 0.5f, d = b - a;
      // The piece is turned about its own centre first and then moved to the middle of its
      // segment; the other order would swing it round the face's centre. From (-22, 14) to (-10,
      // 8) the step is (12, -6): the piece lies at (-16, 11), turned by -26.6 degrees.
      m.Push(Art_Move({mid, -25.1f}) * Art_Turn(glm::degrees(std::atan2(d.y, d.x)), {0, 0, 1}));
      // The extra 1.2 carries a piece 0.6 past both of its points, so pieces meeting at an angle
      // overlap instead of leaving a notch. The segment above is 13.42 long and its box 14.62. In
      // depth the box runs from 0.2 inside the face to 0.4 outside it.
      Art_Box(m, {0, 0, 0}, {glm::length(d) + 1.2f, 1.3f, 0.6f});
      m.Pop();
    }
    m.Pop();
  }
}

void Chamfer_Box(Art_Mesh &m) {
  m.Use(Art_Paint(0x5080c0, 0.7f, 40));
  Art_Bevel_Box(m, {0, 0, 0}, {50, 50, 50}, 9);
  m.Use(Art_Glow(0x80d0ff, 0.7f));
  Art_Box(m, {0, 0, -25.2f}, {20, 20, 0.6f});
}

void Antiwarp(Art_Mesh &m) {
  m.Use(Art_Paint(0x30283c, 0.7f, 40));
  Art_Bevel_Box(m, {0, 0, 0}, {50, 50, 50}, 5);
  m.Use(Art_Glow(0xc040ff));
  // Rings of radius 6, 12 and 18, centred half a unit in front of the face. With a tube of 1 they
  // still dip half a unit into it, so they do not float.
  for (int i = 0; i < 3; ++i) Art_Torus(m, {0, 0, -25.5f}, {0, 0, 1}, 6.0f + i * 6.0f, 1.0f, 32, 6);
  for (int i = 0; i < 4; ++i) {
    m.Push(Art_Turn(90.0f * i, {0, 0, 1}));
    Art_Box(m, {25.4f, 0, 0}, {0.8f, 30, 4});
    m.Pop();
  }
}

void Deflector(Art_Mesh &m) {
  m.Use(Steel());
  // The outline lies in x and y and is drawn out along z: flat underneath at y -6, with two slopes
  // meeting in a ridge at y 6.
  Art_Prism(m, {{-25, -6}, {25, -6}, {25, 0}, {0, 6}, {-25, 0}}, -20, 20);
  m.Use(Art_Glow(0x40e0ff));
  Art_Box(m, {0, 6.2f, 0}, {2, 1, 40});
  // A band 0.8 thick that follows both slopes. It straddles the end of the body at z -20, half a
  // unit to either side, so it shows from above as well as along the slopes.
  Art_Prism(m, {{-25, 0}, {0, 6}, {25, 0}, {25, 0.8f}, {0, 6.8f}, {-25, 0.8f}}, -20.5f, -19.5f);
}

void Pyramid(Art_Mesh &m) {
  m.Use(Art_Paint(0xc0a060, 0.4f, 20));
  // The radius of a four-sided cone reaches to its corners. 35.4 is 25 times the square root of
  // two, so after the turn of 45 degrees the base is a square of 50 with its sides along x and y.
  // The cap needs the same turn to line up with it.
  m.Push(Art_Turn(45, {0, 0, 1}));
  Art_Cone(m, {0, 0, 25}, {0, 0, -25}, 35.4f, 0, 4);
  m.Pop();
  m.Use(Art_Glow(0x60ffff));
  m.Push(Art_Turn(45, {0, 0, 1}));
  // At z -17 the body has narrowed to a radius of 5.7, so this cap of 12 overhangs it like a hat
  // and its tip stands half a unit above the body's.
  Art_Cone(m, {0, 0, -17}, {0, 0, -25.5f}, 12.0f, 0, 4);
  m.Pop();
}

// ---------------------------------------------------------------- turrets
void Turret_Base(Art_Mesh &m, bool hexagonal) {
  m.Use(Dark());
  if (hexagonal)
    Art_Prism(m, Regular(6, 26, 30), 4, 16);
  else
    Art_Bevel_Box(m, {0, 0, 10}, {50, 50, 12}, 2.5f);
  Hazard_Strip(m, {0, -24.5f, 8}, {44, 1.2f, 4}, 11);
  m.Use(Steel());
  // Each pair is a radius and the fraction of the way from the first point to the second. The dome
  // is 26 high, so {16, 0.6} means radius 16 at z 4 - 15.6 = -11.6. Starting and ending at radius
  // 0 closes it at both ends.
  Art_Lathe(m, {0, 0, 4}, {0, 0, -22},
            {{0, 0}, {22, 0}, {22, 0.15f}, {19, 0.3f}, {16, 0.6f}, {10, 0.85f}, {4, 0.97f}, {0, 1}}, 24, true);
  // Half sunk in the dome, a couple of pixels thick in play: four sides show as the six did.
  m.Use(Art_Glow(0xff3020));
  Art_Torus(m, {0, 0, -4}, {0, 0, 1}, 20.5f, 0.9f, 32, 4);
}

void Turret_Barrels(Art_Mesh &m) {
  // The mantlet sits on the dome's crown; the barrels point along +y from the pivot at the origin.
  m.Use(Steel());
  Art_Bevel_Box(m, {0, 0, -14}, {16, 14, 10}, 2);
  m.Use(Dark());
  // The tubes start at y 5, inside the mantlet that reaches y 7, so no gap opens at their root.
  // The wider sleeves run one unit past the tubes to y 37, and the glowing discs lie on the
  // sleeves' ends. Turret_Barrel_Shadow repeats these extents and must follow any change here.
  for (int side = -1; side <= 1; side += 2) {
    Art_Cylinder(m, {side * 4.0f, 5, -14}, {side * 4.0f, 36, -14}, 1.8f, 12);
    Art_Cylinder(m, {side * 4.0f, 30, -14}, {side * 4.0f, 37, -14}, 2.6f, 12);
  }
  m.Use(Art_Glow(0xffa020));
  for (int side = -1; side <= 1; side += 2)
    Art_Cylinder(m, {side * 4.0f, 37, -14}, {side * 4.0f, 37.3f, -14}, 1.6f, 12);
}

// The direction must have length 1 and lie along an axis, because it is multiplied by distances to
// place the nozzle and its mouth.
void Flame_Thrower(Art_Mesh &m, glm::vec3 direction) {
  m.Use(Dark());
  Art_Bevel_Box(m, {0, 0, 5}, {40, 40, 30}, 3);
  Hazard_Strip(m, {0, 0, -10.2f}, {36, 6, 0.6f}, 9);
  m.Use(Art_Paint(0xc03020, 0.6f, 30));
  Art_Cylinder(m, {-12, -12, -10}, {-12, -12, -18}, 5, 14);
  Art_Cylinder(m, {12, -12, -10}, {12, -12, -18}, 5, 14);
  m.Use(Steel());
  // A nozzle lying flat is lifted by 2 towards the camera. Its mouth has a radius of 8, so its
  // upper edge comes to z -10, level with the body's top. A nozzle along z gets no lift, as that
  // would only slide it along its own axis.
  glm::vec3 start = direction * 14.0f + glm::vec3(0, 0, direction.z != 0 ? 0.0f : -2.0f);
  glm::vec3 end = direction * 28.0f + glm::vec3(0, 0, direction.z != 0 ? 0.0f : -2.0f);
  Art_Lathe(m, start, end, {{0, 0}, {7, 0.0f}, {6, 0.5f}, {8, 0.9f}, {8, 1.0f}, {0, 1.0f}}, 16, false);
  m.Use(Art_Glow(0xff7010));
  // The nozzle's profile closes its mouth with a flat face at end. The flame disc starts half a
  // unit behind that face and comes out 0.2 in front, which keeps the two from lying in one plane.
  // Its radius of 6 leaves a dark rim, the mouth being 8.
  Art_Cylinder(m, end - direction * 0.5f, end + direction * 0.2f, 6.0f, 16);
}

void Bomb_Launcher(Art_Mesh &m) {
  m.Use(Art_Paint(0x4a5a40, 0.5f, 24));
  Art_Bevel_Box(m, {0, 0, 5}, {50, 50, 30}, 3);
  for (int i = 0; i < 4; ++i) {
    glm::vec2 p((i & 1) ? 11.0f : -11.0f, (i & 2) ? 11.0f : -11.0f);
    m.Use(Dark());
    // The profile goes up the outside, over the rim and down the inside to a floor, which makes an
    // open cup. The floor is at fraction 0.1 of a height of 10, that is at z -11.
    Art_Lathe(m, {p, -10}, {p, -20}, {{0, 0}, {7, 0}, {7, 1}, {5, 1}, {5, 0.1f}, {0, 0.1f}}, 16, false);
    m.Use(Art_Glow(0xff3010, 0.6f));
    // Starts 0.02 above the cup's floor and is 0.1 narrower than its bore, so no face of it
    // coincides with one of the cup's.
    Art_Cylinder(m, {p, -11.02f}, {p, -12}, 4.9f, 16);
  }
  Hazard_Strip(m, {0, -25.2f, 0}, {46, 0.6f, 6}, 12);
}

// The moving parts share one frame, with the barrel along +y and its axle through the origin, so
// muzzle and pipes line up with the barrel without an offset. Their y values depend on each other:
// lengthening the barrel means moving both. A part number above 3 gives the pipes; the table uses
// 4.
void Launcher_Part(Art_Mesh &m, int part) {
  switch (part) {
  case 0: // base
    m.Use(Dark());
    Art_Prism(m, Regular(8, 26, 22.5f), 8, 20);
    m.Use(Steel());
    Art_Cylinder(m, {0, 0, 8}, {0, 0, 4}, 18, 24);
    Hazard_Strip(m, {0, -24.5f, 14}, {20, 1, 8}, 6);
    break;
  case 1: // stand: a yoke holding the barrel's pivot at the origin
    m.Use(Steel());
    Art_Cylinder(m, {0, 0, 4}, {0, 0, 2}, 16, 24);
    for (int side = -1; side <= 1; side += 2) {
      Art_Prism(m, {{-6, 2}, {6, 2}, {4, -8}, {-4, -8}}, side * 12.0f - 2, side * 12.0f + 2);
    }
    m.Use(Dark());
    Art_Cylinder(m, {-14, 0, 0}, {14, 0, 0}, 3, 12);
    break;
  case 2: // barrel
    m.Use(Art_Paint(0x607060, 0.6f, 30));
    Art_Bevel_Box(m, {0, 4, 0}, {18, 16, 14}, 2);
    // The barrel covers y 10 to 40. At its open end the profile turns inwards to radius 3.5 and
    // goes back to fraction 0.5, so the bore is 15 deep with its floor at y 25.
    Art_Lathe(m, {0, 10, 0}, {0, 40, 0},
              {{0, 0}, {6, 0}, {6, 0.1f}, {5, 0.2f}, {5, 1}, {3.5f, 1}, {3.5f, 0.5f}, {0, 0.5f}}, 16, false);
    break;
  case 3: // muzzle
    m.Use(Dark());
    // This profile ends on the point it began with and never reaches the axis, so it forms a ring
    // with an open middle of radius 3.6, slightly wider than the barrel's bore of 3.5. It starts
    // at y 38, lapping the last 2 units of the barrel.
    Art_Lathe(m, {0, 38, 0}, {0, 46, 0}, {{3.6f, 0}, {7, 0.2f}, {7, 0.8f}, {5, 1}, {3.6f, 1}, {3.6f, 0}}, 16, false);
    m.Use(Art_Glow(0xffa030));
    Art_Torus(m, {0, 46, 0}, {0, 1, 0}, 4.3f, 0.6f, 16, 6);
    break;
  default: // pipes along the barrel
    m.Use(Art_Paint(0xb08030, 0.8f, 50));
    for (int side = -1; side <= 1; side += 2) {
      Art_Cylinder(m, {side * 7.5f, 6, -3}, {side * 7.5f, 36, -3}, 1.3f, 8);
      // The bent end starts 0.3 before the straight pipe stops, which hides the joint, and leads
      // in to y 38, where the muzzle begins.
      Art_Cylinder(m, {side * 7.5f, 35.7f, -3}, {side * 4.5f, 38, -3}, 1.3f, 8);
    }
    break;
  }
}

// ---------------------------------------------------------------- reactor and friends
void Reactor(Art_Mesh &m) {
  m.Use(Art_Glow(0x60ffb0, 1.0f));
  Art_Sphere(m, {0, 0, 0}, glm::vec3(11), 20, 12);
  m.Use(Art_Paint(0xc0c8d0, 0.9f, 60));
  // The axes of the three rings lie in the xy plane 60 degrees apart, 0.866 being the sine of 60,
  // so the rings cross each other on the z axis.
  Art_Torus(m, {0, 0, 0}, {1, 0, 0}, 18, 1.4f, 32, 8);
  Art_Torus(m, {0, 0, 0}, {0.5f, 0.866f, 0}, 18, 1.4f, 32, 8);
  Art_Torus(m, {0, 0, 0}, {-0.5f, 0.866f, 0}, 18, 1.4f, 32, 8);
  m.Use(Art_Glow(0xffffff));
  // The three small balls are 120 degrees apart at radius 18, each on a different ring. For
  // example (15.6, -9) is at right angles to the axis (0.5, 0.866), as 7.8 - 7.8 = 0, so it lies
  // on the second ring. Changing the ring radius or an axis means working these positions out
  // again.
  Art_Sphere(m, {0, 18, 0}, glm::vec3(2.5f), 8, 6);
  Art_Sphere(m, {15.6f, -9, 0}, glm::vec3(2.5f), 8, 6);
  Art_Sphere(m, {-15.6f, -9, 0}, glm::vec3(2.5f), 8, 6);
}

void Reactor_Mount(Art_Mesh &m) {
  m.Use(Dark());
  // A closed ring profile, with an opening of radius 20 in the middle. The reactor's hoops reach
  // 18 + 1.4 = 19.4 and so fit inside it.
  Art_Lathe(m, {0, 0, 25}, {0, 0, 14}, {{30, 0}, {30, 0.6f}, {26, 1}, {20, 1}, {20, 0}, {30, 0}}, 32, false);
  m.Use(Steel());
  for (int i = 0; i < 4; ++i) {
    m.Push(Art_Turn(45.0f + 90.0f * i, {0, 0, 1}));
    Art_Prism(m, {{18, -4}, {28, -4}, {28, 4}, {18, 4}}, 14, 4);
    m.Pop();
  }
  Hazard_Strip(m, {0, -29.5f, 20}, {20, 1, 6}, 6);
}

void Shield(Art_Mesh &m, bool outer) {
  m.Use(Art_Glass(outer ? 0x40a0ff : 0x60ffd0, outer ? 0.35f : 0.45f));
  // The two shields nest: the outer shell runs from 38.5 to 40 and the inner one from 30.5 to 32,
  // leaving 6.5 between them. The glowing ring is centred on the surface, half in and half out.
  const float r = outer ? 40.0f : 32.0f;
  Sphere_Shell(m, r, r - 1.5f, 32, 16);
  m.Use(Art_Glow(outer ? 0x80c0ff : 0x80ffe0, 0.8f));
  Art_Torus(m, {0, 0, 0}, {0, 0, 1}, r, 1.2f, 40, 6);
}

void Force_Field(Art_Mesh &m) {
  m.Use(Dark());
  Art_Prism(m, Regular(6, 18, 0), 10, 25);
  m.Use(Steel());
  Art_Cone(m, {0, 0, 10}, {0, 0, -14}, 10, 5, 16);
  // Three struts leaning inwards, from radius 12 at the foot to radius 6 at z -20. That is the
  // radius and the height of the glowing ball, so they end against its widest part.
  for (int i = 0; i < 3; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / 3;
    Art_Cylinder(m, {std::cos(a) * 12, std::sin(a) * 12, 10}, {std::cos(a) * 6, std::sin(a) * 6, -20}, 1.8f, 8);
  }
  m.Use(Art_Glow(0x60c0ff));
  Art_Sphere(m, {0, 0, -20}, glm::vec3(6), 14, 8);
  Art_Torus(m, {0, 0, -20}, {0, 0, 1}, 9, 0.7f, 24, 6);
}

void Gravitron(Art_Mesh &m) {
  m.Use(Art_Paint(0x9098a8, 0.9f, 60));
  Art_Torus(m, {0, 0, 0}, {1, 0, 0}, 22, 1.6f, 36, 8);
  Art_Torus(m, {0, 0, 0}, {0, 1, 0}, 22, 1.6f, 36, 8);
  Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 22, 1.6f, 36, 8);
  m.Use(Art_Glow(0xb060ff));
  Art_Sphere(m, {0, 0, 0}, glm::vec3(10), 18, 10);
  m.Use(Art_Glass(0xd0a0ff, 0.35f));
  Art_Sphere(m, {0, 0, 0}, glm::vec3(15), 18, 10);
}

void Power_Cube(Art_Mesh &m, int part) {
  switch (part) {
  case 0: // the brick: a glass-walled cube in a frame
    m.Use(Steel());
    for (int axis = 0; axis < 3; ++axis)
      for (int i = 0; i < 4; ++i) {
        glm::vec3 c(0), s(4);
        // For bars along one axis, the other two coordinates take the four combinations of signs,
        // making twelve edges over the three axes. With axis 0 and i = 1 the bar is centred at (0,
        // 23, -23) and is 50 by 4 by 4.
        c[(axis + 1) % 3] = (i & 1) ? 23 : -23;
        c[(axis + 2) % 3] = (i & 2) ? 23 : -23;
        // Only the bars along x run corner to corner; the others stop just inside them, so no two
        // bars end on the same edge.
        s[axis] = axis == 0 ? 50 : 42.2f;
        Art_Box(m, c, s);
      }
    m.Use(Art_Glow(0x40ff80, 0.8f));
    Art_Bevel_Box(m, {0, 0, 0}, {40, 40, 40}, 6, 3);
    break;
  case 1: // frame: edges only
    m.Use(Art_Paint(0xd0d8e0, 0.9f, 60));
    for (int axis = 0; axis < 3; ++axis)
      for (int i = 0; i < 4; ++i) {
        glm::vec3 c(0), s(2.4f);
        c[(axis + 1) % 3] = (i & 1) ? 15 : -15;
        c[(axis + 2) % 3] = (i & 2) ? 15 : -15;
        // The same scheme as in the brick, with thinner bars: those along x reach 16.2, the outer
        // corner, and the others 13.9, which is 0.1 inside the x bars' inner faces at 13.8. A
        // change of thickness or position needs both lengths recalculated.
        s[axis] = axis == 0 ? 32.4f : 27.8f;
        Art_Box(m, c, s);
      }
    break;
  case 2: // glass
    m.Use(Art_Glass(0x80ffc0, 0.4f));
    Art_Bevel_Box(m, {0, 0, 0}, {40, 40, 40}, 3);
    break;
  default: // core: a crystal
    m.Use(Art_Glow(0x60ff90));
    Art_Rock(m, {0, 0, 0}, 10, 0, 0, 5);
    break;
  }
}

// Built to a radius of about 1, unlike the cube's parts with their tens of units, so sizes cannot
// be carried over from there. The parts nest: core 0.5, glass 0.95, frame 1.05.
void Power_Sphere(Art_Mesh &m, int part) {
  switch (part) {
  case 0:
    m.Use(Art_Paint(0x70789a, 0.9f, 60));
    Art_Sphere(m, {0, 0, 0}, glm::vec3(1), 24, 12);
    m.Use(Art_Glow(0x40c0ff));
    Art_Torus(m, {0, 0, 0}, {0, 1, 0}, 1.0f, 0.05f, 32, 6);
    Art_Torus(m, {0, 0, 0}, {1, 0, 0}, 1.0f, 0.05f, 32, 6);
    break;
  case 1:
    m.Use(Art_Paint(0xc0c8d8, 0.9f, 60));
    for (int i = 0; i < 4; ++i) {
      // A half turn is enough for the axes, since opposite axes give the same ring. The four rings
      // pass through both poles on y, and the one added after the loop is the equator.
      float a = kPi * static_cast<float>(i) / 4;
      Art_Torus(m, {0, 0, 0}, {std::cos(a), 0, std::sin(a)}, 1.05f, 0.05f, 32, 6);
    }
    Art_Torus(m, {0, 0, 0}, {0, 1, 0}, 1.05f, 0.05f, 32, 6);
    break;
  case 2:
    m.Use(Art_Glass(0x60a0ff, 0.4f));
    Art_Sphere(m, {0, 0, 0}, glm::vec3(0.95f), 24, 12);
    break;
  default:
    m.Use(Art_Glow(0x80e0ff));
    Art_Sphere(m, {0, 0, 0}, glm::vec3(0.5f), 16, 8);
    break;
  }
}

// ---------------------------------------------------------------- decks, walls, floors
void Deck(Art_Mesh &m, int variant) {
  const Art_Material base = variant == 1 ? Art_Paint(0x50586a, 0.4f, 20) : Art_Paint(0x5e6672, 0.4f, 20);
  m.Use(base);
  Art_Bevel_Box(m, {0, 0, 0}, {50, 50, 8}, 1.5f);
  Panels(m, 23, 23, -4, 3, 3, Art_Paint(0x707a88, 0.5f, 24));
  if (variant == 1) {
    m.Use(Art_Paint(0xe0e0e0, 0.4f, 20));
    m.Push(Art_Scale({1, 1, 0.15f}));
    // Squashed flat: a tube of four sides shades like six.
    Art_Torus(m, {0, 0, -30}, {0, 0, 1}, 15, 1.6f, 32, 4);
    m.Pop();
    Lights_Row(m, {-22, -22, -4.6f}, {22, -22, -4.6f}, 5, 0x40ff60, 0.9f);
    Lights_Row(m, {-22, 22, -4.6f}, {22, 22, -4.6f}, 5, 0xff4040, 0.9f);
  } else {
    // The strip fills y -25 to -23, outside the panels, which end at 21.9, so its lower height
    // does not matter.
    Hazard_Strip(m, {0, -24, -4.2f}, {50, 2, 0.6f}, 13);
  }
}

void Deck_Base(Art_Mesh &m, int variant) {
  // The variant indexes this table directly and must be 0, 1 or 2.
  static const std::uint32_t colours[3] = {0x6a6660, 0x585e6a, 0x705848};
  m.Use(Art_Paint(colours[variant], 0.3f, 16));
  Art_Bevel_Box(m, {0, 0, 4}, {50, 50, 16}, 2.5f);
  m.Use(Dark());
  if (variant == 0) {
    // Each slat is 1 high but centred 0.3 above the top at z -4, so 0.8 stands out and 0.2 is sunk
    // in the slab.
    for (int i = 0; i < 5; ++i) Art_Box(m, {-20.0f + i * 10, 0, -4.3f}, {2, 46, 1});
  } else if (variant == 1) {
    Art_Bevel_Box(m, {0, 0, -4.5f}, {30, 30, 2}, 0.8f);
    Lights_Row(m, {-12, -12, -5.8f}, {12, -12, -5.8f}, 3, 0x40c0ff, 1.0f);
    Lights_Row(m, {-12, 12, -5.8f}, {12, 12, -5.8f}, 3, 0x40c0ff, 1.0f);
  } else {
    for (int i = 0; i < 4; ++i) {
      m.Push(Art_Turn(90.0f * i, {0, 0, 1}));
      Art_Prism(m, {{10, -4}, {22, -4}, {22, 4}, {10, 4}}, -6, -3.5f);
      m.Pop();
    }
    m.Use(Art_Glow(0xffa020, 0.8f));
    Art_Cylinder(m, {0, 0, -4}, {0, 0, -5}, 6, 20);
  }
}

void Deck_Module(Art_Mesh &m, int variant) {
  // Starts from a complete plain deck, so a change to Deck variant 0 shows up here too. What is
  // added begins at z -4, the slab's surface, and so passes through the panels, which reach -5,
  // instead of resting on them.
  Deck(m, 0);
  m.Use(Art_Paint(variant ? 0x8a6040 : 0x4a7090, 0.5f, 24));
  if (variant == 0) {
    Art_Bevel_Box(m, {-10, -8, -12}, {20, 24, 16}, 2);
    Art_Cylinder(m, {12, 10, -4}, {12, 10, -24}, 7, 16);
    m.Use(Dark());
    for (int i = 0; i < 4; ++i) Art_Box(m, {-10, -17.0f + i * 6, -20.2f}, {16, 2.5f, 0.6f});
  } else {
    for (int i = 0; i < 3; ++i) Art_Cylinder(m, {-14.0f + i * 14, -8, -4}, {-14.0f + i * 14, -8, -18}, 5, 14);
    Art_Bevel_Box(m, {0, 13, -9}, {40, 12, 10}, 1.5f);
    Lights_Row(m, {-16, 13, -14.4f}, {16, 13, -14.4f}, 6, 0xffb030, 0.9f);
  }
}

void Wall(Art_Mesh &m, bool buttressed) {
  m.Use(Art_Paint(buttressed ? 0x7a7870 : 0x6a7484, 0.4f, 20));
  Art_Bevel_Box(m, {0, 0, 0}, {50, 10, 40}, 1.5f);
  m.Use(Dark());
  // The coping is 12 deep on a wall of 10, overhanging by 1 on both sides, and its lower part is
  // sunk one unit into the wall.
  Art_Bevel_Box(m, {0, 0, -20.5f}, {50, 12, 3}, 1);
  if (buttressed) {
    m.Use(Art_Paint(0x8a887e, 0.4f, 20));
    for (int i = -1; i <= 1; ++i)
      Art_Prism(m, {{i * 18.0f - 3, 5}, {i * 18.0f + 3, 5}, {i * 18.0f + 3, 12}, {i * 18.0f - 3, 9}}, -18, 20);
  } else {
    Hazard_Strip(m, {0, -5.2f, -12}, {50, 0.6f, 4}, 13);
    Lights_Row(m, {-20, 0, -22.3f}, {20, 0, -22.3f}, 5, 0xff4030, 0.9f);
  }
}

void Structure_Plate(Art_Mesh &m) {
  m.Use(Art_Paint(0x9aa2ae, 0.6f, 30));
  Art_Bevel_Box(m, {0, 0, 0}, {50, 50, 2}, 0.6f);
  m.Use(Dark());
  for (int i = 0; i < 4; ++i)
    Art_Cylinder(m, {(i & 1 ? 22.0f : -22.0f), (i & 2 ? 22.0f : -22.0f), -1},
                 {(i & 1 ? 22.0f : -22.0f), (i & 2 ? 22.0f : -22.0f), -1.6f}, 1.2f, 8);
}

void Window(Art_Mesh &m, bool round) {
  m.Use(Steel());
  if (round) {
    Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 21, 4, 36, 10);
    m.Use(Art_Glass(0x80d0ff, 0.35f));
    // The pane reaches to the centre line of the ring's tube, which covers radius 17 to 25, so its
    // edge is hidden inside the frame.
    Art_Cylinder(m, {0, 0, 1}, {0, 0, -1}, 21, 36);
    return;
  }
  Art_Box(m, {0, 23, 0}, {50, 4, 6});
  Art_Box(m, {0, -23, 0}, {50, 4, 6});
  // The uprights reach a little into the rails: bars meeting flush would share their edges.
  Art_Box(m, {23, 0, 0}, {4, 42.4f, 6});
  Art_Box(m, {-23, 0, 0}, {4, 42.4f, 6});
  Art_Box(m, {0, 0, 0}, {2, 42.4f, 4});
  m.Use(Art_Glass(0x80d0ff, 0.35f));
  Art_Box(m, {0, 0, 0}, {42, 42, 1});
}

void Mirror(Art_Mesh &m) {
  // One subset: the reflection texture replaces whatever the model carries, across the whole face.
  m.Use(Art_Paint(0xe0e8f0, 1.0f, 80));
  Art_Box(m, {0, 0, 0}, {50, 50, 1});
}

// The twelve corners go anticlockwise round the cross, whose arms are 16 wide.
void Plus_Shape(Art_Mesh &m) {
  m.Use(Art_Paint(0x30a060, 0.6f, 30));
  Art_Prism(m,
            {{-8, -25},
             {8, -25},
             {8, -8},
             {25, -8},
             {25, 8},
             {8, 8},
             {8, 25},
             {-8, 25},
             {-8, 8},
             {-25, 8},
             {-25, -8},
             {-8, -8}},
            -5, 5);
}

std::vector<glm::vec2> Star_Outline(int points, float outer, float inner) {
  std::vector<glm::vec2> o;
  for (int i = 0; i < points * 2; ++i) {
    // Starts at a quarter turn, so the first tip points along +y, and tips and notches then
    // alternate. With five points the step is 36 degrees: for radii 17 and 7 the first two corners
    // are (0, 17) and (-4.1, 5.7).
    float a = kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(points);
    float r = i % 2 ? inner : outer;
    o.push_back({std::cos(a) * r, std::sin(a) * r});
  }
  return o;
}

void Insignia(Art_Mesh &m) {
  m.Use(Art_Paint(0x203060, 0.5f, 24));
  Art_Cylinder(m, {0, 0, 1}, {0, 0, -1}, 25, 40);
  m.Use(Art_Paint(0xf0f0f0, 0.5f, 24));
  Art_Torus(m, {0, 0, -1}, {0, 0, 1}, 22, 1.2f, 40, 4); // half sunk in the disc
  m.Use(Art_Glow(0xffd040, 0.8f));
  Art_Prism(m, Star_Outline(5, 17, 7), -2, -0.5f);
}

void Square_Patch(Art_Mesh &m) {
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // Dark squares a hair proud of a light slab: squares meeting at their corners would share edges.
      if ((i + j) % 2 == 0) continue;
      m.Use(Art_Paint(0x30343c, 0.4f, 20));
      // The squares are 1.6 thick against the slab's 1.5, so 0.05 shows on both faces. They are
      // 12.4 wide on a pitch of 12.5, which keeps diagonal neighbours apart and the outermost
      // squares 0.05 inside the slab's edge.
      Art_Box(m, {-18.75f + i * 12.5f, -18.75f + j * 12.5f, 0}, {12.4f, 12.4f, 1.6f});
    }
  m.Use(Art_Paint(0xd0d4da, 0.4f, 20));
  Art_Box(m, {0, 0, 0}, {50, 50, 1.5f});
}

void Star_Mesh(Art_Mesh &m) {
  m.Use(Art_Paint(0xffc020, 0.7f, 40));
  Art_Prism(m, Star_Outline(5, 25, 10), -4, 4);
  m.Use(Art_Glow(0xffffa0));
  // Sunk 0.1 into the large star, whose top is at z -4, and standing 1 above it.
  Art_Prism(m, Star_Outline(5, 12, 5), -5, -3.9f);
}

void Pattern(Art_Mesh &m, int nx, int ny, int nz) {
  // The larger of nx and ny fills 50 units, and nz has no say in it, so a tall stack goes beyond
  // the usual depth. For 2 by 2 by 6 the cell is 25 and the stack 150 high, with layer centres
  // from -62.5 to 62.5. A 2 by 1 pattern covers 50 by 25.
  const float cell = 50.0f / std::max(nx, ny);
  const std::uint32_t colours[3] = {0x6080a0, 0x80a0c0, 0x507090};
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        // One step along any axis moves on to the next colour, so blocks that touch sides differ.
        m.Use(Art_Paint(colours[(i + j + k) % 3], 0.6f, 30));
        const glm::vec3 centre((i - (nx - 1) * 0.5f) * cell, (j - (ny - 1) * 0.5f) * cell,
                               (k - (nz - 1) * 0.5f) * cell);
        // One layer is seen from above only: its blocks' bottom edges need no cuts (the upright ones show
        // as notches where four blocks meet). Stacked layers show theirs through the gaps.
        if (nz == 1)
          Art_Standing_Bevel_Box(m, centre, glm::vec3(cell * 0.92f), cell * 0.12f);
        else
          Art_Bevel_Box(m, centre, glm::vec3(cell * 0.92f), cell * 0.12f);
      }
}

void Fence(Art_Mesh &m) {
  m.Use(Steel());
  for (int i = 0; i < 6; ++i) Art_Cylinder(m, {-25.0f + i * 10, 0, 8}, {-25.0f + i * 10, 0, -22}, 1.2f, 8);
  m.Use(Hazard());
  Art_Box(m, {0, 0, -20}, {52, 1.6f, 2});
  Art_Box(m, {0, 0, -8}, {52, 1.2f, 1.4f});
  m.Use(Art_Paint(0x404448, 0.5f, 20));
  // Fifteen bars 3.4 apart run from x -24 to 23.6, within the end posts at -25 and 25. They reach
  // up to z -20, inside the top rail.
  for (int i = 0; i < 15; ++i) Art_Box(m, {-24.0f + i * 3.4f, 0, -6}, {0.5f, 0.5f, 28});
}

void Gangway(Art_Mesh &m) {
  m.Use(Dark());
  Art_Box(m, {0, 0, 0}, {50, 20, 2});
  m.Use(Steel());
  for (int i = 0; i < 10; ++i) Art_Box(m, {-22.5f + i * 5, 0, -1.2f}, {3.8f, 19, 0.6f});
  for (int side = -1; side <= 1; side += 2) {
    Art_Box(m, {0, side * 9.5f, -10}, {50, 1, 1});
    for (int i = 0; i < 6; ++i) Art_Box(m, {-25.0f + i * 10, side * 9.5f, -5}, {0.8f, 0.8f, 10});
  }
}

void Runway(Art_Mesh &m) {
  m.Use(Art_Paint(0x2c3036, 0.3f, 12));
  Art_Box(m, {0, 0, 0}, {30, 50, 2});
  m.Use(Art_Paint(0xf0f0f0, 0.3f, 12));
  for (int i = 0; i < 5; ++i) Art_Box(m, {0, -20.0f + i * 10, -1.1f}, {1.5f, 5, 0.3f});
  Art_Box(m, {-14, 0, -1.1f}, {1, 50, 0.3f});
  Art_Box(m, {14, 0, -1.1f}, {1, 50, 0.3f});
  Lights_Row(m, {-12, -24, -1.6f}, {-12, 24, -1.6f}, 7, 0x40a0ff, 0.6f);
  Lights_Row(m, {12, -24, -1.6f}, {12, 24, -1.6f}, 7, 0x40a0ff, 0.6f);
}

void Antenna(Art_Mesh &m) {
  m.Use(Art_Paint(0xc03020, 0.5f, 24));
  for (int i = 0; i < 4; ++i) {
    // The feet stand at the corners of a square, and each leg ends at a quarter of its foot's
    // offset, going from 8 to 2. The bracing formula below depends on these numbers.
    glm::vec2 base((i & 1) ? 8.0f : -8.0f, (i & 2) ? 8.0f : -8.0f);
    Art_Cylinder(m, {base, 25}, {base * 0.25f, -22}, 0.9f, 6);
  }
  m.Use(Art_Paint(0xe0e0e0, 0.5f, 24));
  for (int k = 0; k < 4; ++k) {
    // The legs taper from 8 at the deck (z 25) to 2 at the top (z -22).
    const float z = 20 - k * 11.0f, s = 2.0f + 6.0f * (z + 22) / 47.0f;
    // Four bars make a square through the centres of the legs at this height. At z 20 the half
    // width s is 2 + 6 * 42 / 47 = 7.36, at the topmost square, z -13, it is 3.15.
    Art_Box(m, {0, -s, z}, {2 * s, 0.8f, 0.8f});
    Art_Box(m, {0, s, z}, {2 * s, 0.8f, 0.8f});
    Art_Box(m, {-s, 0, z}, {0.8f, 2 * s, 0.8f});
    Art_Box(m, {s, 0, z}, {0.8f, 2 * s, 0.8f});
  }
  Art_Cylinder(m, {0, 0, -22}, {0, 0, -30}, 0.5f, 6);
  m.Use(Art_Glow(0xff2020));
  Art_Sphere(m, {0, 0, -30}, glm::vec3(1.4f), 8, 5);
}

void Aerial(Art_Mesh &m) {
  m.Use(Dark());
  Art_Cylinder(m, {0, 0, 25}, {0, 0, 19}, 6, 16);
  m.Use(Steel());
  Art_Cone(m, {0, 0, 19}, {0, 0, -24}, 1.4f, 0.4f, 8);
  // Crossbars get shorter towards the top: 12, 9 and 6 long at z 8, -2 and -12.
  for (int i = 0; i < 3; ++i) Art_Box(m, {0, 0, 8.0f - i * 10}, {12.0f - i * 3, 0.6f, 0.6f});
  m.Use(Art_Glow(0x40ff40));
  Art_Sphere(m, {0, 0, -24}, glm::vec3(1.5f), 8, 5);
}

void Chain_Link(Art_Mesh &m, bool pair) {
  m.Use(Art_Paint(0xa0a8b0, 0.9f, 60));
  // Stretching by 1.7 along y makes a long link out of a round ring. It stretches the ring's
  // position too, so in the pair the centre given as -7 ends up at -11.9.
  m.Push(Art_Scale({1, 1.7f, 1}));
  Art_Torus(m, {0, pair ? -7.0f : 0.0f, 0}, {0, 0, 1}, 9, 3, 28, 10);
  m.Pop();
  if (pair) {
    // Here the move is applied after the stretch, so the centre stays at exactly 12. The second
    // ring's axis is x instead of z, which sets it at right angles to the first, as in a chain.
    m.Push(Art_Move({0, 12, 0}) * Art_Scale({1, 1.7f, 1}));
    Art_Torus(m, {0, 0, 0}, {1, 0, 0}, 9, 3, 28, 10);
    m.Pop();
  }
}

void Hangar_Door(Art_Mesh &m, bool left) {
  m.Use(Art_Paint(0x707884, 0.5f, 24));
  Art_Bevel_Box(m, {0, 0, 0}, {25, 50, 6}, 1);
  m.Use(Dark());
  for (int i = 0; i < 4; ++i) Art_Box(m, {0, -18.0f + i * 12, -3.2f}, {21, 1.2f, 0.6f});
  // Stripes on the edge where the doors meet.
  const float edge = left ? 11.0f : -11.0f;
  m.Use(Blackish());
  // Hazard_Strip bands along x only, so the stripes along y are made by hand here. The left door
  // has them at x 9.5 to 12.5, the right door mirrored.
  Art_Box(m, {edge, 0, -3.2f}, {3, 50, 0.6f});
  m.Use(Hazard());
  // Five yellow bands of 5 along y, from -22.5 to 17.5, slightly wider and thicker than the black
  // bar so that they cover it.
  for (int i = 0; i < 10; i += 2)
    Art_Box(m, {edge, -22.5f + i * 5, -3.2f}, {3.1f, 5, 0.7f});
}

void Hangar_Opening(Art_Mesh &m) {
  m.Use(Art_Paint(0x5a6068, 0.4f, 20));
  Art_Box(m, {0, 26, 0}, {60, 6, 10});
  Art_Box(m, {0, -26, 0}, {60, 6, 10});
  // The rails' inner faces are at y 23 and the uprights reach 23.2, sinking in a little for the
  // same reason as in Window.
  Art_Box(m, {27, 0, 0}, {6, 46.4f, 10});
  Art_Box(m, {-27, 0, 0}, {6, 46.4f, 10});
  m.Use(Blackish());
  Art_Box(m, {0, 0, 4}, {48, 46, 2});
  Lights_Row(m, {-22, 23.5f, -5.4f}, {22, 23.5f, -5.4f}, 6, 0xffa020, 0.9f);
}

void Clouds(Art_Mesh &m, int variant) {
  m.Use(Art_Glass(0xffffff, 0.5f));
  for (int i = 0; i < 5 + variant; ++i) {
    // A step of 2.4 radians is close to the golden angle, so successive puffs spread round the
    // middle without lining up. The variant shifts the starting angle and adds one puff per step,
    // giving 5, 6 or 7.
    float a = static_cast<float>(i) * 2.4f + variant;
    float r = 6.0f + 4.0f * Art_Hash_Float(i, variant, 3);
    Art_Sphere(m, {std::cos(a) * 14, std::sin(a) * 8, 0}, glm::vec3(r * 1.4f, r, r), 12, 6);
  }
}

void Scaffolding(Art_Mesh &m) {
  m.Use(Art_Paint(0xc08030, 0.5f, 24));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Art_Box(m, {-20.0f + i * 20, -20.0f + j * 20, 0}, {1.6f, 1.6f, 50});
  for (int k = 0; k < 3; ++k) {
    float z = -20.0f + k * 20;
    for (int i = 0; i < 3; ++i) {
      // The beams are 41.6 long, just enough to reach the outer faces of the poles: 20 plus half
      // of 1.6 is 20.8. Being thinner than the poles, they stay within them where they cross.
      Art_Box(m, {-20.0f + i * 20, 0, z}, {1.2f, 41.6f, 1.2f});
      Art_Box(m, {0, -20.0f + i * 20, z}, {41.6f, 1.2f, 1.2f});
    }
  }
  m.Use(Dark());
  Art_Box(m, {0, 0, 25}, {44, 44, 1}); // the footing on the deck
}

void Space_Station(Art_Mesh &m) {
  m.Use(Art_Paint(0xd8dce0, 0.7f, 40));
  Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 20, 3.5f, 40, 10);
  Art_Sphere(m, {0, 0, 0}, glm::vec3(6), 16, 10);
  Art_Cylinder(m, {0, 0, 14}, {0, 0, -14}, 2, 10);
  for (int i = 0; i < 4; ++i) {
    float a = kPi / 2 * i;
    // The spokes start inside the hub, radius 6, and end inside the ring's tube, which begins at
    // 16.5, so both joints are buried.
    Art_Cylinder(m, {std::cos(a) * 3, std::sin(a) * 3, 0}, {std::cos(a) * 17, std::sin(a) * 17, 0}, 1.2f, 8);
  }
  m.Use(Art_Paint(0x2040a0, 0.9f, 60));
  for (int side = -1; side <= 1; side += 2) Art_Box(m, {0, 0, side * 18.0f}, {26, 8, 0.6f});
  Lights_Row(m, {0, 0, -15}, {0, 0, 15}, 2, 0xff3030, 1.2f);
}

void Radar(Art_Mesh &m, bool dish) {
  if (!dish) {
    m.Use(Dark());
    Art_Prism(m, Regular(8, 18, 22.5f), 10, 25);
    m.Use(Steel());
    Art_Cone(m, {0, 0, 10}, {0, 0, -10}, 10, 4, 16);
    Lights_Row(m, {-14, -14, 9}, {14, -14, 9}, 2, 0x40ff40, 1.0f);
    return;
  }
  // A dish opening towards -z, on a short axle at the origin.
  m.Use(Art_Paint(0xe8ecf0, 0.8f, 40));
  std::vector<glm::vec2> outer, inner;
  for (int i = 0; i <= 8; ++i) {
    float r = 25.0f * static_cast<float>(i) / 8;
    // The depth grows with the square of the radius, a parabola. The back face goes from z -2 in
    // the middle to z -10 at its rim, 0.8 of the 10 units between the lathe's two points.
    outer.push_back({r, (r * r) / (25.0f * 25.0f) * 0.8f});
  }
  Art_Lathe(m, {0, 0, -2}, {0, 0, -12}, outer, 32, true);
  // Counts down so that this face turns the other way from the back one, as in Sphere_Shell. It
  // also puts the rim point first, and the joining strip relies on that when it takes
  // inner.front(). The added 0.1 makes the dish 1 unit thick along its axis.
  for (int i = 8; i >= 0; --i) {
    float r = 24.0f * static_cast<float>(i) / 8;
    inner.push_back({r, 0.1f + (r * r) / (24.0f * 24.0f) * 0.8f});
  }
  Art_Lathe(m, {0, 0, -2}, {0, 0, -12}, inner, 32, true);
  // The rim joins the two faces of the dish into one solid.
  Art_Lathe(m, {0, 0, -2}, {0, 0, -12}, {outer.back(), inner.front()}, 32, false);
  m.Use(Dark());
  for (int i = 0; i < 3; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / 3;
    Art_Cylinder(m, {std::cos(a) * 20, std::sin(a) * 20, -9}, {0, 0, -22}, 0.7f, 6);
  }
  Art_Cylinder(m, {0, 0, 4}, {0, 0, -3}, 3, 12);
  m.Use(Art_Glow(0xff4020));
  Art_Sphere(m, {0, 0, -22}, glm::vec3(2), 10, 6);
}

void Switch(Art_Mesh &m) {
  m.Use(Dark());
  Art_Bevel_Box(m, {0, 0, 10}, {40, 40, 30}, 3);
  // One square patch over most of the top, with nine stripes of 4, rather than a narrow strip. The
  // round plate and the button stand on the middle of it.
  Hazard_Strip(m, {0, 0, -5.3f}, {36, 36, 0.6f}, 9);
  m.Use(Art_Paint(0x303030, 0.5f, 20));
  Art_Cylinder(m, {0, 0, -5}, {0, 0, -9}, 12, 24);
  m.Use(Art_Glow(0xff2020));
  Art_Lathe(m, {0, 0, -9}, {0, 0, -16}, {{0, 0}, {9, 0}, {9, 0.5f}, {7, 0.9f}, {0, 1}}, 24, true);
}

void Tube(Art_Mesh &m, bool glass) {
  // The wall is 2 thick and open at both ends, because the swept profile is a closed rectangle
  // that stays off the axis.
  const float outer = 12, inner = 10;
  if (glass)
    m.Use(Art_Glass(0x80ffd0, 0.4f));
  else
    m.Use(Steel());
  // Along x: the ring's cross-section swept from one end to the other.
  Art_Lathe(m, {-25, 0, 0}, {25, 0, 0}, {{inner, 0}, {outer, 0}, {outer, 1}, {inner, 1}, {inner, 0}}, 24, false);
  m.Use(glass ? Art_Glow(0x60ffb0, 0.8f) : Dark());
  // Hoops half sunk in the wall, a few pixels thick in play: four sides are enough.
  for (int i = -1; i <= 1; ++i)
    Art_Torus(m, {i * 20.0f, 0, 0}, {1, 0, 0}, outer, 1.2f, 24, 4);
}

void Cylinder_Mesh(Art_Mesh &m, int variant) {
  if (variant == 0) {
    m.Use(Steel());
    Art_Cylinder(m, {0, 0, 25}, {0, 0, -25}, 25, 32);
  } else if (variant == 1) {
    m.Use(Art_Paint(0xc04020, 0.6f, 30));
    // The rims are cut by 2 units of radius over 5 percent of the length of 50, that is 2.5 units.
    Art_Lathe(m, {0, 0, 25}, {0, 0, -25}, {{0, 0}, {18, 0}, {20, 0.05f}, {20, 0.95f}, {18, 1}, {0, 1}}, 32, false);
    m.Use(Dark());
    // Hoops half sunk in the wall, a few pixels thick in play and mostly under the lid seen from above:
    // four sides and sixteen segments are enough.
    for (int i = 0; i < 4; ++i)
      Art_Torus(m, {0, 0, -18.0f + i * 12}, {0, 0, 1}, 20, 1, 16, 4);
  } else {
    m.Use(Art_Paint(0xe0e0d0, 0.7f, 40));
    Art_Lathe(m, {0, -25, 0}, {0, 25, 0},
              {{0, 0}, {10, 0.02f}, {14, 0.15f}, {15, 0.5f}, {14, 0.85f}, {10, 0.98f}, {0, 1}}, 28, true);
    m.Use(Art_Paint(0x2060c0, 0.6f, 30));
    // The label band is 0.2 wider than the body's greatest radius of 15, so it stays visible all
    // the way round its 8 units of length.
    Art_Cylinder(m, {0, -4, 0}, {0, 4, 0}, 15.2f, 28);
  }
}

void Box_Pipe(Art_Mesh &m, int variant) {
  m.Use(Art_Paint(0x708898, 0.5f, 24));
  Art_Bevel_Box(m, {0, 0, 0}, {50, 16, 16}, 1.5f);
  // The branch starts on the centre line of the main pipe and runs to y 34. At x 17 its outer side
  // comes level with the pipe's end at 25 and makes a corner; at x 0 it makes a T.
  if (variant >= 1) Art_Bevel_Box(m, {variant == 1 ? 17.0f : 0.0f, 17, 0}, {16, 34, 16}, 1.5f);
  m.Use(Dark());
  Art_Box(m, {-22, 0, 0}, {3, 18, 18});
  Art_Box(m, {22, 0, 0}, {3, 18, 18});
  if (variant >= 1) Art_Box(m, {variant == 1 ? 17.0f : 0.0f, 32, 0}, {18, 3, 18});
}

void Pipe(Art_Mesh &m, bool elbow) {
  m.Use(Art_Paint(0x80a070, 0.6f, 30));
  if (!elbow) {
    Art_Cylinder(m, {-25, 0, 0}, {25, 0, 0}, 7, 20);
  } else {
    // The straight parts end inside the ball, off its rings, so no edge is shared by four faces.
    Art_Cylinder(m, {-25, 0, 0}, {-1.5f, 0, 0}, 7, 20);
    // The ball is 0.2 wider than the pipes, so it covers the place where they meet and rounds the
    // outside of the bend.
    Art_Sphere(m, {0, 0, 0}, glm::vec3(7.2f), 20, 10);
    Art_Cylinder(m, {0, 1.5f, 0}, {0, 25, 0}, 7, 20);
  }
  m.Use(Dark());
  Art_Cylinder(m, {-25, 0, 0}, {-21, 0, 0}, 9, 20);
  if (elbow)
    Art_Cylinder(m, {0, 21, 0}, {0, 25, 0}, 9, 20);
  else {
    Art_Cylinder(m, {21, 0, 0}, {25, 0, 0}, 9, 20);
    Art_Cylinder(m, {-2, 0, 0}, {2, 0, 0}, 8.5f, 20);
  }
}

void Hoop(Art_Mesh &m) {
  // Facing the camera, so it reads as a ring from above.
  m.Use(Art_Paint(0x303848, 0.7f, 40));
  Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 22, 3, 40, 10);
  m.Use(Art_Glow(0x40ffe0));
  // The main ring's inner edge is at 22 - 3 = 19 and this one covers 17.8 to 19.4, so it is partly
  // set into it and lines the opening.
  Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 18.6f, 0.8f, 40, 6);
  Lights_Row(m, {-22, 0, -3.2f}, {22, 0, -3.2f}, 2, 0xffffff, 1.2f);
  Lights_Row(m, {0, -22, -3.2f}, {0, 22, -3.2f}, 2, 0xffffff, 1.2f);
}

void Geyser(Art_Mesh &m, bool metal) {
  if (!metal) {
    m.Use(Art_Paint(0x584840, 0.2f, 10));
    Art_Lathe(m, {0, 0, 10}, {0, 0, -12}, {{0, 0}, {25, 0}, {18, 0.4f}, {11, 1}, {8, 0.85f}, {7, 0.5f}, {0, 0.5f}}, 24,
              true);
    m.Use(Art_Glow(0xff6010));
    Art_Cylinder(m, {0, 0, 0}, {0, 0, -1}, 7.5f, 24);
    return;
  }
  m.Use(Dark());
  Art_Lathe(m, {0, 0, 10}, {0, 0, -10}, {{0, 0}, {22, 0}, {22, 0.6f}, {16, 1}, {12, 1}, {12, 0.3f}, {0, 0.3f}}, 24,
            false);
  m.Use(Steel());
  for (int i = -2; i <= 2; ++i) Art_Box(m, {i * 4.5f, 0, -2}, {1.2f, 24, 2});
  m.Use(Art_Glow(0x60c0ff));
  // The cup's floor is at z 4, fraction 0.3 of its depth of 20. The disc starts 0.02 below it and
  // rises to z 3, under the grille bars that begin at -1, and its radius is 0.1 less than the
  // opening.
  Art_Cylinder(m, {0, 0, 4.02f}, {0, 0, 3}, 11.9f, 24);
}

void Firewheel(Art_Mesh &m) {
  m.Use(Dark());
  Art_Cylinder(m, {0, 0, 6}, {0, 0, -6}, 8, 20);
  m.Use(Steel());
  Art_Torus(m, {0, 0, 0}, {0, 0, 1}, 21, 2, 40, 8);
  for (int i = 0; i < 6; ++i) {
    float a = kPi / 3 * i;
    glm::vec3 d(std::cos(a), std::sin(a), 0);
    // From inside the hub, radius 8, to the middle of the rim's tube, so both ends are hidden.
    Art_Cylinder(m, d * 7.0f, d * 21.0f, 1.5f, 8);
    m.Use(Art_Paint(0xc04020, 0.6f, 30));
    Art_Cone(m, d * 21.0f, d * 25.0f, 3.0f, 2.0f, 10);
    // Put back for the next spoke, which would otherwise take the nozzle's red.
    m.Use(Steel());
  }
  m.Use(Art_Glow(0xff8020));
  Art_Sphere(m, {0, 0, -6}, glm::vec3(4), 12, 6);
}

void Capsule(Art_Mesh &m) {
  // Glowing white all over, so only its outline shows: eight units across, a dozen pixels in play, and
  // a level strews a dozen of them. Three steps round each end and eight sides read as round.
  m.Use(Art_Glow(0xffffff, 1.0f));
  constexpr int kSteps = 3;
  std::vector<glm::vec2> profile;
  for (int i = 0; i <= kSteps; ++i) {
    float a = kPi / 2 * static_cast<float>(i) / kSteps;
    // Divides by the total length of 40 to turn units into the fraction the lathe expects. The
    // steps give radii 0, 2, 3.46 and 4, the last one 4 units from the tip at fraction 0.1. The
    // second loop mirrors them for the other end, and the straight side is simply the line between
    // the two loops.
    profile.push_back({std::sin(a) * 4, (4 - std::cos(a) * 4) / 40.0f});
  }
  for (int i = kSteps; i >= 0; --i) {
    float a = kPi / 2 * static_cast<float>(i) / kSteps;
    profile.push_back({std::sin(a) * 4, 1 - (4 - std::cos(a) * 4) / 40.0f});
  }
  Art_Lathe(m, {0, -20, 0}, {0, 20, 0}, profile, 8, true);
}

void Ramp(Art_Mesh &m, bool up) {
  m.Use(Art_Paint(0x607080, 0.5f, 24));
  // Rises towards the camera along +y (up) or -y (down).
  const float s = up ? 1.0f : -1.0f;
  glm::mat4 place(1.0f);
  // These are columns, so each one says where an axis of the wedge goes: its length goes to y, its
  // height towards the camera, and its width to x. With up set, the wedge's high corner (25, 12.5)
  // lands at y 25, z -12.5; otherwise at y -25. The lights are placed outside this transform, so
  // they pick their end separately.
  place[0] = glm::vec4(0, s, 0, 0);
  place[1] = glm::vec4(0, 0, -1, 0);
  place[2] = glm::vec4(1, 0, 0, 0);
  m.Push(place);
  Art_Prism(m, {{-25, -12.5f}, {25, -12.5f}, {25, 12.5f}}, -25, 25);
  m.Pop();
  Lights_Row(m, {-24, up ? 24.0f : -24.0f, -12.4f}, {24, up ? 24.0f : -24.0f, -12.4f}, 5, 0x40ff60, 0.9f);
}

void Light_Pole(Art_Mesh &m) {
  m.Use(Dark());
  Art_Cylinder(m, {0, 0, 25}, {0, 0, 20}, 7, 16);
  m.Use(Steel());
  Art_Cylinder(m, {0, 0, 20}, {0, 0, -20}, 1.8f, 10);
  Art_Box(m, {0, 4, -20}, {3, 10, 2});
  m.Use(Art_Glow(0xfff0c0));
  Art_Sphere(m, {0, 8, -19}, {3, 3, 2}, 10, 6);
}

void Light_Sphere(Art_Mesh &m) {
  m.Use(Art_Glow(0xfff4d0));
  // Placed at a twentieth of its size or less: some twenty pixels across in play.
  Art_Sphere(m, {0, 0, 0}, glm::vec3(25), 16, 8);
}

void Plane(Art_Mesh &m) {
  m.Use(Art_Paint(0x8890a0, 0.4f, 20));
  Art_Box(m, {0, 0, 0}, {50, 50, 1});
}

void Shadow_Box(Art_Mesh &m) {
  m.Use(Art_Paint(0x000000));
  Art_Welded_Prism(m, {{-25, -25}, {25, -25}, {25, 25}, {-25, 25}}, -25, 25);
}

void Perfect_Sphere(Art_Mesh &m) {
  m.Use(Art_Paint(0xd0d8e8, 1.0f, 80));
  Art_Sphere(m, {0, 0, 0}, glm::vec3(25), 48, 24);
}

void Turret_Barrel_Shadow(Art_Mesh &m) {
  m.Use(Art_Paint(0x000000));
  m.Push(Art_Move({0, 0, -14}));
  // A plain box in place of mantlet and barrels: the mantlet's width of 16, and y from its back at
  // -7 to the sleeves' ends at 37. The move brings it to the barrels' height of z -14, where its 6
  // units cover the sleeves, 5.2 thick.
  Art_Welded_Prism(m, {{-8, -7}, {8, -7}, {8, 37}, {-8, 37}}, -3, 3);
  m.Pop();
}

void Turret_Base_Shadow(Art_Mesh &m) {
  m.Use(Art_Paint(0x000000));
  // One octagon from the foot at z 16 up to -20 stands in for the base and its dome together,
  // whichever shape the base has.
  Art_Welded_Prism(m, Regular(8, 25, 22.5f), -20, 16);
}

// Every structure model by its name in the mesh table.
const std::map<std::string, std::function<void(Art_Mesh &)>> kBuilders = {
    {"BRICK_MESH_0", Block},
    {"BRICK_MESH_DUAL_TURRET", [](Art_Mesh &x) { Turret_Base(x, false); }},
    {"BRICK_CRACK_0", Cracked_Block},
    {"BRICK_ANTIWARP", Antiwarp},
    {"BRICK_LIGHTPOLE_0", Light_Pole},
    {"BRICK_FORCE_FIELD_0", Force_Field},
    {"BRICK_REACTOR_0", Reactor},
    {"PLANE_MESH_0", Plane},
    {"SHADOW_BOX_0", Shadow_Box},
    {"BRICK_DEFLECTOR_0", Deflector},
    {"FLAME_THROWER_NORTH",
     [](Art_Mesh &x) {
       Flame_Thrower(x, {0, 1, 0});
     }},
    {"FLAME_THROWER_SOUTH",
     [](Art_Mesh &x) {
       Flame_Thrower(x, {0, -1, 0});
     }},
    {"FLAME_THROWER_EAST",
     [](Art_Mesh &x) {
       Flame_Thrower(x, {1, 0, 0});
     }},
    {"FLAME_THROWER_WEST",
     [](Art_Mesh &x) {
       Flame_Thrower(x, {-1, 0, 0});
     }},
    {"FLAME_THROWER_UP",
     [](Art_Mesh &x) {
       // Up is -z here, towards the camera.
       Flame_Thrower(x, {0, 0, -1});
     }},
    {"PYRAMID_MESH_0", Pyramid},
    {"DECK_MESH_0", [](Art_Mesh &x) { Deck(x, 0); }},
    {"DECK_MESH_1", [](Art_Mesh &x) { Deck(x, 1); }},
    {"PIPE_MESH_1", [](Art_Mesh &x) { Pipe(x, false); }},
    {"PIPE_MESH_2", [](Art_Mesh &x) { Pipe(x, true); }},
    {"HOOP_MESH_1", Hoop},
    {"BOMB_LAUNCHER_0", Bomb_Launcher},
    {"GEYSER_MESH_0", [](Art_Mesh &x) { Geyser(x, false); }},
    {"FIREWHEEL_MESH_0", Firewheel},
    {"GEYSER_MESH_1", [](Art_Mesh &x) { Geyser(x, true); }},
    {"PLATE_MESH_0", Structure_Plate},
    {"WINDOW_MESH_0", [](Art_Mesh &x) { Window(x, false); }},
    {"WINDOW_MESH_1", [](Art_Mesh &x) { Window(x, true); }},
    {"CHAMFERBOX_MESH_0", Chamfer_Box},
    {"MIRROR_MESH_0", Mirror},
    {"TURRET_BASE_MESH_0", [](Art_Mesh &x) { Turret_Base(x, true); }},
    {"GRAVITRON_MESH_0", Gravitron},
    {"WALL_MESH_0", [](Art_Mesh &x) { Wall(x, false); }},
    {"DECK_MODULE_0", [](Art_Mesh &x) { Deck_Module(x, 0); }},
    {"DECK_MODULE_4", [](Art_Mesh &x) { Deck_Module(x, 1); }},
    {"PLUS_SHAPE_MESH", Plus_Shape},
    {"INSIGNIA01", Insignia},
    {"SQUAREPATCHA32", Square_Patch},
    {"STAR01_MESH", Star_Mesh},
    {"PATTERN2", [](Art_Mesh &x) { Pattern(x, 2, 1, 1); }},
    {"FENCE15", Fence},
    {"DECK_BASE_B", [](Art_Mesh &x) { Deck_Base(x, 0); }},
    {"GANGWAY10", Gangway},
    {"RUNWAY01", Runway},
    {"ANTENNA", Antenna},
    {"CHAIN_LINK", [](Art_Mesh &x) { Chain_Link(x, false); }},
    {"CHAIN_LINK2", [](Art_Mesh &x) { Chain_Link(x, true); }},
    {"DECK_BASE_C", [](Art_Mesh &x) { Deck_Base(x, 1); }},
    {"AERIAL_MESH_0", Aerial},
    {"WALL07", [](Art_Mesh &x) { Wall(x, true); }},
    {"DECK_BASE_D", [](Art_Mesh &x) { Deck_Base(x, 2); }},
    {"HANGER_DOOR_LEFT", [](Art_Mesh &x) { Hangar_Door(x, true); }},
    {"HANGER_DOOR_RIGHT", [](Art_Mesh &x) { Hangar_Door(x, false); }},
    {"HANGER_OPENING", Hangar_Opening},
    {"TURRET_BARRELS", Turret_Barrels},
    {"CLOUD_MESH_0", [](Art_Mesh &x) { Clouds(x, 0); }},
    {"CLOUD_MESH_1", [](Art_Mesh &x) { Clouds(x, 1); }},
    {"CLOUD_MESH_2", [](Art_Mesh &x) { Clouds(x, 2); }},
    {"SCAFFOLDING_MESH_0", Scaffolding},
    {"SPACE_STATION_MESH_0", Space_Station},
    {"RADAR_BASE_MESH_0", [](Art_Mesh &x) { Radar(x, false); }},
    {"RADAR_DISH_MESH_0", [](Art_Mesh &x) { Radar(x, true); }},
    {"SWITCH_MESH_0", Switch},
    {"TUBE_MESH_0", [](Art_Mesh &x) { Tube(x, false); }},
    {"TUBE_MESH_1", [](Art_Mesh &x) { Tube(x, true); }},
    {"CYLINDER_MESH_0", [](Art_Mesh &x) { Cylinder_Mesh(x, 0); }},
    {"PATTERN2x2x6", [](Art_Mesh &x) { Pattern(x, 2, 2, 6); }},
    {"PATTERN2x2", [](Art_Mesh &x) { Pattern(x, 2, 2, 1); }},
    {"CYLINDER_MESH_1", [](Art_Mesh &x) { Cylinder_Mesh(x, 1); }},
    {"CYLINDER_MESH_2", [](Art_Mesh &x) { Cylinder_Mesh(x, 2); }},
    {"BOX_PIPE_0", [](Art_Mesh &x) { Box_Pipe(x, 0); }},
    {"BOX_PIPE_1", [](Art_Mesh &x) { Box_Pipe(x, 1); }},
    {"BOX_PIPE_2", [](Art_Mesh &x) { Box_Pipe(x, 2); }},
    {"LIGHT_SPHERE_MESH", Light_Sphere},
    {"UP_RAMP_MESH", [](Art_Mesh &x) { Ramp(x, true); }},
    {"DOWN_RAMP_MESH", [](Art_Mesh &x) { Ramp(x, false); }},
    {"CAPSULE_MESH_0", Capsule},
    {"PATTERN6x6", [](Art_Mesh &x) { Pattern(x, 6, 6, 1); }},
    {"TURRET_BARREL_SHADOW", Turret_Barrel_Shadow},
    {"TURRET_BASE_SHADOW", Turret_Base_Shadow},
    {"POWER_CUBE_MESH", [](Art_Mesh &x) { Power_Cube(x, 0); }},
    {"POWER_CUBE_FRAME", [](Art_Mesh &x) { Power_Cube(x, 1); }},
    {"POWER_CUBE_GLASS", [](Art_Mesh &x) { Power_Cube(x, 2); }},
    {"POWER_CUBE_CORE", [](Art_Mesh &x) { Power_Cube(x, 3); }},
    {"PERFECT_SPHERE_MESH", Perfect_Sphere},
    {"POWER_SPHERE", [](Art_Mesh &x) { Power_Sphere(x, 0); }},
    {"POWER_SPHERE_FRAME", [](Art_Mesh &x) { Power_Sphere(x, 1); }},
    {"POWER_SPHERE_GLASS", [](Art_Mesh &x) { Power_Sphere(x, 2); }},
    {"POWER_SPHERE_CORE", [](Art_Mesh &x) { Power_Sphere(x, 3); }},
    {"OUTER_SHIELD", [](Art_Mesh &x) { Shield(x, true); }},
    {"INNER_SHIELD", [](Art_Mesh &x) { Shield(x, false); }},
    {"REACTOR_MOUNT", Reactor_Mount},
    {"LAUNCHER_BASE", [](Art_Mesh &x) { Launcher_Part(x, 0); }},
    {"LAUNCHER_STAND", [](Art_Mesh &x) { Launcher_Part(x, 1); }},
    {"LAUNCHER_BARREL", [](Art_Mesh &x) { Launcher_Part(x, 2); }},
    {"LAUNCHER_BARREL_MUZZLE", [](Art_Mesh &x) { Launcher_Part(x, 3); }},
    {"LAUNCHER_BARREL_PIPES", [](Art_Mesh &x) { Launcher_Part(x, 4); }},
};

} // namespace

// An unknown name is not a failure: the result is true either way, and only known tells whether a
// model was built. The mesh and the error text are left alone in that case. The table is filled
// while the program starts, so this must not be called from the initialiser of another file's
// global.
bool Art_Build_Structure(const std::string &name, Art_Mesh &m, std::string & /*error*/, bool &known) {
  auto it = kBuilders.find(name);
  known = it != kBuilders.end();
  if (known) it->second(m);
  return true;
}

bool Art_Build_Model(const std::string &name, Art_Mesh &mesh, std::string &error) {
  bool known = false;
  // False means that a builder recognised the model and failed, so its own error text is passed
  // on. A name that is merely unknown comes back as true with known unset, and the search goes on.
  if (!Art_Build_Craft(name, mesh, error, known)) return false;
  // Searched only if the craft did not know the name, so a name present in both places gives the
  // craft.
  if (!known && !Art_Build_Structure(name, mesh, error, known)) return false;
  if (!known) {
    error = "no model is designed for " + name;
    return false;
  }
  // Runs once, after a builder has added its shapes; failed and unknown names have already
  // returned and never get here.
  Art_Finish_Model(name, mesh);
  return true;
}
