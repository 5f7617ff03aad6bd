// The spine with the null device: the start-up, frame and clean-up orders seen in the log, the
// limiter and clamp, failures ending the run in order, and the device checks.
#include "app/main.h"

#include "frontend/hiscore.h"
#include "frontend/show_powerups.h"
#include "shell/error_log.h"
#include "shell/frame_timer.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "shell/safe.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "support/program_fixture.h"
#include "world/meteor.h"
#include "world/zones.h"

#include <gtest/gtest.h>

namespace {

// Gives the null device an adapter name and identifier of its own, which the tests on stored
// settings compare against, and has the device calls recorded.
class Main_Test : public Program_Test {
protected:
  void SetUp() override {
    record_device_calls = true;
    Program_Test::SetUp();
    null_config.identifier.description = "Test Adapter";
    null_config.identifier.device_identifier[0] = 7;
  }
  // Finds the text anywhere in a line and keeps log order and repeats, so front, back and size of
  // the result tell about order and count.
  static std::vector<std::string> Matching(const std::vector<std::string> &lines, const std::string &needle) {
    std::vector<std::string> out;
    for (const std::string &l : lines)
      if (l.find(needle) != std::string::npos) out.push_back(l);
    return out;
  }
};

// Runs a whole life from start to close, then reads the order of events from the log. The frames
// are 0.02 s apart, long enough for the limiter to let them run.
TEST_F(Main_Test, StartFramesAndCloseRunTheOrdersOnce) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame_After(0.02), GPU_OK);
  app_.Close();
  D3DError_Log.Close();
  auto lines = Scratch_Folder::Log_Lines();

  auto inits = Matching(lines, "::One_Time_Init");
  const std::vector<std::string> head = {"Enter String::One_Time_Init", "Exit  String::One_Time_Init",
                                         "Enter Colour_Map::One_Time_Init", "Exit  Colour_Map::One_Time_Init",
                                         "Enter Mesh::One_Time_Init"};
  // Asserted, not expected, because std::equal below reads as many lines from inits as head holds
  // and would run past a shorter list.
  ASSERT_GE(inits.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), inits.begin()));
  EXPECT_EQ(inits.back(), "Exit  SphereMap::One_Time_Init");

  // First-run tracing: three frames, one Enter per module's frame call.
  auto frames = Matching(lines, "Enter Sun::Frame_Move");
  EXPECT_EQ(frames.size(), 1u);
  auto order = Matching(lines, "Enter ");
  // Compares whole lines. A missing line gets the index past the end, so the checks below fail
  // when the line that should come first was not logged.
  auto position = [&](const std::string &l) { return std::find(order.begin(), order.end(), l) - order.begin(); };
  EXPECT_LT(position("Enter Sun::Frame_Move"), position("Enter Index::Frame_Move"));
  // The camera's frame keeps its own way-out line, which log readers look for.
  EXPECT_EQ(Matching(lines, "?Exit  Camera::Frame_Move").size(), 1u);
  EXPECT_EQ(Matching(lines, "Exit  Camera::On_Window_Resize").size(), 1u);
  EXPECT_LT(position("Enter Shutters::Frame_Move"), position("Enter Safe::Frame_Move"));

  auto cleanup = Matching(lines, "Final Cleanup:");
  ASSERT_FALSE(cleanup.empty());
  EXPECT_EQ(cleanup.front(), "Final Cleanup: D3DShadow.Cleanup()");
  EXPECT_EQ(cleanup.back(), "Final Cleanup: D3DSettings.Save()");
  EXPECT_LT(position("Enter Sun::Cleanup"), position("Enter Zoom::Cleanup"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Final Cleanup:Display Adapter stored as Test Adapter"),
            lines.end());
  EXPECT_EQ(D3DSettings.record.display_stored, 1);
  EXPECT_FALSE(D3DError_Log.first_error_seen);
}

// A plain TEST without the fixture, so the factory is the one a new Main starts with. Only the
// address is compared; Create is not called.
TEST(Main_Defaults, TheProgramOpensTheOpenGLSystemUnlessATestGivesAnother) {
  Main fresh;
  EXPECT_EQ(fresh.system_factory, &Gpu_Create_GL_System);
}

