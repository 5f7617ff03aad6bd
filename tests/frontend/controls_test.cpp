// The controls help, the key names it shows and the one message line every screen uses.
#include "front_end_support.h"
#include "frontend/controls.h"
#include "frontend/index_menu.h"
#include "shell/keys.h"

namespace {

// Checks the key names, the shared message line and the delayed help screen against the text list
// that Front_End_Test provides. D3DControls puts texts up and takes them down while D3DText holds
// them, so Run moves both by the same small frames, the controls first. The tests then look texts
// up by wording, position and count. SetUp resets the controls after the base has loaded the
// language file and readied the text module.
class Controls_Test : public Front_End_Test {
protected:
  void SetUp() override {
    Front_End_Test::SetUp();
    D3DControls.Reset();
  }
  static void Run(float seconds, float frame = 1.0f / 85.0f) {
    for (float t = 0.0f; t < seconds; t += frame) {
      ASSERT_EQ(D3DControls.Frame_Move(nullptr, frame), 1);
      ASSERT_EQ(D3DText.Frame_Move(nullptr, frame), 1);
    }
  }
  // A key without a name still answers 1, so the return value cannot tell it from a named one;
  // only the text can.
  static std::string Name(int key) {
    char out[CONTROLS_KEY_NAME_SIZE];
    EXPECT_EQ(Controls::DIK_to_Text(key, out), 1);
    return out;
  }
};

TEST_F(Controls_Test, KeysAreNamedByTheirLetterOrTheirTableNameElseUnknown) {
  const struct {
    int key;
    const char *name;
  } cases[] = {{DIK_Q, "Q"},           {DIK_M, "M"},           {DIK_1, "1"},           {DIK_0, "0"},
               {DIK_SPACE, "SPACEBAR"}, {DIK_UP, "ARROW UP"},   {DIK_DOWN, "ARROW DOWN"}, {DIK_RCONTROL, "RIGHT CONTROL"},
               {DIK_NUMPADENTER, "NUMPAD ENTER"}, {DIK_GRAVE, "ACCENT GRAVE"}, {DIK_RMENU, "Unknown"},
               {DIK_BACKSLASH, "Unknown"}, {0, "Unknown"}, {255, "Unknown"}, {-1, "Unknown"}, {100000, "Unknown"}};
  for (const auto &c : cases)
    EXPECT_EQ(Name(c.key), c.name) << c.key;
}

TEST_F(Controls_Test, TheMessageLineShowsOneMessageForItsSecondsThenGoes) {
  ASSERT_EQ(D3DControls.Display_Generic_Message("FIRST", 3.0f), 1);
  ASSERT_EQ(D3DControls.Display_Generic_Message("SECOND", 1.0f), 1);
  EXPECT_EQ(Text_With("FIRST"), nullptr) << "a second message replaces the first at once";
  const Text_Slot *line = Text_With("SECOND");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(D3DText.count, 1);
  EXPECT_EQ(line->position.y, CONTROLS_MESSAGE_Y);
  EXPECT_EQ(line->centred, 1);
  Run(0.9f);
  EXPECT_NE(Text_With("SECOND"), nullptr) << "still up within its seconds";
  Run(0.6f);
  EXPECT_EQ(Text_With("SECOND"), nullptr) << "gone soon after them";

  // A character the letters cannot draw costs the character, not the message.
  ASSERT_EQ(D3DControls.Display_Generic_Message("VERSION 1:2", 3.0f), 1);
  // The colon turns into a blank, so the text is found only under its changed spelling.
  EXPECT_NE(Text_With("VERSION 1 2"), nullptr);
  D3DControls.Reset();
  EXPECT_EQ(D3DText.count, 0) << "resetting the screen takes the message too";
  EXPECT_EQ(D3DControls.generic_message_id, -1);
}

TEST_F(Controls_Test, TheHelpListsTheBoundKeysAfterItsDelayThenOffersTheWayBack) {
  D3DSettings.record.key_binding[0] = DIK_Q;
  D3DSettings.record.key_binding[6] = DIK_RMENU;
  ASSERT_EQ(D3DControls.Start(0.1), 1);
  // Run rounds up to whole frames: 0.05 s takes 5 frames of 1/85 s, about 0.059 s, short of the
  // 0.1 s delay. The next 0.1 s takes 9 more, about 0.165 s in all, and passes it.
  Run(0.05f);
  EXPECT_EQ(D3DText.count, 0) << "nothing before the delay is over";
  Run(0.1f);
  EXPECT_EQ(D3DControls.active, 0);
  const Text_Slot *fire = Text_With("Q");
  ASSERT_NE(fire, nullptr);
  // Key and label must share one height, or a binding would stand beside the wrong description.
  EXPECT_FLOAT_EQ(fire->position.y, -7.127f);
  ASSERT_NE(Text_With("LINE 155"), nullptr);
  EXPECT_FLOAT_EQ(Text_With("LINE 155")->position.y, -7.127f);
  EXPECT_NE(Text_With("UNKNOWN"), nullptr) << "right Alt has no name";
  EXPECT_NE(Text_With("ESC"), nullptr);
  EXPECT_NE(Text_With("RETURN TO INDEX"), nullptr);
  EXPECT_EQ(D3DText.count, 16 + 16 + 1) << "sixteen labels, their texts, the way back";
}

} // namespace
