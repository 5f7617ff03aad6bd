// The skyboxes: a list module whose list nothing fills. It keeps its place in the start-up and clean-up
// orders and empties its list on clean-up.
#pragma once

struct Skybox_Record {
  Skybox_Record *next = nullptr;
  Skybox_Record *prev = nullptr;
};

class Skybox {
public:
  Skybox_Record *head = nullptr;
  Skybox_Record *tail = nullptr;

  int One_Time_Init();
  int Cleanup();
  // Unlinks one record and frees it (records come from the tracked allocator).
  int Dequeue_Skybox(Skybox_Record *skybox);
};

extern Skybox D3DSkybox;
