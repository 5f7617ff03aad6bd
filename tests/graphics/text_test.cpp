// The 3-D text: what a spawn keeps, ids and groups, the layout of letters, and the life of a text
// over frames (motion, fading, growing, dying) as seen in the render queues of the null device.
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/text.h"
#include "graphics_support.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/secret.h"

#include <functional>
#include <string>

namespace {

constexpr float kText_Frame = 1.0f / 30.0f;

struct Spawn_Options {
  int group = -1;
  float x = 0.0f, y = 0.0f;
  float scale = 1.0f;
  int mode = 0;
  int fade_mode = TEXT_HOLD_MAX;
  int fade_cycles = 1;
  float fade_hold_max = 1000.0f;
  float fade_down_rate = 1.0f;
  float speed = 0.0f; // plain motion along +y
  float char_delay = 0.0f;
  float delay = 0.0f;
  std::uint8_t centred = 1;
  std::uint8_t kerned = 1;
  std::uint8_t mesh_letters = 0;
  int spin_state = TEXT_SPIN_NONE;
};

// A plain overlay text, lit from the start and holding still unless given a speed.
int Spawn(const char *s, const Spawn_Options &o = {}, int *id = nullptr) {
  Text_Spawn_Args a{.group = o.group, .mode = o.mode, .fade_mode = o.fade_mode, .fade_cycles = o.fade_cycles,
                    .spin_limit = -1, .swing_bounded = 1, .spin_state = o.spin_state, .start = {o.x, o.y, 0.0f},
                    .target = {0.0f, 1.0f, 0.0f}, .delay = o.delay, .speed_in = o.speed, .speed_out = o.speed,
                    .char_delay = o.char_delay, .fade_up_rate = 1.0f, .fade_down_rate = o.fade_down_rate,
                    .fade_hold_max = o.fade_hold_max, .spin_max = 45.0f, .spin_min = -45.0f, .spin_up_rate = 90.0f,
                    .spin_down_rate = 90.0f, .spin_pause_max = 0.5f, .spin_pause_min = 0.5f,
                    .colour = {1.0f, 0.5f, 0.25f}, .colour_2 = {0.2f, 0.2f, 0.2f}, .mesh_letters = o.mesh_letters,
                    .centred = o.centred, .kerned = o.kerned};
  a.Sized(o.scale);
  return D3DText.Spawn(s, a, id);
}

// A text that flies from start to target, holds there, then leaves for the exit point.
int Spawn_Flying(const char *s, Vec3 start, Vec3 target, Vec3 exit, float hold, int mode, float arrive_distance,
                 float speed_in = 10.0f, float speed_out = 10.0f) {
  const Text_Spawn_Args a{.mode = mode, .spin_limit = -1, .swing_bounded = 1, .start = start, .target = target,
                          .exit_point = exit, .speed_in = speed_in, .speed_out = speed_out,
                          .arrive_distance = arrive_distance, .hold_time = hold, .fade_hold_max = 1000.0f,
                          .target_motion = 1};
  return D3DText.Spawn(s, a);
}

class Text_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    ASSERT_TRUE(D3DRender.One_Time_Init());
    ASSERT_TRUE(D3DText.One_Time_Init());
  }
  void TearDown() override {
    D3DText.Cleanup();
    D3DRender.Cleanup();
    Graphics_Test::TearDown();
  }
  // One frame of the text module, its requests left in the queues.
  int Frame(float dt = kText_Frame) {
    D3DRender.Clear_Queues();
    return D3DText.Frame_Move(device_.get(), dt);
  }
  static int Sprites() { return D3DRender.counts[QUEUE_TRANSFORMED]; }
  static const Render_Record &Sprite(int i) { return D3DRender.queues[QUEUE_TRANSFORMED][i]; }
  static std::vector<float> Sprite_Xs() {
    std::vector<float> xs;
    for (int i = 0; i < Sprites(); ++i)
      xs.push_back(Sprite(i).x);
    std::sort(xs.begin(), xs.end());
    return xs;
  }
  static Text_Slot *Find(int id) {
    for (Text_Slot *t = D3DText.head; t; t = t->next)
      if (t->text_id == id) return t;
    return nullptr;
  }
};

