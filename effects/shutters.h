// The shutters: every change of scene (a new game, the end of a level, a portal jump, the finale, game
// over) fades the picture to black and back by driving the settings record's current brightness, which
// the sprite queue, the lights and the clear colour all scale by. While they are shut the renderer draws
// nothing at all.
#pragma once
#include <cstdint>

class Gpu_Device;

enum Shutter_State { SHUTTERS_OPEN = 0, SHUTTERS_CLOSING = 1, SHUTTERS_CLOSED = 2, SHUTTERS_OPENING = 3 };

class Shutters {
public:
  float delay = 0.0f;       // seconds before the close begins
  float close_speed = 0.0f; // brightness per second
  float third_value = 0.0f; // kept from Start; nothing reads it
  float open_speed = 0.0f;  // brightness per second
  float timer = 0.0f;
  // Set from the moment the close begins until the frame after the picture is back.
  std::uint8_t running = 0;
  std::int32_t state = SHUTTERS_OPEN;

  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  // Closes and reopens the picture once. A start during a cycle replaces it.
  int Start(float delay, float close_speed, float third_value, float open_speed);

  // A cycle is under way: menus, pause and a new game hold off until it is over.
  bool Engaged() const { return running != 0; }
  // Shut and about to open: the moment a new scene can be set up unseen.
  bool Closed() const { return running && state == SHUTTERS_CLOSED; }

private:
  void Close_Now();
};

extern Shutters D3DShutters;
