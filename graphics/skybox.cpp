/*
 * Takes skybox records out of a doubly linked list and frees them, one at a time or all together
 * on clean-up.
 */
#include "graphics/skybox.h"

#include "shell/error_log.h"
#include "shell/linked_list.h"
#include "shell/sage.h"

Skybox D3DSkybox;

int Skybox::One_Time_Init() {
  TRACE_METHOD("Skyboxes::One_Time_Init");
  return 1;
}

int Skybox::Dequeue_Skybox(Skybox_Record *skybox) {
  if (!skybox) {
    D3DError_Log.Error_Printf("%s - NULL Skybox", Here().text);
    return 0;
  }
  // Unlinking comes first, while the record's links can still be read.
  List_Unlink(head, tail, skybox);
  R3AVuzi.Free(skybox, sizeof(Skybox_Record));
  return 1;
}

int Skybox::Cleanup() {
  TRACE_METHOD("Skyboxes::Cleanup");
  while (head)
    if (!Dequeue_Skybox(head)) return 0;
  return 1;
}