TEST_F(Text_Test, SpawnKeepsOnlyCharactersWithLettersFoldedToCapitals) {
  const struct {
    const char *input;
    const char *kept;
  } cases[] = {
      {"Hello, World!", "HELLO, WORLD!"}, {"a#b$c", "ABC"}, {"x+y=z?", "X+YZ?"}, {"it's_1/2-*.", "IT'S_1/2-*."}};
  for (const auto &c : cases) {
    D3DText.Dequeue_All_Texts();
    ASSERT_EQ(Spawn(c.input), 1) << c.input;
    ASSERT_EQ(D3DText.count, 1);
    const Text_Slot &t = *D3DText.head;
    EXPECT_STREQ(t.text, c.kept);
    ASSERT_EQ(t.length, static_cast<int>(std::strlen(c.kept)));
    for (int i = 0; i < t.length; ++i) {
      const char ch = c.kept[i];
      EXPECT_EQ(t.codes[i], Text::Grab_Character_Code(ch)) << c.input << " at " << i;
    }
  }
  // Codes as the letter art is numbered: digits, letters, then the punctuation in its own order.
  EXPECT_EQ(Text::Grab_Character_Code('7'), 7);
  EXPECT_EQ(Text::Grab_Character_Code('Z'), 35);
  EXPECT_EQ(Text::Grab_Character_Code('?'), 36);
  EXPECT_EQ(Text::Grab_Character_Code('+'), 45);
  EXPECT_EQ(Text::Grab_Character_Code(' '), TEXT_CODE_BLANK);
  EXPECT_EQ(Text::Grab_Character_Code('#'), -1);
  EXPECT_TRUE(Logged("Text::Grab Character Code - Invalid character #"));
}

TEST_F(Text_Test, NinetyNineCharactersSpawnAndAHundredAreRefused) {
  const std::string longest(99, 'A');
  ASSERT_EQ(Spawn(longest.c_str()), 1);
  EXPECT_EQ(D3DText.head->length, 99);
  const std::string too_long(100, 'A');
  EXPECT_EQ(Spawn(too_long.c_str()), 0);
  EXPECT_TRUE(Logged("Text::Spawn - strlen(s_text) 100 too large - max size 99"));
  EXPECT_EQ(D3DText.count, 1);
  // Nothing to show is no failure, and takes no slot.
  EXPECT_EQ(Spawn("###"), 1);
  EXPECT_EQ(Spawn(""), 1);
  EXPECT_EQ(D3DText.count, 1);
}

TEST_F(Text_Test, IdsAreSerialAndComeBackToOneAfter9999) {
  D3DText.id_counter = 9998;
  int ids[3] = {};
  for (int &id : ids)
    ASSERT_EQ(Spawn("ID", {}, &id), 1);
  EXPECT_EQ(ids[0], 9998);
  EXPECT_EQ(ids[1], 9999);
  EXPECT_EQ(ids[2], 1);
  EXPECT_NE(Find(9999), nullptr);
  EXPECT_NE(Find(1), nullptr);
}