// Bit 0 of the fail mask makes One_Time_Init fail. Start-up has to stop there, so Shields is not
// entered, yet closing still gets as far as saving the settings, and the exit code becomes 1.
TEST_F(Main_Test, FailingStartUpLogsTheModuleAndStillCleansUp) {
  D3DMeteor.fail_mask = 1u << 0;
  EXPECT_TRUE(Gpu_Failed(app_.Create()));
  app_.Close();
  EXPECT_STREQ(D3DError_Log.first_error, "Main::OneTimeSceneInit(): D3DMeteor.One_Time_Init FAILED");
  EXPECT_EQ(app_.exit_code, 1);
  auto lines = Scratch_Folder::Log_Lines();
  EXPECT_TRUE(Matching(lines, "Enter Shields::One_Time_Init").empty());
  EXPECT_FALSE(Matching(lines, "Final Cleanup: D3DSettings.Save()").empty());
}

// Bit 1 of the mask fails Frame_Move, where bit 0 in the test above fails the start-up.
TEST_F(Main_Test, FailingFrameEndsTheRunWithItsText) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  D3DShow_Powerups.fail_mask = 1u << 1;
  EXPECT_TRUE(Gpu_Failed(Frame_After(0.02)));
  EXPECT_STREQ(D3DError_Log.first_error, "Main::Frame_Move(): D3DShow_Powerups.Frame_Move FAILED");
  D3DShow_Powerups.fail_mask = 0;
  app_.Close();
}

// Safe adds up the frame times it is given, so its counter shows how much time a frame ran with
// and stays at zero when the limiter held the frame back.
TEST_F(Main_Test, FrameSkippingAccumulatesAndClamps) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  D3DSafe.seconds_since_check = 0.0f;
  // 5 ms after the previous frame nothing runs; at 12 ms the frame takes all 12 ms.
  ASSERT_EQ(Frame_After(0.005), GPU_OK);
  EXPECT_FLOAT_EQ(D3DSafe.seconds_since_check, 0.0f);
  ASSERT_EQ(Frame_After(0.007), GPU_OK);
  EXPECT_NEAR(D3DSafe.seconds_since_check, 0.012f, 1e-5);
  // A long stall runs as 0.06 s.
  D3DSafe.seconds_since_check = 0.0f;
  ASSERT_EQ(Frame_After(0.5), GPU_OK);
  EXPECT_FLOAT_EQ(D3DSafe.seconds_since_check, 0.06f);
  app_.Close();
}

// The flags are tried one after the other and each is put back, so the failed second frame can
// only come from the quit request.
TEST_F(Main_Test, QuitRequestEndsTheNextFrameAndAFullLogDoesNot) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  D3DError_Log.overflow = 1;
  EXPECT_EQ(Frame_After(0.02), GPU_OK);
  D3DError_Log.overflow = 0;
  D3DGlobals.quit_request = 1;
  EXPECT_TRUE(Gpu_Failed(Frame_After(0.02)));
  D3DGlobals.quit_request = 0;
  app_.Close();
}

TEST_F(Main_Test, WatchdogEndsTheFrameWhenTheCapIsPassed) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  ASSERT_EQ(Frame_After(0.02), GPU_OK); // the first level is loaded before the cap is passed
  ASSERT_EQ(Frame_After(0.02), GPU_OK); // and the aliens parked on it are made
  // One above the cap is enough, and setting the running total by hand spares the test a real
  // allocation of that size.
  R3AVuzi.malloc_total = R3AVuzi.malloc_cap + 1;
  EXPECT_TRUE(Gpu_Failed(Frame_After(0.02)));
  R3AVuzi.malloc_total = 0;
  auto lines = Scratch_Folder::Log_Lines();
  EXPECT_FALSE(Matching(lines, "Safe::Frame_Move - FORCING EXIT DUE TO VIOLATION OF MALLOC CAP").empty());
  EXPECT_STREQ(D3DError_Log.first_error, "Safe::Frame_Move - FORCING EXIT DUE TO VIOLATION OF MALLOC CAP");
  app_.Close();
}

// The clear line the null device records for the current zone's space colour at the player's brightness.
std::string Expected_Clear(unsigned flags) {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
  EXPECT_EQ(D3DZones.Space_Colour(r, g, b, a), 1);
  const float brightness = D3DSettings.record.brightness_current;
  // Scales, limits to 0..255 and cuts off the fraction: 0.5 at brightness 1 is 127.5 and gives
  // 127, or 7F. Rounding instead could miss the recorded line by one.
  auto channel = [brightness](float v) {
    const float c = v * brightness * 255.0f;
    return static_cast<unsigned>(c < 0.0f ? 0.0f : c > 255.0f ? 255.0f : c);
  };
  char text[64];
  std::snprintf(text, sizeof text, "Clear %u FF%02X%02X%02X 1.00 0", flags, channel(r), channel(g), channel(b));
  return text;
}

