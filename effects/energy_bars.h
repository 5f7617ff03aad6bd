// The energy gauges: round gauges floating over aliens, bricks and turrets that show the energy left as
// a shrinking pie. A gauge grows in when its owner's energy changes and fades away 7.5 s after it stops
// changing. Each owner keeps its gauge up to date by its id.
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

struct Energy_Bar_Record {
  std::int32_t kind; // 0 is the only kind drawn
  Vec3 position;
  float colour[3];
  float full_length, length, thickness;
  float value;       // the owner's energy
  float shown_value; // what the gauge shows, catching up with the value
  float gauge_size;  // the size the gauge grows to
  float size;
  float steady_time; // seconds since the value last changed
  float maximum;
  std::int32_t owner_id;
  std::int32_t texture;
  Energy_Bar_Record *next, *prev;
};

class Energy_Bars {
public:
  static constexpr Vec3 kOffsets[4] = {
      {-5.95f, 16.5f, 0.0f}, {-5.95f, -16.5f, 0.0f}, {-5.95f, 18.5f, 0.0f}, {-5.95f, -18.5f, 0.0f}};
  Energy_Bar_Record *head = nullptr, *tail = nullptr;
  std::int32_t num_bars = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Spawn(int kind, int owner_id, float x, float y, float z, float value, float maximum, float gauge_size);
  int Update_Energy_Bar(int kind, int owner_id, float value, float x, float y, float z);
  int Remove_Energy_Bar(int owner_id);
  int Enqueue_Energy_Bar(const Energy_Bar_Record &bar);
  int Dequeue_Energy_Bar(Energy_Bar_Record *bar);
  int Dequeue_All_Energy_Bars();
  int Render(const Energy_Bar_Record &bar);
};

extern Energy_Bars D3DEnergy_Bars;