TEST_F(Text_Test, ASmallGroupKeepsItsNewestTextAndALargeGroupQueuesOnItsLine) {
  Spawn_Options group_3;
  group_3.group = 3;
  int older = 0, newer = 0;
  ASSERT_EQ(Spawn("OLD", group_3, &older), 1);
  ASSERT_EQ(Spawn("NEW", group_3, &newer), 1);
  Spawn_Options free_text;
  ASSERT_EQ(Spawn("FREE", free_text), 1);
  ASSERT_EQ(Spawn("FREE", free_text), 1);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(Find(older), nullptr);
  EXPECT_NE(Find(newer), nullptr);
  EXPECT_EQ(D3DText.count, 3); // ungrouped texts are never culled

  D3DText.Dequeue_All_Texts();
  Spawn_Options group_12;
  group_12.group = 12;
  group_12.speed = 1.0f; // moves up off its line at one unit a second
  ASSERT_EQ(Spawn("AB", group_12, &older), 1);
  ASSERT_EQ(Spawn("CDE", group_12, &newer), 1);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(D3DText.count, 2);
  EXPECT_EQ(Sprites(), 2) << "the newer line waits while the older one stands on it";
  EXPECT_EQ(Find(newer)->position.y, 0.0f);
  // 0.05 units at a thirtieth of a unit per frame: the line is clear after two frames.
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(Sprites(), 5);
}

TEST_F(Text_Test, AFallingTextFadesUpForFourSecondsThenDownForFiveAndDies) {
  ASSERT_EQ(D3DText.Falling_Text("GAME OVER", 14, 80, 1.35f, 5.0f, 0.0f), 1);
  const Text_Slot *t = D3DText.head;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sprite_pass, 1);
  EXPECT_EQ(t->keep_z, 1);
  // The overlay's eye is 20 in front of its plane: every letter starts in front of the eye, on its line,
  // so the line reads at once instead of crossing the eye as screen-filling letters.
  for (const Text_Slot *l = D3DText.head; l; l = l->next) {
    EXPECT_GT(l->position.z, -20.0f + 10.0f) << l->text;
    EXPECT_EQ(l->position.y, 0.0f) << l->text;
  }
  float peak_time = -1.0f, death_time = -1.0f;
  for (int frame = 1; frame <= 400 && death_time < 0.0f; ++frame) {
    ASSERT_EQ(Frame(), 1);
    const float now = static_cast<float>(frame) * kText_Frame;
    if (!D3DText.head) {
      death_time = now;
      break;
    }
    if (peak_time < 0.0f && t->brightness == 1.0f) peak_time = now;
    // Lit by its brightness; it moves away from the viewer as it fades.
    EXPECT_NEAR(t->colour[0], t->base_colour[0] * t->brightness, 1e-6f);
  }
  EXPECT_NEAR(peak_time, 4.0f, 2.0f * kText_Frame);
  EXPECT_NEAR(death_time, 9.0f, 4.0f * kText_Frame);
}

TEST_F(Text_Test, ATextThatTakesNoRoomDiesOnItsFirstRunningFrame) {
  Spawn_Options later;
  later.delay = 0.5f;
  later.scale = 0.0f; // no spacing: its letters have no width
  ASSERT_EQ(Spawn("NO ROOM", later), 1);
  ASSERT_EQ(D3DText.count, 1);
  for (int i = 0; i < 14; ++i)
    ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(D3DText.count, 1) << "still waiting for its delay";
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(D3DText.count, 0);
  EXPECT_EQ(Sprites(), 0);
}

