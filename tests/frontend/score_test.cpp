// The head-up display read back from the overlay queue: score digits with dimmed leading zeros, the
// clock, the icons' textures, the fuel gauge's segments, and the extra life at each further million.
#include "frontend/score.h"

#include "frontend/stats.h"
#include "frontend/trainer.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/text.h"
#include "player/player.h"
#include "player/powerups.h"
#include "shell/globals.h"
#include "shell/language.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/aliens/aliens.h"
#include "world/bricks/bricks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class Score_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Reset_All();
    R3AVuzi.Set_Malloc_Cap(96);
    D3DSettings.Default(0);
    D3DSettings.record.show_score = 1;
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    Player_Record &p = D3DPlayer.players[0];
    p.active = 1;
    p.autoplaying = 0; // a game, so the display shows
    p.max_energy = p.energy = 40.0f;
    p.lives = 3;
    p.bombs = 5;
    p.fuel = 100.0f;
    p.score_multiplier = 1.0f;
    score = Score();
    ASSERT_EQ(score.One_Time_Init(), 1);
  }
  std::vector<Render_Record> Frame(float t = 0.02f) {
    D3DRender.Clear_Queues();
    EXPECT_EQ(score.Frame_Move(nullptr, t), 1);
    const Render_Record *q = D3DRender.queues[QUEUE_TRANSFORMED];
    return std::vector<Render_Record>(q, q + D3DRender.counts[QUEUE_TRANSFORMED]);
  }
  static std::vector<Render_Record> Near_Y(const std::vector<Render_Record> &sprites, float y) {
    std::vector<Render_Record> out;
    for (const Render_Record &r : sprites)
      if (r.y > y - 0.01f && r.y < y + 0.01f) out.push_back(r);
    return out;
  }
  Scratch_Folder folder_;
  Score score;
};

TEST_F(Score_Test, ScoreDigitsKeepLeadingZerosDimmed) {
  D3DPlayer.players[0].score = 1234.0;
  const std::vector<Render_Record> sprites = Frame();
  std::vector<Render_Record> digits;
  for (const Render_Record &r : sprites)
    if (r.y == 17.5f && r.x >= -3.37f && r.x < -3.36f + 9 * 0.84f) digits.push_back(r);
  ASSERT_EQ(digits.size(), 9u);
  const int expected[9] = {0, 0, 0, 0, 0, 1, 2, 3, 4};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(digits[i].texture_number, 31 + expected[i]) << i;
    EXPECT_FLOAT_EQ(digits[i].red, i < 5 ? 0.75f : 1.0f) << i;
  }
}

TEST_F(Score_Test, ClockShowsMinutesAndSecondsWithLeadingZeros) {
  D3DStats.level_clock = 65.0f;
  const std::vector<Render_Record> sprites = Frame();
  const std::vector<Render_Record> clock = Near_Y(sprites, -17.55f);
  ASSERT_GE(clock.size(), 5u);
  const int textures[5] = {31, 32, 72, 31, 36}; // 0 1 . 0 5
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(clock[i].texture_number, textures[i]) << i;
  // The letter set's dash read "01-05": the colon is a second full stop standing above the first.
  int dots_at_colon = 0;
  for (const Render_Record &r : sprites)
    if (r.texture_number == 72 && std::abs(r.x - clock[2].x) < 0.01f && r.y >= -17.56f) ++dots_at_colon;
  EXPECT_EQ(dots_at_colon, 2);
  for (const Render_Record &r : sprites)
    EXPECT_NE(r.texture_number, 70) << "no dash on the clock";
}

TEST_F(Score_Test, IconTexturesFollowTheRecord) {
  struct Case {
    int value, texture;
  };
  for (const Case &c : {Case{9, 128}, Case{4, 128}, Case{3, 129}, Case{0, 132}, Case{-2, 132}})
    EXPECT_EQ(Score::Lives_Texture(c.value), c.texture) << c.value;
  for (const Case &c : {Case{5, 113}, Case{7, 113}, Case{0, 118}})
    EXPECT_EQ(Score::Bomb_Texture(c.value), c.texture) << c.value;
  EXPECT_EQ(Score::Shield_Texture(40.0f, 40.0f), 133);
  EXPECT_EQ(Score::Shield_Texture(0.0f, 40.0f), 141);
  EXPECT_EQ(Score::Shield_Texture(3.0f, 4.0f), 138) << "a small maximum counts eighths of at least 1";
}

