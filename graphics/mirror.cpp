/*
 * Draws the scene from the level's mirror into a texture that the mesh passes then put on the
 * mirror's model. Restoring the device creates the texture and tries it as a target; a failure
 * there or later turns the reflection off through `enabled`. In a frame, Set_Plane records where
 * the mirror is and raises `seen`, and Render uses that report up. Render borrows the shared
 * D3DCamera for the mirror's view, so whatever it changes there has to be matched by the hand-back
 * at its end.
 */
#include "graphics/mirror.h"

#include "graphics/camera.h"
#include "graphics/freakout.h"
#include "graphics/render.h"
#include "graphics/sun.h"
#include "shell/error_log.h"
#include "shell/settings.h"

Mirror D3DMirror;

void Mirror::Give_Up(const char *why) {
  // Said once: without a drawable texture the mirror stays a plain model for the rest of the run.
  D3DError_Log.Error_Printf("%s", why);
  D3DError_Log.Log_Printf("Mirror - the device cannot draw into a texture: no reflections");
  Release_Surfaces();
  enabled = 0;
}

int Mirror::RestoreDeviceObjects(Gpu_Device *device, unsigned) {
  TRACE_METHOD("Mirror::RestoreDeviceObjects");
  Release_Surfaces();
  // A null device or a reflection already given up counts as success; the old texture has been
  // dropped by then either way.
  if (!device || !enabled) return 1;
  if (!device->Get_Caps().render_target_textures) {
    Give_Up("Mirror::RestoreDeviceObjects - D3DXCreateTexture FAILED");
    return 0;
  }
  // Only a back buffer with alpha passes its format on; a 16-bit one, say, still gives a 32-bit
  // X8R8G8B8 texture.
  Gpu_Format format = device->Get_Back_Buffer_Desc().format;
  if (format != GPU_FMT_A8R8G8B8) format = GPU_FMT_X8R8G8B8;
  if (Gpu_Failed(
          device->Create_Texture(MIRROR_SIZE, MIRROR_SIZE, 1, GPU_USAGE_RENDERTARGET, format, &mirror_texture)) ||
      !mirror_texture) {
    // Cleared first, because Give_Up deletes whatever the pointer holds.
    mirror_texture = nullptr;
    Give_Up("Mirror::RestoreDeviceObjects - D3DXCreateTexture FAILED");
    return 0;
  }
  // Drawing into it once tells whether the device can: a framebuffer it cannot complete fails here.
  Gpu_Texture *previous = nullptr;
  const bool drawable = !Gpu_Failed(device->Set_Render_Target(mirror_texture));
  // The target has to be put back before Give_Up, which would otherwise delete the texture while
  // it is still bound.
  device->Set_Render_Target(previous);
  if (!drawable) {
    Give_Up("Mirror::RestoreDeviceObjects - D3DXCreateRenderToSurface FAILED");
    return 0;
  }
  return 1;
}

int Mirror::InvalidateDeviceObjects() {
  TRACE_METHOD("Mirror::InvalidateDeviceObjects");
  Release_Surfaces();
  return 1;
}

void Mirror::Release_Surfaces() {
  delete mirror_texture;
  mirror_texture = nullptr;
}

int Mirror::Set_Plane(const Vec3 &lo, const Vec3 &hi, const Vec3 &n, float z) {
  if (!present) return 1;
  box_min = lo;
  box_max = hi;
  normal = n;
  depth = z;
  seen = 1;
  plane = Plane_From_Point_Normal(lo, n);
  return 1;
}

bool Mirror::Is_Visible(const Vec3 &lo, const Vec3 &hi) const {
  // Plane_Dot_Coord is positive on the side the normal points to. With the default normal (0, 0,
  // -1) the low corner is the box's furthest one that way, so a box reaching partly in front
  // passes: a mirror at z 10 and a box from 8 to 12 give 2.
  if (Plane_Dot_Coord(plane, lo) < 0.0f) return false;
  return D3DCamera.Box_Visible(lo, hi);
}

int Mirror::Set_Camera_Position(Gpu_Device *device) {
  const float dx = box_max.x - box_min.x, dy = box_max.y - box_min.y, dz = box_max.z - box_min.z;
  // Only a mirror lying flat across the view places a camera of its own.
  if (!(dz < dx && dz < dy)) return 1;
  const float cx = box_min.x + dx / 2.0f, cy = box_min.y + dy / 2.0f;
  if (!D3DCamera.overhead) {
    if (!D3DCamera.Set_View_And_Apply(device, {cx, cy, depth}, {cx, cy, depth - 1.0f}, D3DCamera.up)) return 0;
  } else {
    // Overhead only the view matrix is replaced, and Render accordingly hands back eye, target and
    // up only in the other view.
    const Gpu_Matrix look = Mat_Look_At_LH({cx, cy, depth}, {cx, cy + 1.0f, -10000.0f}, D3DCamera.up);
    if (!D3DCamera.Set_View_Matrix(look, device)) return 0;
  }
  const float z = box_min.z - 0.1f;
  // The corners widen the mirror's rectangle by 5 on each side, just under its lowest z: an 8 by 6
  // mirror gives 18 by 16.
  D3DCamera.Build_Frustum({box_min.x - 5.0f, box_min.y - 5.0f, z}, {box_max.x + 5.0f, box_min.y - 5.0f, z},
                          {box_min.x - 5.0f, box_max.y + 5.0f, z}, {box_max.x + 5.0f, box_max.y + 5.0f, z});
  aspect = dx / (dy > 0.00001f ? dy : 0.00001f);
  return 1;
}