TEST_F(Text_Test, LettersAreCentredAndSpacedTheSameWholeOrOneRecordPerLetter) {
  const char *word = "MINT 17";
  Spawn_Options whole;
  whole.x = 4.0f;
  ASSERT_EQ(Spawn(word, whole), 1);
  ASSERT_EQ(Frame(), 1);
  const std::vector<float> xs = Sprite_Xs();
  ASSERT_EQ(xs.size(), 6u); // the blank draws nothing
  // The letters' centres balance about the text's position.
  EXPECT_NEAR(xs.front() + xs.back(), 2.0f * whole.x, 1e-4f);
  // Neighbours stand their two half-kerns apart: 'I' is narrow, 'M' and 'N' are wide.
  const float unit = 0.9f * 0.85f;
  EXPECT_NEAR(xs[1] - xs[0], (TEXT_KERN_TABLE[22] + TEXT_KERN_TABLE[18]) * unit, 1e-4f);
  EXPECT_NEAR(xs[2] - xs[1], (TEXT_KERN_TABLE[18] + TEXT_KERN_TABLE[23]) * unit, 1e-4f);
  // Before a blank a letter advances by its own kern only; the blank takes two spacings.
  EXPECT_NEAR(xs[4] - xs[3], TEXT_KERN_TABLE[29] * unit + 2.0f * 0.9f, 1e-4f);
  EXPECT_GT(D3DText.Text_Width(*D3DText.head), 0.0f);

  D3DText.Dequeue_All_Texts();
  Spawn_Options letters = whole;
  letters.char_delay = 0.01f;
  ASSERT_EQ(Spawn(word, letters), 1);
  EXPECT_EQ(D3DText.count, 7);
  for (const Text_Slot *t = D3DText.head; t; t = t->next) {
    EXPECT_EQ(t->length, 1);
    // Each letter keeps the text's direction of travel.
    EXPECT_EQ(t->direction.y, 1.0f);
    EXPECT_EQ(t->direction.x, 0.0f);
  }
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(Frame(), 1);
  const std::vector<float> letter_xs = Sprite_Xs();
  ASSERT_EQ(letter_xs.size(), xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i)
    EXPECT_NEAR(letter_xs[i], xs[i], 1e-4f) << i;

  // Without kerning every letter takes the same room.
  D3DText.Dequeue_All_Texts();
  Spawn_Options even = whole;
  even.kerned = 0;
  ASSERT_EQ(Spawn("MIM", even), 1);
  ASSERT_EQ(Frame(), 1);
  const std::vector<float> even_xs = Sprite_Xs();
  ASSERT_EQ(even_xs.size(), 3u);
  EXPECT_NEAR(even_xs[1] - even_xs[0], 1.845f * 0.9f, 1e-4f);
  EXPECT_NEAR(even_xs[1], whole.x, 1e-4f);
}

TEST_F(Text_Test, AFlyingTextArrivesHoldsThenLeavesForItsExitAndDies) {
  // Arrives within a unit of the target: nine units at ten a second.
  ASSERT_EQ(Spawn_Flying("GO", {0, -10, 0}, {0, 0, 0}, {0, 30, 0}, 1.0f, 0, 1.0f), 1);
  Text_Slot *t = D3DText.head;
  int frames_to_arrive = 0;
  while (!t->arrived && frames_to_arrive < 100) {
    ASSERT_EQ(Frame(), 1);
    ++frames_to_arrive;
  }
  ASSERT_TRUE(t->arrived);
  EXPECT_NEAR(frames_to_arrive, 29, 1);
  EXPECT_LE(t->position.y, 0.0f);
  for (int i = 0; i < 29; ++i)
    ASSERT_EQ(Frame(), 1);
  EXPECT_TRUE(t->arrived) << "held for its second";
  int frames_to_leave = 0;
  while (D3DText.count > 0 && frames_to_leave < 400) {
    ASSERT_EQ(Frame(), 1);
    ++frames_to_leave;
  }
  EXPECT_EQ(D3DText.count, 0) << "reached the exit point";
  EXPECT_GT(frames_to_leave, 45);

  // A target that must be met exactly (no arrival distance) is landed on, never passed, and counts
  // as reached.
  ASSERT_EQ(Spawn_Flying("AT", {0, -10, 0}, {0, 0, 0}, {0, 30, 0}, 5.0f, 0, 0.0f), 1);
  for (int i = 0; i < 40 && !D3DText.head->arrived; ++i)
    ASSERT_EQ(Frame(), 1);
  EXPECT_TRUE(D3DText.head->arrived);
  EXPECT_EQ(D3DText.head->position.y, 0.0f);
}