TEST_F(Score_Test, FuelGaugeFillsWholeAndPartSegmentsFromTheBottom) {
  struct Case {
    float fuel;
    int full, part, grey;
  };
  for (const Case &c : {Case{100.0f, 5, 0, 10}, Case{50.0f, 2, 1, 12}, Case{0.0f, 0, 0, 15}}) {
    SCOPED_TRACE(c.fuel);
    score.displayed_fuel = c.fuel;
    D3DPlayer.players[0].fuel = c.fuel;
    int full = 0, part_filled = 0, grey = 0;
    for (const Render_Record &r : Frame()) {
      if (r.texture_number != 144) continue;
      if (r.red == 0.5f) {
        grey += r.scale_y == 0.6f * 1.35f;
      } else if (r.scale_y == 0.6f * 1.35f) {
        ++full;
      } else {
        ++part_filled;
        EXPECT_NEAR(r.scale_y, 0.5f * 0.6f * 1.35f, 1e-5f) << "half a segment";
        EXPECT_LT(r.y, 17.5f) << "the filled part sits at the bottom";
      }
    }
    EXPECT_EQ(full, c.full);
    EXPECT_EQ(part_filled, c.part);
    EXPECT_EQ(grey, c.grey);
  }
}

TEST_F(Score_Test, ExtraLifeComesAboveEachFurtherMillion) {
  // The extra life is a pickup awarded on the spot: its model's box is needed.
  ASSERT_TRUE(Link_Game_Data());
  ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
  const int kExtra_Life_Mesh = 9 + 3;
  ASSERT_EQ(D3DMesh.models[kExtra_Life_Mesh]->Create(nullptr, MESH_FILE_NAMES[kExtra_Life_Mesh]), GPU_OK);
  ASSERT_EQ(D3DMesh.Compute_Bounding_Box(kExtra_Life_Mesh), 1);
  D3DPlayer.players[0].score = 2000000.0;
  Frame();
  EXPECT_EQ(score.extra_life_counter, 1);
  D3DPlayer.players[0].score = 2000001.0;
  Frame();
  EXPECT_EQ(score.extra_life_counter, 2);
  Frame();
  EXPECT_EQ(score.extra_life_counter, 2) << "one life per million";
  EXPECT_EQ(D3DPlayer.players[0].lives, 4);
  D3DPowerups.Dequeue_All();
  D3DMesh.Cleanup();
}

TEST_F(Score_Test, NothingShowsInAttractPlayAndRightAlignedNumbers) {
  D3DPlayer.players[0].autoplaying = 1;
  EXPECT_TRUE(Frame().empty());

  char buffer[10];
  Score::Format_Right_Aligned(buffer, 1234);
  EXPECT_STREQ(buffer, "     1234");
  Score::Format_Right_Aligned(buffer, 0);
  EXPECT_STREQ(buffer, "        0");
  Score::Format_Right_Aligned(buffer, -5);
  EXPECT_STREQ(buffer, "-5       ");
}

