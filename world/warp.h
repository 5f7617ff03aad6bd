// The level scroll: the scroll distance that zones, aliens, bricks and the fly-in read, the scroll
// speed from the ship's speed, and the warp boost, a half-sine surge of speed that scores while it
// lasts.
#pragma once
#include <cstdint>

class Gpu_Device;

class Warp {
public:
  Warp();
  float boost_duration = 0.0f; // seconds of the current boost
  float boost_angle = 0.0f;    // degrees, 0..180 over the boost
  float boost_rate = 0.0f;
  std::uint32_t spare = 0;
  float distance = 0.0f;
  float speed = 0.0f; // units per second, -120..120
  std::uint8_t running = 0;

  int Frame_Move(Gpu_Device *device, float frame_time);
  // Only a positive duration and rate start a boost. Returns 1.
  int Start(double duration, float rate);
  // Ends any boost and stops the scroll; the distance stays.
  int Reset();
  int Cleanup();
  // distance += frame time x speed, except while paused or frozen.
  int Scroll(float frame_time);

private:
  bool developer_scrolling_ = false;
};

extern Warp D3DWarp;