TEST_F(Text_Test, AGrowingTextSwellsOnArrivalAndShrinksAwayAfterItsHold) {
  // Grow and shrink at 90 degrees a second: one second each way.
  ASSERT_EQ(Spawn_Flying("UP", {2, 3, 0}, {2, 3, 0}, {2, 3, 0}, 2.0f, 1, 0.01f, 90.0f, 90.0f), 1);
  const Text_Slot *t = D3DText.head;
  EXPECT_EQ(t->scale.x, 0.0f);
  ASSERT_EQ(Frame(), 1); // arrives
  for (int i = 0; i < 15; ++i)
    ASSERT_EQ(Frame(), 1);
  EXPECT_NEAR(t->scale.x, std::sin(45.0f * 3.14159265f / 180.0f), 0.02f);
  ASSERT_GT(Sprites(), 0);
  EXPECT_EQ(Sprite(0).scale_x, t->scale.x);
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(Frame(), 1);
  EXPECT_FLOAT_EQ(t->scale.x, 1.0f);
  int frames = 0;
  while (D3DText.count > 0 && frames < 200) {
    ASSERT_EQ(Frame(), 1);
    ++frames;
  }
  EXPECT_EQ(D3DText.count, 0);
  // The last half second of its two-second hold, then a second of shrinking.
  EXPECT_NEAR(static_cast<float>(frames) * kText_Frame, 1.5f, 4.0f * kText_Frame);
}

TEST_F(Text_Test, TextsAreRemovedByIdByGroupAndByFadingOut) {
  int a = 0, b = 0;
  Spawn_Options o;
  o.group = 5;
  ASSERT_EQ(Spawn("GROUPED", o, &a), 1);
  o.group = TEXT_GROUP_MUSIC;
  ASSERT_EQ(Spawn("MUSIC", o), 1);
  ASSERT_EQ(Spawn("FREE", {}, &b), 1);
  ASSERT_EQ(Spawn("FREE TOO"), 1);
  ASSERT_EQ(D3DText.Dequeue_Text_Id(b), 1);
  EXPECT_EQ(Find(b), nullptr);
  ASSERT_EQ(D3DText.Dequeue_Ungrouped_Texts(), 1);
  EXPECT_EQ(D3DText.count, 2);
  ASSERT_EQ(D3DText.Dequeue_Other_Groups(TEXT_GROUP_MUSIC), 1);
  ASSERT_EQ(D3DText.count, 1);
  EXPECT_EQ(D3DText.head->group, TEXT_GROUP_MUSIC);
  ASSERT_EQ(D3DText.Dequeue_All_Texts(), 1);
  EXPECT_EQ(D3DText.count, 0);
  EXPECT_EQ(D3DText.head, nullptr);
  EXPECT_EQ(D3DText.Dequeue_Text(nullptr), 0);
  EXPECT_TRUE(Logged("Texts::Dequeue_Text NULL Text"));

  // Fading out by id: a text of several cycles fades down at the given rate and dies at the bottom;
  // one of a single cycle has nothing left to fade and goes at once.
  Spawn_Options cycles;
  cycles.fade_cycles = 3;
  ASSERT_EQ(Spawn("COUNT", cycles, &a), 1);
  ASSERT_EQ(Spawn("ONCE", {}, &b), 1);
  EXPECT_EQ(D3DText.Set_Text_Id_Mode(-1, 1.0f), 1);
  EXPECT_EQ(D3DText.Set_Text_Id_Mode(4321, 1.0f), 0);
  ASSERT_EQ(D3DText.Set_Text_Id_Mode(a, 2.0f), 1);
  ASSERT_EQ(D3DText.Set_Text_Id_Mode(b, 2.0f), 1);
  ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(Find(b), nullptr);
  ASSERT_NE(Find(a), nullptr);
  EXPECT_LT(Find(a)->brightness, 1.0f);
}