// The expected line is built after the frame, because it reads zone and brightness as they are at
// that moment. Flags 3 and 7 differ by 4, the stencil part, which comes in with the next frame
// once shadows are on.
TEST_F(Main_Test, ClearUsesSpaceColourAndBrightness) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  // The level's space colour, full alpha; depth cleared, stencil only with shadows.
  EXPECT_NE(std::find(device_calls.begin(), device_calls.end(), Expected_Clear(3)), device_calls.end());
  D3DGlobals.shadows = 1;
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  EXPECT_NE(std::find(device_calls.begin(), device_calls.end(), Expected_Clear(7)), device_calls.end());
  D3DGlobals.shadows = 0;
  app_.Close();
}

// One flaw to put into otherwise acceptable capabilities, and the message it must bring. The
// change is a plain function pointer, so the lambdas in the table cannot capture anything.
struct Confirm_Case {
  const char *what;
  void (*change)(Gpu_Caps &);
  const char *text; // null: rejected without a message
};

TEST_F(Main_Test, ConfirmDeviceRejectsWithItsTexts) {
  const Confirm_Case cases[] = {
      {"source blend", [](Gpu_Caps &c) { c.src_blend_one = false; }, "Main::ConfirmDevice - No source BLEND_ONE"},
      {"dest blend", [](Gpu_Caps &c) { c.dest_blend_one = false; }, "Main::ConfirmDevice - No dest BLEND_ONE"},
      {"texture size", [](Gpu_Caps &c) { c.max_texture_height = 256; },
       "Main::ConfirmDevice - Device incapable of desired texture dimensions. (512x512)"},
      {"lights", [](Gpu_Caps &c) { c.positional_lights = false; }, nullptr},
  };
  for (const Confirm_Case &c : cases) {
    Gpu_Caps caps;
    c.change(caps);
    // The log keeps the first error, so flag and text are both cleared; otherwise a case would be
    // compared with the message of the one before.
    D3DError_Log.first_error_seen = 0;
    D3DError_Log.first_error[0] = 0;
    EXPECT_TRUE(Gpu_Failed(app_.ConfirmDevice(caps, GPU_CREATE_HARDWARE_VERTEXPROCESSING, GPU_FMT_X8R8G8B8)))
        << c.what;
    EXPECT_STREQ(D3DError_Log.first_error, c.text ? c.text : "") << c.what;
  }
  // Software vertex processing needs no positional-light support.
  Gpu_Caps caps;
  caps.positional_lights = false;
  EXPECT_EQ(app_.ConfirmDevice(caps, GPU_CREATE_SOFTWARE_VERTEXPROCESSING, GPU_FMT_X8R8G8B8), GPU_OK);
}

// A width of 128 is below the 512 needed, so ConfirmDevice leaves Create no combination to choose,
// and its message stays the first error.
TEST_F(Main_Test, DeviceWithoutUsableCombinationFailsStartUp) {
  null_config.caps.max_texture_width = 128;
  EXPECT_TRUE(Gpu_Failed(app_.Create()));
  app_.Close();
  EXPECT_STREQ(D3DError_Log.first_error, "Main::ConfirmDevice - Device incapable of desired texture dimensions. (512x512)");
}

// The stored render distance becomes the far plane unchanged. The render states are read back from
// the device, so the check covers what was in fact set.
TEST_F(Main_Test, RestoreSetsPlanesAndLightLimit) {
  null_config.caps.max_active_lights = 0; // no limit reported: 32
  D3DSettings.record.render_distance = 200.0f;
  ASSERT_EQ(app_.Create(), GPU_OK);
  EXPECT_FLOAT_EQ(D3DGlobals.far_plane, 200.0f);
  EXPECT_FLOAT_EQ(D3DGlobals.near_plane, 100.0f);
  EXPECT_EQ(app_.device->Get_Render_State(GPU_RS_ZENABLE), 1u);
  EXPECT_EQ(app_.device->Get_Render_State(GPU_RS_CULLMODE), static_cast<std::uint32_t>(GPU_CULL_CCW));
  auto lines = Scratch_Folder::Log_Lines();
  EXPECT_FALSE(Matching(lines, "Main::RestoreDeviceObjects - Display Mode Format is NOT 16 bit").empty());
  app_.Close();
}

// The text is compared whole, with its tab, so whoever rewords the message must change it here as
// well.
TEST_F(Main_Test, RestoreStateFailureEndsStartUpWithItsText) {
  null_config.fail_render_state = GPU_RS_ZENABLE;
  EXPECT_TRUE(Gpu_Failed(app_.Create()));
  app_.Close();
  EXPECT_STREQ(D3DError_Log.first_error, "Main-RestoreDeviceObjects() - D3DRS_ZENABLE,\tTRUE FAILED");
  EXPECT_EQ(app_.exit_code, 1);
}

