// The training level's instructions: the flag that says the training level is being played, and the
// multi-line texts it shows as each zone begins and when it is completed.
#pragma once
#include <cstdint>

class Gpu_Device;

// Lines are spawned in groups from this one down the screen.
constexpr int TRAINER_FIRST_GROUP = 7;
constexpr float TRAINER_TOP_Y = 8.0f;
constexpr float TRAINER_LINE_STEP = 1.5f;
constexpr float TRAINER_LETTER_SIZE = 0.425f;

class Trainer {
public:
  // While set, deaths cost no life, the level clock stops and the statistics screen shows the training
  // complete text. The map loader sets and clears it by the level it loads, before anything reads it in a
  // game; it starts clear so that modules driven without a level (tests, tools) are not in training.
  std::uint8_t training = 0;

  int Frame_Move(Gpu_Device *device, float frame_time);
  // Replaces every 3-D text with this block; each '*' starts a new line.
  int Trainer_Text(const char *text);
};

extern Trainer D3DTrainer;