TEST_F(Text_Test, TheReservoirRefusesSpawnsPastItsLiveLimitAndLogsThem) {
  for (int i = 0; i <= TEXT_LIVE_LIMIT; ++i)
    ASSERT_EQ(Spawn("X"), 1) << i;
  EXPECT_EQ(D3DText.count, TEXT_LIVE_LIMIT + 1);
  EXPECT_EQ(Spawn("X"), 0);
  EXPECT_TRUE(Logged("Text::Spawn - Text reservoir exceeded 749 max 748"));
  // Slots freed anywhere are found again by the round-robin search.
  ASSERT_EQ(D3DText.Dequeue_Text(D3DText.head->next), 1);
  EXPECT_EQ(Spawn("Y"), 1);
  EXPECT_STREQ(D3DText.tail->text, "Y");
}

TEST_F(Text_Test, MeshLettersDrawEveryLetterButBlanksAndPlus) {
  CD3DFile_Mesh model;
  for (int code = 0; code < TEXT_CODE_COUNT; ++code)
    D3DMesh.models[code + TEXT_FIRST_LETTER_MESH] = &model;
  struct Forget {
    ~Forget() {
      for (int code = 0; code < TEXT_CODE_COUNT; ++code)
        D3DMesh.models[code + TEXT_FIRST_LETTER_MESH] = nullptr;
    }
  } forget;
  Spawn_Options mesh;
  mesh.mesh_letters = 1;
  mesh.spin_state = TEXT_SPIN_UP;
  // Starts with a blank: the first letter has no mesh to measure or to collide with.
  ASSERT_EQ(Spawn(" A+1", mesh), 1);
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(D3DRender.counts[QUEUE_OPAQUE_MESH], 2);
  const Render_Record &r = D3DRender.queues[QUEUE_OPAQUE_MESH][0];
  EXPECT_EQ(r.texture_number, TEXT_FIRST_LETTER_MESH + 10);
  EXPECT_EQ(D3DRender.queues[QUEUE_OPAQUE_MESH][1].texture_number, TEXT_FIRST_LETTER_MESH + 1);
  EXPECT_EQ(r.specular_power, 40.0f);
  EXPECT_EQ(r.fog, 1);
  EXPECT_EQ(Sprites(), 0);
  // The spin turns the letters' matrices with the text.
  EXPECT_GT(D3DText.head->spin_angle, 0.0f);
}

TEST_F(Text_Test, ABoundedSpinSwingsBetweenItsLimitsWithPauses) {
  Spawn_Options o;
  o.spin_state = TEXT_SPIN_UP;
  ASSERT_EQ(Spawn("SWING", o), 1);
  const Text_Slot *t = D3DText.head;
  float lowest = 0.0f, highest = 0.0f;
  std::vector<int> states;
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(Frame(), 1);
    lowest = std::min(lowest, t->spin_angle);
    highest = std::max(highest, t->spin_angle);
    if (states.empty() || states.back() != t->spin_state) states.push_back(t->spin_state);
  }
  EXPECT_EQ(highest, 45.0f);
  EXPECT_EQ(lowest, -45.0f);
  const std::vector<int> expected = {TEXT_SPIN_UP, TEXT_PAUSE_MAX, TEXT_SPIN_DOWN, TEXT_PAUSE_MIN, TEXT_SPIN_UP};
  ASSERT_GE(states.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), states.begin()));
  ASSERT_GT(Sprites(), 0);
  EXPECT_EQ(Sprite(0).rotate_about_axis, 1);
}

} // namespace

