#include "shell/accelerators.h"

#include "platform/window.h"
#include "shell/keys.h"

namespace {

constexpr Accelerator kAccelerators[] = {
    {DIK_DECIMAL, 0, 40151},           {DIK_ESCAPE, WIN_MOD_SHIFT, 40006}, {DIK_ESCAPE, 0, 40114},
    {DIK_F1, 0, 40026},                {DIK_F2, 0, 40017},                 {DIK_F3, 0, 40131},
    {DIK_F4, 0, 40114},                {DIK_F5, 0, 40148},                 {DIK_F6, 0, 40152},
    {DIK_NUMPAD0, 0, 40150},           {DIK_GRAVE, 0, 40003},
    // The hiscore tables in turn; the gate of the command re-arms when F7 comes up.
    {DIK_F7, 0, 40115},
};

} // namespace

int Accelerator_Command(int key, int mods) {
  bool shift = (mods & WIN_MOD_SHIFT) != 0;
  for (const Accelerator &a : kAccelerators) {
    if (a.key != key) continue;
    if (((a.mods & WIN_MOD_SHIFT) != 0) != shift) continue;
    return a.command;
  }
  return 0;
}