int Mirror::Render(Gpu_Device *device, float red, float green, float blue, float) {
  if (D3DFreakout.active && present && seen) {
    D3DFreakout.Stop();
    seen = 0;
    return 1;
  }
  if (!present || !seen || !enabled || !device) {
    in_view = 0;
    return 1;
  }
  // Said when the mirror first comes on screen at a place (the end-to-end runs wait for it): attract play
  // passes the same mirror again and again, for hours.
  const bool on_screen = D3DCamera.Box_Visible(box_min, box_max);
  if (on_screen && !in_view)
    D3DError_Log.Log_Once_Printf("Mirror::Render - the mirror comes into view at %.1f %.1f %.1f", box_min.x, box_min.y,
                            box_min.z);
  in_view = on_screen ? 1 : 0;
  if (!shown) {
    seen = 0;
    return 1;
  }
  if (!mirror_texture) {
    D3DError_Log.Error_Printf("Mirror::Render - m_pRender_To_Surface NULL");
    seen = 0;
    return 1;
  }
  Camera &camera = D3DCamera;
  const Gpu_Matrix saved_view = camera.view;
  const Vec3 saved_eye = camera.eye, saved_look_at = camera.look_at, saved_up = camera.up;
  const float saved_fov = camera.fov, saved_aspect = camera.aspect, saved_near = camera.near_z,
              saved_far = camera.far_z;
  const std::uint8_t saved_changed = camera.view_changed;

  int result = 1;
  if (!Set_Camera_Position(device)) {
    D3DError_Log.Error_Printf("Mirror::Render - Set_Camera_Position FAILED");
    result = 0;
  }
  if (result) {
    camera.Set_Projection(kHalf_Pi, aspect, 0.1f, 200.0f);
    camera.Instantiate_Projection_Matrix(device);
    if (!D3DSun.Mirror(device)) {
      D3DError_Log.Error_Printf("Mirror::Render - D3DSun.Mirror FAILED");
      result = 0;
    }
  }
  if (result && Gpu_Failed(device->Set_Render_Target(mirror_texture))) {
    Give_Up("Mirror::Render - m_pMirror_Surface NULL");
    result = 0;
  }
  if (result && !Gpu_Failed(device->Begin_Scene())) {
    const float brightness = D3DSettings.record.brightness_current;
    // Clamping comes before the conversion: a negative float has no defined unsigned value, and
    // one above 255 would spill into the next channel. 0.5 at brightness 0.8 gives 102.
    auto channel = [brightness](float v) {
      const float c = v * brightness * 255.0f;
      return static_cast<std::uint32_t>(c < 0.0f ? 0.0f : c > 255.0f ? 255.0f : c);
    };
    const std::uint32_t colour = 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
    if (Gpu_Failed(device->Clear(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, colour, 1.0f, 0))) {
      D3DError_Log.Error_Printf("Mirror::Render - Clear FAILED");
      result = 0;
    } else if (!D3DRender.Render_Reflected(device)) {
      D3DError_Log.Error_Printf("Mirror::Render - Render_Reflected FAILED");
      result = 0;
    } else {
      ++reflections;
    }
    // Begin_Scene succeeded, so the scene is closed even when the clear or the drawing failed.
    if (Gpu_Failed(device->End_Scene())) {
      D3DError_Log.Error_Printf("Mirror::Render -EndScene FAILED");
      result = 0;
    }
  }
  if (mirror_texture) device->Set_Render_Target(nullptr);
  // Render_Reflected raises this flag and leaves it up for its caller to lower.
  D3DRender.reflecting = 0;

  // Back to the play-field's camera, exactly as it was: the frame's own projection may be wobbling.
  seen = 0;
  if (!camera.overhead) camera.Set_View(saved_eye, saved_look_at, saved_up, false);
  // The flag and the matrix are written after Set_View so that the saved values have the last
  // word.
  camera.view_changed = saved_changed;
  camera.Set_View_Matrix(saved_view, device);
  camera.Update_Frustum();
  camera.Set_Projection(saved_fov, saved_aspect, saved_near, saved_far);
  camera.Instantiate_Projection_Matrix(device);
  if (!D3DSun.Mirror(device)) {
    D3DError_Log.Error_Printf("Mirror::Render - D3DSun.Mirror FAILED");
    result = 0;
  }
  return result;
}
