// The key commands of the window: each key press that the table knows becomes a command that
// travels the same road as a menu command.
#pragma once

struct Accelerator {
  int key;  // key code
  int mods; // WIN_MOD_* bits that must be held (exactly, for Shift)
  int command;
};

// The command for a key press, 0 when the table has none.
int Accelerator_Command(int key, int mods);
