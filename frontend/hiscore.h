// The hiscore tables. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Hiscore : public Pending_Module {
public:
  Hiscore() : Pending_Module("Hiscore") {}
  // Set when a game ends with a new top score; there are no tables yet.
  unsigned char new_top_score = 0;
  unsigned char world_table_step = 0;
  int Post_Top_Score() { return 1; }
};

extern Hiscore D3DHiscore;
