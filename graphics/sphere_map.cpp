/*
 * Draws a ship model as chrome, using an effect that works out its texture coordinates from the
 * view direction. The ready flag ties the methods together: InitDeviceObjects raises it from
 * vertex_shader_ok and drops it at the first step that fails, and Render draws nothing while it is
 * clear. The model object outlives the device and is emptied and filled again around it, whereas
 * the effect is made anew for each device.
 */
#include "graphics/sphere_map.h"

#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/texture.h"
#include "shell/error_log.h"
#include "shell/sage.h"
#include "shell/settings.h"

SphereMap D3DSphereMap;

// The view direction reflected about the normal picks the texel of a picture of a chrome ball.
const char *const SPHERE_MAP_EFFECT_SOURCE = R"(
uniform mat4 matWorld;
uniform mat4 matViewProject;
uniform vec4 vecPosition;
void main() {
  vec4 p = matWorld * vec4(in_position, 1.0);
  vec3 n = mat3(matWorld) * in_normal;
  vec3 v = normalize(vecPosition.xyz - p.xyz);
  vec3 r = 2.0 * dot(n, v) * n - v;
  float m = inversesqrt(max(0.5 - 0.5 * r.z, 1e-6));
  v_uv = vec2(0.25 * r.x * m + 0.5, -(0.25 * r.y * m + 0.5));
  gl_Position = Device_Position(matViewProject * p);
}
)";

namespace {
constexpr const char *kModel = "meshes\\player_mesh_1.x";
}

int SphereMap::One_Time_Init() {
  TRACE_METHOD("SphereMap::One_Time_Init");
  if (!shiny_ship) shiny_ship = new CD3DFile_Mesh("CD3DFile_Mesh");
  return 1;
}

int SphereMap::Cleanup() {
  TRACE_METHOD("SphereMap::Cleanup");
  delete shiny_ship;
  shiny_ship = nullptr;
  delete effect;
  effect = nullptr;
  ready = 0;
  return 1;
}

int SphereMap::InitDeviceObjects(Gpu_Device *device) {
  TRACE_METHOD("SphereMap::InitDeviceObjects");
  // vertex_shader_ok has to be settled before this call, as it is copied here and not looked at
  // again. A missing model file or a failed effect is logged and still returns 1, with ready
  // cleared; a model that fails to load returns 0.
  ready = vertex_shader_ok;
  if (!device || !ready) {
    ready = 0;
    return 1;
  }
  if (!R3AVuzi.File_Exists(kModel)) {
    D3DError_Log.Error_Printf("SphereMap::InitDeviceObjects - R3AVuzi.File_Exists(\"meshes\\player_mesh_1.x\") FAILED");
    ready = 0;
    return 1;
  }
  // Drops an effect left from an earlier call, which the new pointer would otherwise leak.
  delete effect;
  effect = nullptr;
  if (Gpu_Failed(device->Create_Effect(SPHERE_MAP_EFFECT_SOURCE, &effect)) || !effect) {
    D3DError_Log.Error_Printf("SphereMap::InitDeviceObjects - D3DXCreateEffect FAILED");
    effect = nullptr;
    ready = 0;
    return 1;
  }
  if (!shiny_ship) shiny_ship = new CD3DFile_Mesh("CD3DFile_Mesh");
  if (Gpu_Failed(shiny_ship->Create(device, kModel))) {
    D3DError_Log.Error_Printf("SphereMap::InitDeviceObjects - m_pShinyShip->Create FAILED");
    ready = 0;
    return 0;
  }
  // Position and normal are the inputs the vertex program reads, and Render sets this same format
  // before drawing.
  shiny_ship->Set_FVF(device, GPU_FVF_XYZ | GPU_FVF_NORMAL);
  // One draw of every face: the effect has no use for the model's materials.
  shiny_ship->use_materials = 0;
  return 1;
}

int SphereMap::RestoreDeviceObjects(Gpu_Device *device) {
  TRACE_METHOD("SphereMap::RestoreDeviceObjects");
  if (shiny_ship && shiny_ship->System_Mesh() && device && Gpu_Failed(shiny_ship->Restore(device))) {
    ready = 0;
    return 1;
  }
  if (effect) effect->Set_Texture(D3DTexture.Get_Texture(TEXTURE_SPHERE_MAP));
  return 1;
}

int SphereMap::InvalidateDeviceObjects() {
  TRACE_METHOD("SphereMap::InvalidateDeviceObjects");
  if (shiny_ship) shiny_ship->Invalidate();
  return 1;
}

int SphereMap::DeleteDeviceObjects() {
  TRACE_METHOD("SphereMap::DeleteDeviceObjects");
  // Destroy empties the model but keeps the object, so the next InitDeviceObjects can load into
  // it; Cleanup deletes it.
  if (shiny_ship) shiny_ship->Destroy();
  delete effect;
  effect = nullptr;
  ready = 0;
  return 1;
}

int SphereMap::Render(Gpu_Device *device, const Gpu_Matrix *world_matrix) {
  if (!ready || !device || !effect || !world_matrix || !shiny_ship || !shiny_ship->Has_Device_Mesh()) return 1;
  if (D3DSettings.record.brightness_current < 0.1f) return 1;
  view = D3DCamera.view;
  projection = D3DCamera.projection;
  world = *world_matrix;
  const Gpu_Matrix view_project = Mat_Multiply(view, projection);
  Gpu_Matrix inverse = Mat_Identity();
  Mat_Inverse(view, inverse);
  effect->Set_Matrix("matWorld", world);
  effect->Set_Matrix("matViewProject", view_project);
  // The last row of the inverted view matrix is the camera's place in the world, from which the
  // effect takes its view direction.
  effect->Set_Vector("vecPosition", inverse.m[3][0], inverse.m[3][1], inverse.m[3][2], 1.0f);
  effect->Set_Texture(D3DTexture.Get_Texture(TEXTURE_SPHERE_MAP));
  device->Set_FVF(GPU_FVF_XYZ | GPU_FVF_NORMAL);
  device->Begin_Effect(effect);
  const GPU_RESULT drawn = shiny_ship->Render(device, true, false);
  // The effect is ended before the draw's result is looked at, so a failed draw does not leave it
  // active for whatever is drawn next.
  if (Gpu_Failed(device->Begin_Effect(nullptr)) || Gpu_Failed(drawn)) {
    D3DError_Log.Error_Printf("SphereMap::Render - m_pEffect->End FAILED");
    return 0;
  }
  return 1;
}
