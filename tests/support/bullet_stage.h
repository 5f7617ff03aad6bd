// What the bullets move, draw and collide through, started as the program starts it: default settings,
// the renderer's queues, the mesh library and the bullet reservoir, at the game's usual frame rate. Shared
// by the bullet tests and the benchmarks of busy frames.
#pragma once
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "shell/sage.h"
#include "shell/settings.h"

// Returns 1 when every module started.
inline int Start_Bullet_Stage(int malloc_cap_megabytes) {
  D3DSettings.Default(0);
  R3AVuzi.Set_Malloc_Cap(malloc_cap_megabytes);
  R3AVuzi.frames_per_second = 85.0;
  return D3DRender.One_Time_Init() && D3DMesh.One_Time_Init() && D3DBullets.One_Time_Init() ? 1 : 0;
}

// Returns 1 when every module let go cleanly.
inline int End_Bullet_Stage() {
  const int bullets = D3DBullets.Cleanup();
  const int meshes = D3DMesh.Cleanup();
  const int render = D3DRender.Cleanup();
  return bullets && meshes && render ? 1 : 0;
}
