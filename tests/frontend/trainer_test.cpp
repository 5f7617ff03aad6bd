// The training texts: a block replaces every text on screen and each '*' starts a line further down,
// in its own group; the zone descriptions of the training level arrive here.
#include "frontend/trainer.h"

#include "front_end_support.h"
#include "graphics/colour_map.h"
#include "player/player.h"
#include "world/warp.h"
#include "world/zones.h"

#include <cstdio>

#include <string>
#include <vector>

namespace {

class Trainer_Test : public Front_End_Test {
protected:
  struct Line {
    std::string text;
    int group;
    float y;
  };
  static std::vector<Line> Lines() {
    std::vector<Line> lines;
    for (const Text_Slot *t : Texts())
      lines.push_back({t->text, t->group, t->position.y});
    return lines;
  }
};

TEST_F(Trainer_Test, EachStarStartsALineFurtherDownInTheNextGroup) {
  struct Case {
    const char *block;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      // A blank between two stars is a line of its own that shows nothing.
      {"Well Done!* *You have completed the training level.* *Now it is time to overcome Vorthal!",
       {{"WELL DONE!", 7, 8.0f},
        {" ", 8, 6.5f},
        {"YOU HAVE COMPLETED THE TRAINING LEVEL.", 9, 5.0f},
        {" ", 10, 3.5f},
        {"NOW IT IS TIME TO OVERCOME VORTHAL!", 11, 2.0f}}},
      {"Fire at will", {{"FIRE AT WILL", 7, 8.0f}}},
      // Nothing between two stars spawns nothing, but the line below still keeps its place.
      {"UP**DOWN*", {{"UP", 7, 8.0f}, {"DOWN", 9, 5.0f}}},
      {"", {}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(D3DTrainer.Trainer_Text(c.block), 1) << c.block;
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), c.lines.size()) << c.block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].text) << c.block;
      EXPECT_EQ(lines[i].group, c.lines[i].group) << c.block;
      EXPECT_FLOAT_EQ(lines[i].y, c.lines[i].y) << c.block;
    }
  }
}

TEST_F(Trainer_Test, ABlockReplacesEveryTextAndStandsCentredInTheTrainingColour) {
  ASSERT_EQ(D3DText.Falling_Text("GAME OVER", 6, 100, 1.0f, 5.0f, 0.0f), 1);
  ASSERT_EQ(D3DTrainer.Trainer_Text("PRESS FIRE"), 1);
  ASSERT_EQ(Texts().size(), 1u);
  const Text_Slot &t = *Texts()[0];
  float r, g, b;
  ASSERT_EQ(Colour_Map::Map_RGB(14, 180, &r, &g, &b), 1);
  EXPECT_FLOAT_EQ(t.colour[0], r);
  EXPECT_FLOAT_EQ(t.colour[1], g);
  EXPECT_FLOAT_EQ(t.colour[2], b);
  EXPECT_FLOAT_EQ(t.full_scale.x, TRAINER_LETTER_SIZE);
  EXPECT_EQ(t.centred, 1);
  // Many frames later it still stands where it was put.
  for (int frame = 0; frame < 100; ++frame)
    ASSERT_EQ(D3DText.Frame_Move(nullptr, 0.1f), 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_FLOAT_EQ(Texts()[0]->position.y, TRAINER_TOP_Y);
}

TEST_F(Trainer_Test, ALineTooLongForOneTextLosesItsTailInsteadOfFailing) {
  const std::string block = std::string(120, 'A') + "*NEXT";
  ASSERT_EQ(D3DTrainer.Trainer_Text(block.c_str()), 1);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, std::string(TEXT_MAX_CHARS, 'A'));
  EXPECT_EQ(lines[1].text, "NEXT");
}

TEST_F(Trainer_Test, TheTrainingLevelsZoneDescriptionsComeOnScreenAsTrainingTexts) {
  D3DPlayer.players[0].autoplaying = 0;
  D3DTrainer.training = 1;
  Level_Zone zone{};
  zone.half_width = 31.25f;
  std::snprintf(zone.description, sizeof zone.description, "STEER WITH THE ARROWS*FIRE WITH CTRL");
  ASSERT_EQ(D3DZones.Spawn(zone), 1);
  D3DWarp.distance = 10.0f;
  ASSERT_EQ(D3DZones.Frame_Move(nullptr, 0.01f), 1);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "STEER WITH THE ARROWS");
  EXPECT_EQ(lines[1].text, "FIRE WITH CTRL");
  EXPECT_EQ(lines[1].group, TRAINER_FIRST_GROUP + 1);
}

} // namespace
