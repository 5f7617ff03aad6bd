// A bullet's sprite, glow, trail and mesh in the frame's render queues.
#include "player/bullets.h"

#include "graphics/colour_map.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"

namespace {

// Glow and trail sprites use the blend-one pass whatever the bullet's settings; only the main
// sprite picks between the two, by `additive`.
constexpr int kPass_Blend_One = 0, kPass_Alpha = 2;
constexpr float kSmallest_Trail_Sprite = 0.1f;

} // namespace

// Queues up to three layers that share the r, g, bl locals: the main sprite, then the glow, then
// the trail, each after its own colour lookup. A lookup that fails returns at once, with the
// layers before it already queued.
int Bullets::Enqueue_To_Renderer(Bullet_Record &b, float frame_time) {
  float r = 0.0f, g = 0.0f, bl = 0.0f;
  if (!Colour_Map::Map_RGB(b.colour_ramp, b.colour_index, &r, &g, &bl))
    return Fail("Bullets::Enqueue_To_Renderer - Map_RGB FAILED");
  // Stored before the glow and trail lookups overwrite the locals, so the record keeps the main
  // sprite's colour.
  b.red = r, b.green = g, b.blue = bl;
  const Vec3 &p = b.position;
  const Vec3 &axis = b.sprite_axis;
  // An alpha-pass sprite blends by its texture's alpha: the darkening variant would multiply the scene by
  // the texture's colour, which is white over the whole square, and leave black squares on the decks.
  D3DRender.Enqueue_Sprite({.pass = b.additive ? kPass_Blend_One : kPass_Alpha,
                            .position = p,
                            .scale = {b.size, b.size, b.size},
                            .colour = {r, g, bl},
                            .texture = b.sprite_texture,
                            .blend_variant = b.additive != 0,
                            .axis = axis,
                            .angle = b.sprite_angle,
                            .rotate_about_axis = b.rotate_sprite,
                            .billboard = b.billboard,
                            .zoom_depth = 1});
  if (b.glow) {
    if (b.glow_rotates) b.glow_angle += frame_time * b.glow_spin;
    if (!Colour_Map::Map_RGB(b.glow_ramp, b.glow_index, &r, &g, &bl))
      return Fail("Bullets::Enqueue_To_Renderer - Map_RGB FAILED");
    D3DRender.Enqueue_Sprite({.pass = kPass_Blend_One,
                              .position = p,
                              .scale = {b.glow_scale, b.glow_scale, b.glow_scale},
                              .colour = {r, g, bl},
                              .texture = b.glow_texture,
                              .blend_variant = 1,
                              .axis = axis,
                              .angle = b.glow_angle,
                              .rotate_about_axis = b.glow_rotates,
                              .billboard = b.billboard,
                              .zoom_depth = 1});
  }
  if (b.trail_length > 0) {
    // A local copy: colour cycling restarts from `base_index` on each call and leaves the record
    // unchanged.
    int index = b.base_index;
    if (!Colour_Map::Map_RGB(b.base_ramp, index, &r, &g, &bl))
      return Fail("Bullets::Enqueue_To_Renderer - Map_RGB FAILED");
    float s = b.trail_start_scale;
    Vec3 point = p;
    const int length = b.trail_length < BULLET_TRAIL_LIMIT ? b.trail_length : BULLET_TRAIL_LIMIT;
    for (int i = 0; i < length; ++i) {
      // Divides before drawing, so even the first trail sprite is smaller than the start scale
      // when the divisor is above 1. A start of 8 with divisor 2 draws 4, 2, 1, 0.5, 0.25 and
      // 0.125, then stops at 0.0625. With a divisor of 1 the size holds and only the length ends
      // the trail.
      s /= b.trail_divisor;
      if (s < kSmallest_Trail_Sprite) break;
      if (b.trail_colour_cycles) {
        // The cast drops the step's fraction, so 2.7 advances by 2. Passing the end restarts at 0
        // without carrying the excess: 355 plus 10 gives 0, not 5.
        index += static_cast<int>(b.trail_colour_step);
        if (index >= 360) index = 0;
        if (!Colour_Map::Map_RGB(b.base_ramp, index, &r, &g, &bl))
          return Fail("Bullets::Enqueue_To_Renderer - Map_RGB FAILED");
      }
      // Each sprite is placed from the one before, not from the bullet, so the trail bends with
      // the stored directions and its gaps close as the sprites shrink. With unit directions along
      // one line, scales 4 and 2 lie 2 and 3 units behind the bullet.
      point = Vec3_Subtract(point, Vec3_Scale(b.trail_directions[i], s * 0.5f));
      D3DRender.Enqueue_Sprite({.pass = kPass_Blend_One,
                                .position = point,
                                .scale = {s, s, s},
                                .colour = {r, g, bl},
                                .texture = b.trail_texture,
                                .blend_variant = 1,
                                .billboard = 1,
                                .zoom_depth = 1});
    }
  }
  return 1;
}

// Position and scale come from the arguments, but the world box is read from the record as it
// stands, so it must be up to date before the call. The matrix is built in the record because the
// queue is handed its address.
int Bullets::Render_Mesh(Bullet_Record &b, const Vec3 &position, float mesh_scale, float frame_time) {
  const Sage_Vector scale{mesh_scale, mesh_scale, mesh_scale};
  const Sage_Vector at{position.x, position.y, position.z};
  const Gpu_Matrix spin = Mat_Rotation_Axis(b.mesh_spin_axis, b.mesh_spin_angle);
  // The tilt is held in degrees and converted here (90 becomes about 1.5708), while the spin angle
  // is passed unconverted and so is in radians.
  const Gpu_Matrix tilt = Mat_Rotation_Axis(b.mesh_tilt_axis, b.mesh_tilt_angle * 0.017453292f);
  R3AVuzi.Build_World_Matrix_Combined(&b.mesh_world_matrix, scale, 1, spin, tilt, at);
  // Advanced after the matrix is built, so the new angle first shows on the next call; the glow's
  // angle instead moves before it is queued.
  if (b.mesh_spin_rate != 0.0f) b.mesh_spin_angle += frame_time * b.mesh_spin_rate;
  const std::uint8_t shadow = b.shadow && D3DSettings.record.shadows ? 1 : 0;
  D3DRender.Enqueue_Mesh({.mesh_number = b.mesh_id,
                          .mesh = b.mesh,
                          .world = &b.mesh_world_matrix,
                          .position = position,
                          .box_min = &b.world_box_min,
                          .box_max = &b.world_box_max,
                          .material = &b.mesh_material,
                          .shadow = shadow,
                          .fog = 1,
                          .edge_list_slot = b.has_edge_list ? b.shadow_edge_list : nullptr,
                          .fog_start = D3DGlobals.near_plane,
                          .fog_end = D3DGlobals.far_plane});
  return 1;
}
