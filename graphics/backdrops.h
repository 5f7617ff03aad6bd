// The backdrops: a list module whose list nothing fills. It keeps its place in the start-up, frame and
// clean-up orders and empties its list on clean-up.
#pragma once

class Gpu_Device;

struct Backdrop_Record {
  Backdrop_Record *next = nullptr;
  Backdrop_Record *prev = nullptr;
};

class Backdrops {
public:
  Backdrop_Record *head = nullptr;
  Backdrop_Record *tail = nullptr;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();
  // Unlinks one record and frees it (records come from the tracked allocator).
  int Dequeue_Backdrop(Backdrop_Record *backdrop);
};

extern Backdrops D3DBackdrops;
