#include "tools/level_types.h"

#include "graphics/asset_names.h"
#include "world/level_format.h"

#include <strings.h>

// A level's object type is a mesh number: the level compiler names types by the mesh library's own table.
static_assert(LEVEL_TYPE_COUNT == MESH_COUNT);

int Level_Type_By_Name(const char *name) {
  // Where the table repeats a name (the spare crate slots), the name means its first number.
  for (int i = 0; i < LEVEL_TYPE_COUNT; ++i)
    if (strcasecmp(MESH_NAMES[i], name) == 0) return i;
  return -1;
}

const char *Level_Type_Name(int type) {
  if (type < 0 || type >= LEVEL_TYPE_COUNT) return nullptr;
  // A repeat of an earlier number's name is not offered, so every name maps back to its number.
  return Level_Type_By_Name(MESH_NAMES[type]) == type ? MESH_NAMES[type] : nullptr;
}