// The loss is noticed when a frame is presented, further frames pass without drawing, and a device
// ready for reset is reset and used again. Each of these frames reports success, because a lost
// device must not end the run.
TEST_F(Main_Test, LostDeviceWaitsThenResets) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  null_config.cooperative_level = GPU_E_DEVICELOST;
  ASSERT_EQ(Frame_After(0.02), GPU_OK); // the present reports the loss
  EXPECT_TRUE(app_.device_lost);
  device_calls.clear();
  ASSERT_EQ(Frame_After(0.02), GPU_OK); // still lost: nothing drawn
  EXPECT_EQ(std::count(device_calls.begin(), device_calls.end(), "Begin_Scene"), 0);
  null_config.cooperative_level = GPU_E_DEVICENOTRESET;
  ASSERT_EQ(Frame_After(0.02), GPU_OK); // ready: reset and restore
  EXPECT_NE(std::find_if(device_calls.begin(), device_calls.end(), [](const std::string &c) { return c.rfind("Reset", 0) == 0; }),
            device_calls.end());
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  EXPECT_FALSE(app_.device_lost);
  app_.Close();
}

// The hardware is compared at the first frame, not in Create, which still succeeds. A mismatch
// deletes the settings file and fails the frame.
TEST_F(Main_Test, OtherHardwareAtFirstFrameDeletesSettingsAndSavesNothing) {
  D3DSettings.record.display_stored = 1;
  std::snprintf(D3DSettings.record.adapter_description, 260, "Some Other Adapter");
  Scratch_Folder::Write(SETTINGS_FILE_NAME, "stored settings");
  ASSERT_EQ(app_.Create(), GPU_OK);
  EXPECT_TRUE(Gpu_Failed(Frame_After(0.02)));
  EXPECT_FALSE(std::filesystem::exists(SETTINGS_FILE_NAME));
  app_.Close();
  auto lines = Scratch_Folder::Log_Lines();
  EXPECT_FALSE(Matching(lines, "Final Cleanup: - IGNORING display settings").empty());
  EXPECT_STREQ(D3DSettings.record.adapter_description, "Some Other Adapter");
  // Looked at again because Close normally saves the settings, and here it must not write the
  // deleted file anew.
  EXPECT_FALSE(std::filesystem::exists(SETTINGS_FILE_NAME));
}

// The descriptions and vendor texts differ, yet the identifiers worked out from them must agree.
// Keeping the file shows that the identifier decides and not the name; after Close the record
// holds the new name.
TEST_F(Main_Test, ADriverUpdateThatRenamesTheRendererKeepsTheSettings) {
  null_config.identifier.description = "llvmpipe (LLVM 17.0.1, 128 bits)";
  Gpu_Hardware_Identity("Mesa", null_config.identifier.description, null_config.identifier.device_identifier);
  D3DSettings.record.display_stored = 1;
  std::snprintf(D3DSettings.record.adapter_description, 260, "llvmpipe (LLVM 15.0.6, 256 bits)");
  Gpu_Hardware_Identity("Mesa/X.org", D3DSettings.record.adapter_description, D3DSettings.record.device_identifier);
  Scratch_Folder::Write(SETTINGS_FILE_NAME, "stored settings");
  ASSERT_EQ(app_.Create(), GPU_OK);
  EXPECT_EQ(Frame_After(0.02), GPU_OK);
  EXPECT_TRUE(std::filesystem::exists(SETTINGS_FILE_NAME));
  app_.Close();
  EXPECT_TRUE(Matching(Scratch_Folder::Log_Lines(), "Final Cleanup: - IGNORING display settings").empty());
  EXPECT_STREQ(D3DSettings.record.adapter_description, "llvmpipe (LLVM 17.0.1, 128 bits)");
}

