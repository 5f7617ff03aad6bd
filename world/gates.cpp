/*
 * Unlinks and frees gate records and answers whether an id is still listed; the frame step does
 * nothing.
 */
#include "world/gates.h"

#include "shell/error_log.h"
#include "shell/linked_list.h"
#include "shell/sage.h"

Gates D3DGates;

int Gates::One_Time_Init() {
  TRACE_METHOD("Gates::One_Time_Init");
  return 1;
}

int Gates::Frame_Move(Gpu_Device *, float) { return 1; }

int Gates::Cleanup() {
  TRACE_METHOD("Gates::Cleanup");
  return Dequeue_All();
}

int Gates::Dequeue_Gate(Gate_Record *gate) {
  if (!gate) {
    D3DError_Log.Error_Printf("Gates::Dequeue_Gate NULL gate");
    return 0;
  }
  // Unlinking comes first because it needs the record's links, which are gone once the memory is
  // freed.
  List_Unlink(head, tail, gate);
  R3AVuzi.Free(gate, sizeof(Gate_Record));
  if (count > 0) --count;
  return 1;
}

int Gates::Dequeue_All() {
  while (head)
    if (!Dequeue_Gate(head)) return 0;
  head = tail = nullptr;
  count = 0;
  emptied = 1;
  cleared_value = 0;
  return 1;
}

bool Gates::Gate_Gone(int id) const {
  if (id < 0 || !head) return true;
  // If several gates share an id, it counts as gone only when the last of them has left.
  for (const Gate_Record *g = head; g; g = g->next)
    if (g->gate_id == id) return false;
  return true;
}