// The head-up display as the player sees it: every element stays on the screen and no two elements
// cover each other, at the window shapes players use. The overlay is drawn through a square view of
// half-size 20 around its plane, stretched to the window; only sprites marked for it follow the aspect.
TEST_F(Score_Test, NoHeadUpElementLeavesTheScreenOrCoversAnother) {
  ASSERT_TRUE(Link_Game_Data());
  ASSERT_EQ(D3DString.Load(0), 1);
  const bool was_training = D3DTrainer.training;
  D3DTrainer.training = 1; // the labels under the icons show too
  Player_Record &p2 = D3DPlayer.players[1];
  p2.active = 1;
  p2.max_energy = p2.energy = 40.0f;
  p2.bombs = 5;
  D3DPlayer.players[0].score_multiplier = 4.0f;
  D3DPlayer.players[0].score = 987654.0; // below the first extra life, which needs the models
  D3DBricks.above = D3DBricks.below = 1;
  D3DAliens.above_scroll = D3DAliens.below_scroll = 1;
  D3DStats.level_clock = 754.0f;
  for (int i = 0; i < 100; ++i)
    Frame(0.05f); // radars, gauge and multiplier grown to their full size
  score.displayed_fuel = D3DPlayer.players[0].fuel = 150.0f;

  struct Box {
    float left, right, bottom, top;
  };
  for (const float aspect : {640.0f / 480.0f, 1024.0f / 768.0f, 1920.0f / 1080.0f}) {
    SCOPED_TRACE(aspect);
    D3DGlobals.aspect = aspect;
    const std::vector<Render_Record> sprites = Frame();
    ASSERT_GT(sprites.size(), 40u);
    // Which element a sprite belongs to: a kind, and for text-like kinds its run of letters.
    const auto kind = [](const Render_Record &r, int i) {
      if (r.texture_number == 144) return 1;                                   // fuel gauge
      if (r.green == 0.0f && r.blue == 0.0f && (r.red == 1.0f || r.red == 0.0f)) return 2; // training labels, halos
      if (r.texture_number >= 113 && r.texture_number <= 141) return 1000 + i; // icons, each its own
      if (r.texture_number == 99) return 2000 + i;                             // radar blips, indicators
      return 3;                                                                // digits, clock, multiplier
    };
    const int n = static_cast<int>(sprites.size());
    std::vector<int> group(n);
    for (int i = 0; i < n; ++i)
      group[i] = i;
    const auto find = [&group](int i) {
      while (group[i] != i)
        i = group[i] = group[group[i]];
      return i;
    };
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const Render_Record &a = sprites[i], &b = sprites[j];
        if (kind(a, i) != kind(b, j)) continue;
        // The clock's colon is two stops, one above the other.
        const float rise = kind(a, i) == 3 ? 0.5f : 0.01f;
        const bool same_run = kind(a, i) == 1 || (std::abs(a.y - b.y) <= rise &&
                                                  std::abs(a.x - b.x) <= 1.86f * std::max(a.scale_x, b.scale_x));
        if (same_run) group[find(i)] = find(j);
      }
    std::vector<Box> boxes(n);
    for (int i = 0; i < n; ++i) {
      const Render_Record &r = sprites[i];
      const float half_height = r.aspect_height ? r.scale_y * aspect : r.scale_y;
      boxes[i] = {r.x - r.scale_x, r.x + r.scale_x, r.y - half_height, r.y + half_height};
      EXPECT_GE(boxes[i].left, -20.0f) << "texture " << r.texture_number << " at " << r.x << "," << r.y;
      EXPECT_LE(boxes[i].right, 20.0f) << "texture " << r.texture_number << " at " << r.x << "," << r.y;
      EXPECT_GE(boxes[i].bottom, -20.0f) << "texture " << r.texture_number << " at " << r.x << "," << r.y;
      EXPECT_LE(boxes[i].top, 20.0f) << "texture " << r.texture_number << " at " << r.x << "," << r.y;
    }
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const Render_Record &a = sprites[i], &b = sprites[j];
        if (find(i) == find(j)) {
          // Letters of one label stand far enough apart to read ("BOMBS", not "BOBBS").
          // A letter's ink is its kerning width of the letter image, which the widest fills to 68 %.
          const auto ink = [](const Render_Record &r) {
            return 0.68f * r.scale_x * D3DText.kern[r.texture_number - 31];
          };
          if (kind(a, i) == 2 && a.red == 1.0f && b.red == 1.0f && std::abs(a.y - b.y) < 0.01f) {
            EXPECT_GE(std::abs(a.x - b.x), ink(a) + ink(b)) << "label letters at " << a.x << " and " << b.x;
          }
          continue;
        }
        const Box &p = boxes[i], &q = boxes[j];
        const bool overlap = p.left < q.right - 0.01f && q.left < p.right - 0.01f && p.bottom < q.top - 0.01f &&
                             q.bottom < p.top - 0.01f;
        EXPECT_FALSE(overlap) << "texture " << a.texture_number << " at " << a.x << "," << a.y << " covers texture "
                              << b.texture_number << " at " << b.x << "," << b.y;
      }
  }
  D3DGlobals.aspect = 1.0f;
  D3DTrainer.training = was_training;
  D3DBricks.above = D3DBricks.below = 0;
  D3DAliens.above_scroll = D3DAliens.below_scroll = 0;
  D3DString.Cleanup();
}

} // namespace

namespace {

TEST_F(Score_Test, ExtraTimeLiftsTheOldClockOffAndGrowsTheBonusAtThePickup) {
  ASSERT_EQ(D3DText.One_Time_Init(), 1);
  D3DStats.level_clock = 105.0f; // 1:25 before the bonus
  ASSERT_EQ(score.Time_Flies(20, 4.0f, 50.0f, 0.0f), 1);
  std::string clock;
  const Text_Slot *bonus = nullptr;
  float last_delay = -1.0f;
  for (const Text_Slot *t = D3DText.head; t; t = t->next) {
    if (t->sprite_pass == 1) {
      clock += t->text;
      EXPECT_GT(t->delay, last_delay) << "the digits leave one after another";
      last_delay = t->delay;
      EXPECT_FLOAT_EQ(t->position.y, -17.55f) << "on the display's clock";
    } else {
      bonus = t;
    }
  }
  EXPECT_EQ(clock, "01-25");
  ASSERT_NE(bonus, nullptr);
  EXPECT_STRCASEEQ(bonus->text, "+ 20 seconds");
  EXPECT_FLOAT_EQ(bonus->position.y, 50.0f) << "at the pickup";

  // They all go in the end, leaving no slot taken.
  for (int i = 0; i < 85 * 30 && D3DText.count > 0; ++i)
    ASSERT_EQ(D3DText.Frame_Move(nullptr, 1.0f / 85.0f), 1);
  EXPECT_EQ(D3DText.count, 0);
  D3DText.Cleanup();
}

} // namespace
