// The zoom: places the camera every frame over the scroll line, following the player's ship across the
// field and in depth, and builds the overhead view. A new game and the end of a game Reset it and Start it
// from (0, 0, -25). `state` and `timer` are only ever set by Reset: no path takes the zoom into a state
// that holds the view, so it never shields the ships (Blocking).
#pragma once
#include "platform/gpu.h"
#include "platform/maths.h"

#include <cstdint>

// The camera stays this far in front of the ship's depth, and never further out than kZoom_Far_Depth.
constexpr float kZoom_Rest_Gap = 27.5f;
// Closer than this to the ship's depth, the camera jumps back to it before easing on.
constexpr float kZoom_Near_Gap = 24.0f;
constexpr float kZoom_Far_Depth = -77.5f;

class Zoom {
public:
  // A Start waits here until the next frame takes it.
  std::uint8_t requested = 0;
  Vec3 target{0.0f, 0.0f, -25.0f};
  // The eye-height field: the depth of the last Start. Sprites marked for it move by the difference
  // between the camera's depth (`eye_depth`) and this.
  float rest_depth = -25.0f;
  float eye_depth = -25.0f;
  std::int32_t state = 0;
  float timer = 0.0f;

  int One_Time_Init();
  int Cleanup();
  int Frame_Move(Gpu_Device *device, float frame_time);
  // Asks for the camera at (x, y) across and along the field at `depth`, easing on from there.
  int Start(float x, float y, float depth);
  int Reset();
  // While the zoom holds the view the ships take no damage; nothing in the game enters that state.
  bool Blocking() const { return false; }

  // One frame's camera: where the eye and the point looked at lie, from the camera's current look-at x
  // and depth, the scroll line, ship 0's x and the ships' depth. Kept apart from the frame so tests can
  // step it.
  struct View {
    Vec3 eye, look_at;
  };
  View Step(float look_x, float depth, float scroll, float ship_x, float ship_depth, bool overhead, float frame_time);
};

extern Zoom D3DZoom;
