#include "frontend/trainer.h"

#include "graphics/colour_map.h"
#include "graphics/text.h"
#include "shell/error_log.h"

#include <cstring>

Trainer D3DTrainer;

namespace {

constexpr int kTrainer_Colour_Map = 14;
constexpr int kColour_Index = 180;

// A centred line in the screen overlay that stands still at full brightness until the next block
// replaces it.
int Trainer_Spawn_Line(const char *line, int group, float y, float r, float g, float b) {
  const float k = TRAINER_LETTER_SIZE;
  Text_Spawn_Args a = Text_Spawn_Args::Standing({0.0f, y, 0.0f}, k, {r, g, b});
  a.group = group;
  return D3DText.Spawn(line, a);
}

} // namespace

int Trainer::Frame_Move(Gpu_Device *, float) {
  TRACE_METHOD("Trainer::Frame_Move");
  return 1;
}

int Trainer::Trainer_Text(const char *text) {
  TRACE_METHOD("Trainer::Trainer_Text");
  D3DText.Dequeue_All_Texts();
  if (!text) return 1;
  float r, g, b;
  if (!Colour_Map::Map_RGB(kTrainer_Colour_Map, kColour_Index, &r, &g, &b)) {
    D3DError_Log.Error_Printf("Trainer::Trainer_Text - Colour_Map.Map_RGB FAILED");
    return 0;
  }
  const char *piece = text;
  for (int i = 0;; ++i) {
    const char *end = std::strchr(piece, '*');
    std::size_t length = end ? static_cast<std::size_t>(end - piece) : std::strlen(piece);
    // Texts come from the level files; a line too long for one 3-D text loses its tail rather than
    // failing the frame.
    if (length > static_cast<std::size_t>(TEXT_MAX_CHARS)) {
      D3DError_Log.Log_Printf("Trainer::Trainer_Text - line %d cut to %d characters", i, TEXT_MAX_CHARS);
      length = TEXT_MAX_CHARS;
    }
    char line[TEXT_BUFFER_SIZE];
    std::memcpy(line, piece, length);
    line[length] = '\0';
    const float y = TRAINER_TOP_Y - TRAINER_LINE_STEP * static_cast<float>(i);
    if (!Trainer_Spawn_Line(line, TRAINER_FIRST_GROUP + i, y, r, g, b)) {
      D3DError_Log.Error_Printf("Trainer::Trainer_Text - Text.Spawn FAILED");
      return 0;
    }
    if (!end) return 1;
    piece = end + 1;
  }
}