// Files written before the identity left out version details hold the hash of the whole renderer name:
// on the same driver they still name this device, so an update of the game alone keeps the settings.
TEST_F(Main_Test, SettingsStoredByAnEarlierVersionOnTheSameDriverAreKept) {
  null_config.identifier.description = "llvmpipe (LLVM 15.0.6, 256 bits)";
  Gpu_Hardware_Identity("Mesa", null_config.identifier.description, null_config.identifier.device_identifier);
  // What counts is only that the device's earlier identifier and the stored one are the same
  // sixteen bytes.
  const std::uint8_t earlier[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  std::memcpy(null_config.identifier.earlier_device_identifier, earlier, 16);
  D3DSettings.record.display_stored = 1;
  std::snprintf(D3DSettings.record.adapter_description, 260, "llvmpipe (LLVM 15.0.6, 256 bits)");
  std::memcpy(D3DSettings.record.device_identifier, earlier, 16);
  Scratch_Folder::Write(SETTINGS_FILE_NAME, "stored settings");
  ASSERT_EQ(app_.Create(), GPU_OK);
  EXPECT_EQ(Frame_After(0.02), GPU_OK);
  EXPECT_TRUE(std::filesystem::exists(SETTINGS_FILE_NAME));
  app_.Close();
  EXPECT_TRUE(Matching(Scratch_Folder::Log_Lines(), "Final Cleanup: - IGNORING display settings").empty());
  // Stored again in the new form.
  EXPECT_EQ(std::memcmp(D3DSettings.record.device_identifier, null_config.identifier.device_identifier, 16), 0);
}

// Stored choices that the device cannot take (another machine's, a damaged file's) would make every start
// fail and be stored again at exit: they are replaced before the device is made.
TEST_F(Main_Test, StoredChoicesTheDeviceDoesNotOfferAreReplacedAndTheGameStarts) {
  null_config.caps.max_multisample = 4;
  // A reference into the live record, so the check after Close sees what was stored again.
  Settings_Record &r = D3DSettings.record;
  r.display_stored = 1;
  // Name and identifier match the device, so the first frame does not fail over other hardware and
  // the test is about the choices alone.
  std::snprintf(r.adapter_description, 260, "Test Adapter");
  std::memcpy(r.device_identifier, null_config.identifier.device_identifier, 16);
  for (std::uint32_t *choice : {r.windowed_choice, r.fullscreen_choice}) {
    choice[0] = 4242;       // depth format
    choice[1] = 16;         // samples
    choice[2] = 9;          // quality
    choice[3] = 77;         // vertex processing
    choice[4] = 0xBADu;     // interval
  }
  r.fullscreen_mode[0] = 12345;
  ASSERT_EQ(app_.Create(), GPU_OK);
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  // Replacements come from the device's own lists, the front entry of each, with no multisampling.
  // The combo is asserted because the lines after it read through the pointer.
  for (const Device_Choice *c : {&app_.settings.windowed_choice, &app_.settings.fullscreen_choice}) {
    ASSERT_NE(c->combo, nullptr);
    EXPECT_EQ(c->depth_stencil_format, c->combo->depth_stencil_formats.front());
    EXPECT_EQ(c->multisample_type, 0u);
    EXPECT_EQ(c->multisample_quality, 0u);
    EXPECT_EQ(c->vertex_processing, c->combo->vertex_processing_types.front());
    EXPECT_EQ(c->present_interval, c->combo->present_intervals.front());
  }
  EXPECT_NE(app_.settings.fullscreen_choice.mode.width, 12345u);
  app_.Close();
  EXPECT_EQ(r.windowed_choice[1], 0u) << "what is stored again is what the device took";
  // The count is exact, so a change in how many choices are checked, or in the wording, needs a
  // change here.
  EXPECT_EQ(Matching(Scratch_Folder::Log_Lines(), "is not offered by this device").size(), 9u);
}

TEST_F(Main_Test, HotKeyGatesActOncePerPress) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  // F2 toggles the frame statistics through its gate: holding it acts once.
  for (int i = 0; i < 3; ++i) {
    Win_Event command;
    command.type = WIN_EVENT_COMMAND;
    command.command = 40017;
    // 0x80 is the bit DirectInput sets for a key that is down.
    D3DInput.Keyboard_State[DIK_F2] = 0x80;
    app_.Message_Proc(command);
    ASSERT_EQ(Frame_After(0.02), GPU_OK);
  }
  EXPECT_EQ(app_.show_frame_stats, 1);
  // A frame has to run after the key is let go, because that is when the gate opens again; the
  // next command then turns the statistics off.
  D3DInput.Keyboard_State[DIK_F2] = 0;
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  EXPECT_EQ(D3DGlobals.gate_frame_rate, 1);
  Win_Event command;
  command.type = WIN_EVENT_COMMAND;
  command.command = 40017;
  app_.Message_Proc(command);
  EXPECT_EQ(app_.show_frame_stats, 0);
  app_.Close();
}

// The command closes the program from inside Message_Proc, so the test makes no Close call of its
// own and finds the device already gone. The exit code stays 0, where a failed start gives 1.
TEST_F(Main_Test, ExitCommandClosesInOrder) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  Win_Event command;
  command.type = WIN_EVENT_COMMAND;
  command.command = IDM_EXIT;
  app_.Message_Proc(command);
  EXPECT_TRUE(app_.quit);
  EXPECT_EQ(app_.device, nullptr);
  EXPECT_EQ(app_.exit_code, 0);
}

} // namespace
