// The gates: a list of gate records that the alien death rules ask about before paying a group bonus,
// and that the new game and the level clearing empty. No level places a gate, so the list stays empty
// and every question is answered "no gate stands".
#pragma once
#include "platform/maths.h"

#include <cstdint>

class Gpu_Device;

struct Gate_Record {
  Vec3 position;
  float value;
  std::int32_t gate_id;
  Gate_Record *next, *prev;
};

class Gates {
public:
  Gate_Record *head = nullptr, *tail = nullptr;
  std::uint8_t emptied = 0; // set each time the list is emptied
  int count = 0;
  int cleared_value = 0; // zeroed with the list

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Dequeue_Gate(Gate_Record *gate);
  int Dequeue_All();
  // True when no gate with this id stands (always, for a negative id or an empty list).
  bool Gate_Gone(int id) const;
};

extern Gates D3DGates;