namespace {

// What the moving objects' modules are shown of a solid letter each frame.
std::vector<Text::Letter_Shape> g_letters;
int Record_Letter(const Text::Letter_Shape &letter, float) {
  g_letters.push_back(letter);
  return 1;
}

TEST_F(Text_Test, SolidLettersAreOfferedToTheMovingObjectsWhereTheyAreDrawn) {
  CD3DFile_Mesh model;
  D3DMesh.models[TEXT_FIRST_LETTER_MESH + 10] = &model; // 'A'
  D3DText.collision_hooks[0] = &Record_Letter;
  struct Forget {
    ~Forget() {
      D3DMesh.models[TEXT_FIRST_LETTER_MESH + 10] = nullptr;
      D3DText.collision_hooks[0] = nullptr;
      g_letters.clear();
    }
  } forget;
  Spawn_Options solid;
  solid.mesh_letters = 1;
  solid.x = 3.0f;
  solid.y = -2.0f;
  solid.char_delay = 0.001f; // one record per letter, as solid texts are spawned
  ASSERT_EQ(Spawn("A A", solid), 1);
  Spawn_Options flat;
  ASSERT_EQ(Spawn("A", flat), 1); // sprite letters are not solid
  ASSERT_EQ(Frame(), 1);
  // Two letters offered (the blank has no shape), each already placed for this frame.
  ASSERT_EQ(g_letters.size(), 2u);
  EXPECT_EQ(g_letters[0].mesh, &model);
  const Gpu_Matrix &m = *g_letters[0].world;
  EXPECT_EQ(m.m[3][1], -2.0f);
  EXPECT_EQ(m.m[0][0], 1.0f);
  EXPECT_NEAR(m.m[3][0] + g_letters[1].world->m[3][0], 2.0f * solid.x, 1e-4f) << "centred pair";
}


// Messages that come up at one place on screen: the sector name and the place won in the table, a place
// won over the last one, two secrets at once, a secret over a standing results line, a burst of pickup
// names at the ship's anchor. Whatever their order and timing, no two of them stand on each other as the
// overlay's camera shows them, and every one of them is seen.
TEST_F(Text_Test, TwoMessagesOfOneAnchorNeverStandOnEachOther) {
  D3DPlayer.players[0].autoplaying = 0; // secrets show only in a real game
  auto falling = [](const char *text, float size) {
    return [=] { return D3DText.Falling_Text(text, 14, 180, size, 5.0f, 0.0f); };
  };
  auto secret = [](const char *text) { return [=] { return D3DSecret.Game_Secret(text, 0); }; };
  auto pickup = [](const char *text) { return [=] { return D3DPowerups.Powerup_Message(0, text, 14, 150); }; };
  auto standing = [](const char *text, float y) {
    return [=] {
      Text_Spawn_Args a = Text_Spawn_Args::Standing({0.0f, y, 0.0f}, 0.75f, {1.0f, 0.0f, 0.0f}, TEXT_GROW_RATE, true);
      a.anchor = TEXT_ANCHOR_CENTRE;
      return D3DText.Spawn(text, a);
    };
  };
  struct Message {
    float at; // seconds into the case
    std::function<int()> spawn;
    const char *text;
  };
  struct Case {
    const char *name;
    std::vector<Message> messages;
    bool a_list = false; // a list read downwards: pushed lines keep their order
  };
  const Case cases[] = {
      {"sector name, then the place won",
       {{0.0f, falling("SECTOR 13 - THE IRON BELT", 0.675f), "SECTOR 13 - THE IRON BELT"},
        {0.5f, falling("2 - JOLT 150", 0.6f), "2 - JOLT 150"}}},
      {"a place won over the last one",
       {{0.0f, falling("3 - JOLT 120", 0.6f), "3 - JOLT 120"}, {1.0f, falling("2 - JOLT 150", 0.6f), "2 - JOLT 150"}}},
      {"two secrets in one frame",
       {{0.0f, secret("HEALTH BONUS"), "HEALTH BONUS"}, {0.0f, secret("GAME SECRET"), "GAME SECRET"}}},
      {"a record over the level time",
       {{0.0f, standing("+ 00.20.00", 7.0f), "+ 00.20.00"},
        {0.0f, secret("NEW POINTS RECORD"), "NEW POINTS RECORD"}}},
      {"a results list under a secret",
       {{0.0f, secret("SCORE MULTIPLIER"), "SCORE MULTIPLIER"},
        {0.5f, standing("+ 00.20.00", 7.0f), "+ 00.20.00"},
        {0.5f, standing("LASER HITS 9 / 12", 4.2f), "LASER HITS 9 / 12"},
        {0.5f, standing("ALIENS 4 / 6", 2.75f), "ALIENS 4 / 6"},
        {0.5f, standing("TURRETS 1 / 2", 1.3f), "TURRETS 1 / 2"},
        {0.5f, standing("CRATES 2 / 3", -0.15f), "CRATES 2 / 3"},
        {0.5f, standing("BOMBS + POWERUPS 1 + 2", -1.6f), "BOMBS + POWERUPS 1 + 2"}},
       true},
      {"a burst of pickups under a warning",
       {{0.0f, pickup("FUEL CRITICAL"), "FUEL CRITICAL"},
        {0.1f, pickup("WINGMAN"), "WINGMAN"},
        {0.1f, pickup("BOMBS FULL"), "BOMBS FULL"},
        {0.2f, pickup("BOMBS FULL"), "BOMBS FULL"}}},
  };
  // The overlay's eye stands 20 in front of its plane: a letter further off looks smaller and nearer
  // the middle.
  struct Box {
    float x0, y0, x1, y1;
  };
  auto on_screen = [](const Text_Slot &t) {
    const float k = 20.0f / (t.position.z + 20.0f);
    const float first = t.position.x - (t.centred ? D3DText.Centre_Offset(t) : 0.0f);
    const float last = first + D3DText.Text_Width(t) - D3DText.Char_Advance(t, t.length - 1);
    return Box{(first - t.scale.x) * k, (t.position.y - t.scale.y) * k, (last + t.scale.x) * k,
               (t.position.y + t.scale.y) * k};
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(D3DText.Dequeue_All_Texts(), 1);
    D3DPowerups = Powerups();
    std::vector<bool> seen(c.messages.size(), false);
    std::size_t next = 0;
    for (float t = 0.0f; t < 10.0f; t += kText_Frame) {
      while (next < c.messages.size() && c.messages[next].at <= t) ASSERT_EQ(c.messages[next++].spawn(), 1);
      ASSERT_EQ(Frame(), 1);
      ASSERT_EQ(D3DPowerups.Frame_Move(device_.get(), kText_Frame), 1) << "its message spacing runs down";
      // What is lit on screen this frame: started texts that are not dark.
      std::vector<const Text_Slot *> lit;
      for (const Text_Slot *s = D3DText.head; s; s = s->next)
        if (s->delay == -1.0f && s->brightness > 0.0f && s->scale.y > 0.0f) lit.push_back(s);
      for (std::size_t i = 0; i < lit.size(); ++i) {
        for (std::size_t m = 0; m < c.messages.size(); ++m)
          if (std::string(lit[i]->text) == c.messages[m].text) seen[m] = true;
        for (std::size_t j = i + 1; j < lit.size(); ++j) {
          const Box a = on_screen(*lit[i]), b = on_screen(*lit[j]);
          const bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
          ASSERT_FALSE(overlap) << lit[i]->text << " and " << lit[j]->text << " at " << t << " s";
        }
      }
    }
    for (std::size_t m = 0; m < c.messages.size(); ++m) EXPECT_TRUE(seen[m]) << c.messages[m].text;
    if (c.a_list) {
      float above = 1.0e9f;
      for (std::size_t m = 1; m < c.messages.size(); ++m) {
        const Text_Slot *line = nullptr;
        for (const Text_Slot *s = D3DText.head; s; s = s->next)
          if (std::string(s->text) == c.messages[m].text) line = s;
        ASSERT_NE(line, nullptr) << c.messages[m].text << " stands until removed";
        EXPECT_LT(line->position.y, above) << c.messages[m].text << " stays under the line before it";
        above = line->position.y;
      }
    }
  }
}

} // namespace
