/*
 * Keeps a linked list of backdrop records: Dequeue_Backdrop unlinks and frees one, and Cleanup
 * calls it until the list is empty.
 */
#include "graphics/backdrops.h"

#include "shell/error_log.h"
#include "shell/linked_list.h"
#include "shell/sage.h"

Backdrops D3DBackdrops;

int Backdrops::One_Time_Init() {
  TRACE_METHOD("Backdrops::One_Time_Init");
  return 1;
}

int Backdrops::Frame_Move(Gpu_Device *, float) { return 1; }

int Backdrops::Dequeue_Backdrop(Backdrop_Record *backdrop) {
  if (!backdrop) {
    D3DError_Log.Error_Printf("Backdrops::Dequeue_Backdrop - NULL Backdrop");
    return 0;
  }
  // Unlinking comes first because it needs the record's own links, which are gone once it is
  // freed.
  List_Unlink(head, tail, backdrop);
  R3AVuzi.Free(backdrop, sizeof(Backdrop_Record));
  return 1;
}

int Backdrops::Cleanup() {
  TRACE_METHOD("Backdrops::Cleanup");
  while (head)
    if (!Dequeue_Backdrop(head)) return 0;
  return 1;
}
