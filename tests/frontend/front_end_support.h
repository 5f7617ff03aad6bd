// Shared by the menu tests: a scratch folder with a language file, the render queues and the 3-D
// text ready, the keyboard scripted, and a game frame of the modules the menus need.
#pragma once
#include "effects/shutters.h"
#include "frontend/options.h"
#include "frontend/reset.h"
#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/render.h"
#include "graphics/text.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/language.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/scratch_folder.h"
#include "world/bricks/bricks.h"
#include "world/level_format.h"
#include "world/map.h"
#include "world/waypoints.h"
#include "world/zones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Levels 0 to count - 1 in the scratch folder, a brick and a zone each: enough for a level to load.
inline void Write_Levels(int count) {
  for (int level = 0; level < count; ++level) {
    Level_Contents c;
    Level_Map_Object o{};
    o.level = level;
    o.type = 2;
    o.scale = Level_Vec3{1.0f, 1.0f, 1.0f};
    c.objects.push_back(o);
    c.zones.push_back(Level_Zone{});
    const std::vector<unsigned char> bytes = Level_Build_File(c);
    Scratch_Folder::Write("Classic/Levels/" + std::to_string(level) + ".dat", std::string(bytes.begin(), bytes.end()));
  }
}

class Front_End_Test : public ::testing::Test {
protected:
  // The language file: every line names its id, except the texts the menus show.
  static std::string Language_File() {
    std::string text;
    for (int id = 0; id < 340; ++id) {
      switch (id) {
      case 258: text += "PAUSED"; break;
      case 319: text += "NEW GAME"; break;
      case 326: text += "RETURN TO INDEX"; break;
      case 327: text += "YES"; break;
      case 328: text += "NO"; break;
      default: text += "LINE " + std::to_string(id);
      }
      text += "\r\n";
    }
    return text + "*";
  }

  void SetUp() override {
    Reset_All();
    D3DSettings.Default(1);
    D3DSettings.record.brightness_current = 1.0f;
    R3AVuzi.Set_Malloc_Cap(96);
    Scratch_Folder::Write("String/ENGLISH.txt", Language_File());
    ASSERT_EQ(D3DString.Load(0), 1);
    ASSERT_TRUE(D3DRender.One_Time_Init());
    ASSERT_TRUE(D3DText.One_Time_Init());
    D3DInput.scripted = true;
    // The menus start as after the program's start-up: attract play behind them.
    D3DPlayer.players[0].autoplaying = 1;
  }

  // The texts standing, newest last.
  static std::vector<const Text_Slot *> Texts() {
    std::vector<const Text_Slot *> all;
    for (const Text_Slot *t = D3DText.head; t; t = t->next)
      all.push_back(t);
    return all;
  }
  static const Text_Slot *Text_With(const char *s) {
    for (const Text_Slot *t = D3DText.head; t; t = t->next)
      if (std::string(t->text) == s) return t;
    return nullptr;
  }

  Scratch_Folder folder_;
};
