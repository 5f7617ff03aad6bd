/*
 * Exercises the helpers of the global R3AVuzi: capped allocation, digit grouping, colour and
 * heading maths, gamma, frame pacing, file lookups, matrices, version text and dialog pictures.
 * The tests call the real global, not a local object, so Sage_Test puts a fresh Sage and a reset
 * log in place around each of its tests. Where the wording of a refusal matters, both the return
 * value and the first message in D3DError_Log are checked. The matrix and version tests stand
 * outside that fixture.
 */
#include "shell/sage.h"

#include "platform/gpu.h"
#include "platform/maths.h"
#include "platform/os.h"
#include "platform/ui.h"
#include "shell/error_log.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class Sage_Test : public ::testing::Test {
protected:
  // Totals, the cap and the clock hooks live in the global, so assigning a new Sage drops whatever
  // an earlier test left there.
  void SetUp() override {
    D3DError_Log.Reset_State();
    Setup_Error_Log();
    R3AVuzi = Sage();
  }
  void TearDown() override {
    D3DError_Log.Reset_State();
    R3AVuzi = Sage();
  }
  Scratch_Folder folder_;
};

TEST_F(Sage_Test, AllocatorKeepsTotalsAgainstTheCap) {
  R3AVuzi.Set_Malloc_Cap(96);
  void *big = R3AVuzi.Malloc(95 << 20);
  ASSERT_NE(big, nullptr);
  // 95 MB held plus 2 MB asked makes 97, over the cap of 96: the call gives null and the total
  // stays at 95. The message names the total that would have been reached, not the size asked for.
  EXPECT_EQ(R3AVuzi.Malloc(2 << 20), nullptr);
  EXPECT_EQ(R3AVuzi.malloc_total, 95ull << 20);
  EXPECT_STREQ(D3DError_Log.first_error, "Sage::Malloc - malloc'd memory 97.000000 exceeds cap 96.000000 MB");
  R3AVuzi.Free(big, 95 << 20);
  EXPECT_EQ(R3AVuzi.malloc_total, 0u);
  // The peak outlives the free, and the refused 97 MB never entered it.
  EXPECT_EQ(R3AVuzi.malloc_peak, 95ull << 20);
}

TEST_F(Sage_Test, FreeOfNullStillLowersTheTotalButNeverBelowZero) {
  R3AVuzi.Set_Malloc_Cap(1);
  void *p = R3AVuzi.Malloc(300);
  // The total follows the size passed in, not the pointer: 300 - 100 leaves 200 though nothing was
  // released. Freeing the real 300 would then give -100, which is held at 0.
  R3AVuzi.Free(nullptr, 100);
  EXPECT_EQ(R3AVuzi.malloc_total, 200u);
  R3AVuzi.Free(p, 300);
  EXPECT_EQ(R3AVuzi.malloc_total, 0u);
}

TEST_F(Sage_Test, CommasGroupFromTheRight) {
  struct Case {
    const char *in, *out;
  };
  // A minus sign counts as one more character: "-123456" has seven, so groups of three from the
  // right leave the sign alone with a comma after it.
  for (Case c : {Case{"123", "123"}, Case{"1234", "1,234"}, Case{"12345678", "12,345,678"},
                 Case{"123456789", "123,456,789"}, Case{"-123456", "-,123,456"}, Case{"", ""}}) {
    char text[128];
    std::snprintf(text, sizeof text, "%s", c.in);
    EXPECT_EQ(R3AVuzi.Commas_To_Numeric_String(text, sizeof text), 1);
    EXPECT_STREQ(text, c.out);
  }
}

TEST_F(Sage_Test, CommasRefuseTooLongOrTooSmallBuffers) {
  char text[128];
  // 86 nines with their 28 commas would take 114 characters and fit in 128 bytes, so this refusal
  // is about the length of the source, not the room.
  std::memset(text, '9', 86);
  text[86] = 0;
  EXPECT_EQ(R3AVuzi.Commas_To_Numeric_String(text, sizeof text), 0);
  EXPECT_EQ(std::strlen(text), 86u);
  EXPECT_STREQ(D3DError_Log.first_error, "Sage::Commas_To_Numeric_String - source string too large - 86 chars");
  // "12,345" needs seven bytes with its terminator and this buffer has six. A refused text must
  // come back unchanged.
  char small[6] = "12345";
  EXPECT_EQ(R3AVuzi.Commas_To_Numeric_String(small, sizeof small), 0);
  EXPECT_STREQ(small, "12345");
  EXPECT_EQ(R3AVuzi.Commas_To_Numeric_String(nullptr, 0), 0);
}

TEST_F(Sage_Test, HsvRoundTripsAndGreyHasNoHue) {
  float h, s, v, r, g, b;
  R3AVuzi.RGB_To_HSV(0.5f, 0.5f, 0.5f, &h, &s, &v);
  // Three equal parts have no hue, and -1 marks that; the value is still the shared level.
  EXPECT_EQ(h, -1.0f);
  EXPECT_EQ(s, 0.0f);
  EXPECT_FLOAT_EQ(v, 0.5f);
  struct Case {
    float r, g, b, h;
  };
  // Hues are in degrees. Orange, {1, 0.5, 0}, lies halfway between red at 0 and yellow at 60,
  // hence 30.
  for (Case c : {Case{1, 0, 0, 0}, Case{0, 1, 0, 120}, Case{0, 0, 1, 240}, Case{1, 0, 1, 300}, Case{1, 0.5f, 0, 30}}) {
    R3AVuzi.RGB_To_HSV(c.r, c.g, c.b, &h, &s, &v);
    EXPECT_NEAR(h, c.h, 1e-4);
    R3AVuzi.HSV_To_RGB(&r, &g, &b, h, s, v);
    EXPECT_NEAR(r, c.r, 1e-5);
    EXPECT_NEAR(g, c.g, 1e-5);
    EXPECT_NEAR(b, c.b, 1e-5);
  }
  // A hue of 360 or below 0 still finds its sector.
  R3AVuzi.HSV_To_RGB(&r, &g, &b, 360.0f, 1.0f, 1.0f);
  EXPECT_NEAR(r, 1.0f, 1e-5);
  // -120 is the same angle as 240, which is blue.
  R3AVuzi.HSV_To_RGB(&r, &g, &b, -120.0f, 1.0f, 1.0f);
  EXPECT_NEAR(b, 1.0f, 1e-5);
}

TEST_F(Sage_Test, VectorHeadingQuadrants) {
  struct Case {
    float x, y, heading;
  };
  const float pi = 3.14159265f;
  // Headings turn anticlockwise from +y and lie above 0 and up to 2 pi, so +y itself gives 2 pi
  // and not 0. The zero vector has no direction and comes out like +x.
  for (Case c : {Case{1, 0, 1.5f * pi}, Case{0, 1, 2.0f * pi}, Case{-1, 0, 0.5f * pi}, Case{0, -1, pi},
                 Case{1, 1, 1.75f * pi}, Case{-1, -1, 0.75f * pi}, Case{0, 0, 1.5f * pi}}) {
    EXPECT_NEAR(R3AVuzi.Vector_Heading({c.x, c.y, 0}), c.heading, 1e-4) << c.x << "," << c.y;
  }
}

TEST_F(Sage_Test, NormaliseMaxComponent) {
  float x = 2, y = -4, z = 1;
  R3AVuzi.Normalise_Max_Component(x, y, z);
  // Dividing by the largest magnitude, 4, keeps the signs: (2, -4, 1) becomes (0.5, -1, 0.25).
  EXPECT_FLOAT_EQ(y, -1.0f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  float a = 0, b = 0, c = 0;
  R3AVuzi.Normalise_Max_Component(a, b, c);
  // Dividing by a zero maximum would give NaN, which compares unequal to 0, so the one sum covers
  // all three parts.
  EXPECT_EQ(a + b + c, 0.0f);
}

TEST_F(Sage_Test, GammaRampShape) {
  Gpu_Null_Config config;
  // The null device writes its calls here, and the ramp is read back from the last line.
  std::vector<std::string> calls;
  Gpu_System *system = Gpu_Create_Null_System(&config, &calls);
  Gpu_Device *device = system->Create_Device(0, GPU_DEVTYPE_HAL, nullptr, 0, Gpu_Present_Params{}, nullptr);
  // 255 is full white above step 0; 128 is nearly linear.
  ASSERT_EQ(R3AVuzi.Set_Gamma_Ramp(device, 255, 255, 255), 1);
  EXPECT_EQ(calls.back(), "Set_Gamma_Ramp 65535 65535");
  R3AVuzi.Set_Gamma_Ramp(device, 128, 128, 128);
  unsigned mid = 0, top = 0;
  std::sscanf(calls.back().c_str(), "Set_Gamma_Ramp %u %u", &mid, &top);
  // The linear value is 128 / 255 * 65535 = 32896, and the curve may stray from it by 400.
  EXPECT_NEAR(mid, 128.0 / 255.0 * 65535.0, 400.0);
  EXPECT_EQ(top, 65535u);
  delete device;
  delete system;
}

std::int64_t g_counter = 0;
int g_sleeps = 0;
// Reading moves the time on, so a loop that polls without sleeping still ends.
std::int64_t Fake_Counter() { return g_counter += 1000; } // 0.1 ms per read
void Fake_Sleep(int ms) {
  ++g_sleeps;
  g_counter += ms * 10000;
}

TEST_F(Sage_Test, CapFpsWaitsOutThePeriod) {
  g_counter = 1000000;
  g_sleeps = 0;
  R3AVuzi.read_counter = Fake_Counter;
  R3AVuzi.sleep_ms = Fake_Sleep;
  EXPECT_EQ(R3AVuzi.Cap_FPS(85), 1); // the first call only starts the clock
  std::int64_t start = R3AVuzi.last_counter;
  EXPECT_EQ(R3AVuzi.Cap_FPS(85), 1);
  // At the fakes' 10000 ticks a millisecond, 85 frames a second give 117647 ticks, about 11.8 ms.
  std::int64_t period = SAGE_COUNTER_FREQUENCY / 85;
  EXPECT_GE(R3AVuzi.last_counter - start, period);
  // The wait may overrun by less than 2 ms. More than five sleeps show that it is cut into short
  // ones.
  EXPECT_LT(R3AVuzi.last_counter - start, period + 20000);
  EXPECT_GT(g_sleeps, 5);
  // After a long stall (over 75 ms) there is no wait at all.
  g_counter += 800000;
  // The 800000 ticks just added are 80 ms.
  int sleeps_before = g_sleeps;
  R3AVuzi.Cap_FPS(85);
  EXPECT_EQ(g_sleeps, sleeps_before);
}

TEST_F(Sage_Test, CountFilesMatchesWildcardsWithoutCase) {
  Scratch_Folder::Write("Levels/0.dat", "x");
  Scratch_Folder::Write("Levels/1.DAT", "x");
  Scratch_Folder::Write("Levels/readme.txt", "x");
  // A call that succeeded without writing the count would leave this -1 behind.
  int count = -1;
  EXPECT_EQ(R3AVuzi.Count_Files("levels\\*.dat", &count), 1);
  EXPECT_EQ(count, 2);
  // A missing folder is no error: the call succeeds with a count of 0.
  EXPECT_EQ(R3AVuzi.Count_Files("Missing\\*.dat", &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(R3AVuzi.File_Exists("LEVELS\\0.dat"), 1);
  EXPECT_EQ(R3AVuzi.File_Exists("Levels\\2.dat"), 0);
}

} // namespace

namespace {

TEST(Sage_Matrix_Test, WorldMatrixScalesRotatesThenTranslatesRowVectors) {
  Gpu_Matrix m;
  const float half_pi = 1.5707964f;
  // Scale 2, a quarter turn about z, then move to (10, 20, 30): (1, 0, 0) lands on (10, 22, 30).
  R3AVuzi.Build_World_Matrix(&m, {2, 2, 2}, 1, {0, 0, 1}, half_pi, {10, 20, 30});
  // The point is scaled to (2, 0, 0), turned to (0, 2, 0) and then moved. Moving it before the
  // scaling would double the offset as well.
  Vec3 p = Vec3_Transform_Coord({1, 0, 0}, m);
  EXPECT_NEAR(p.x, 10.0f, 1e-4);
  EXPECT_NEAR(p.y, 22.0f, 1e-4);
  EXPECT_NEAR(p.z, 30.0f, 1e-4);
  // Row-vector layout: the translation sits in the last row.
  EXPECT_FLOAT_EQ(m.m[3][0], 10.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], 30.0f);
  // Two quarter turns about z equal a half turn.
  R3AVuzi.Build_World_Matrix_Two_Axes(&m, {1, 1, 1}, {0, 0, 1}, half_pi, {0, 0, 1}, half_pi, {0, 0, 0});
  p = Vec3_Transform_Coord({1, 0, 0}, m);
  EXPECT_NEAR(p.x, -1.0f, 1e-4);
  EXPECT_NEAR(p.y, 0.0f, 1e-4);
}

} // namespace

namespace {

TEST(Sage_Version, OnlyTheProgramsOwnFileInItsLanguageHasAVersion) {
  Scratch_Folder folder;
  struct Case {
    const char *file;
    int item;
    const char *language;
    int result;
    const char *text;
  };
  // Kept in a local because the cases below hold pointers to its characters.
  const std::string version = Os_File_Version();
  const Case cases[] = {
      {"Zorun.exe", 1, "040904B0", 1, "Zorun"},
      {"ZORUN.EXE", 2, "040904b0", 1, version.c_str()},
      {"some/folder\\Zorun.exe", 7, "040904B0", 1, version.c_str()},
      {"Other.exe", 2, "040904B0", 0, ""},
      {nullptr, 2, "040904B0", 0, ""},
      {"Zorun.exe", 2, "040704B0", 0, ""},
      {"Zorun.exe", 2, nullptr, 0, ""},
      {"Zorun.exe", 12, "040904B0", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.file ? c.file : "(null)") << " " << c.item << " "
                                    << (c.language ? c.language : "(null)"));
    // The old text shows that a refusal empties the buffer instead of leaving it alone.
    char text[64] = "stale";
    EXPECT_EQ(R3AVuzi.Get_File_Version(c.file, c.item, c.language, text, sizeof text), c.result);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_TRUE(Scratch_Folder::Error_Seen()) << "a refused read is logged";
}

} // namespace

namespace {

// A 2 x 2 24-bit BMP.
std::string Tiny_Bitmap() {
  // 54 bytes of headers, then two rows of 8: two pixels of 3 bytes make 6, padded to a multiple of
  // 4.
  std::string b(54 + 2 * 8, '\0');
  // Writes the low byte first, as BMP fields need: the file size 70 becomes the bytes 70, 0, 0, 0.
  auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return b;
}

TEST_F(Sage_Test, DialogBitmapsLoadOnceIntoAnEmptyHandleAndPaintOnlyWithBoth) {
  Scratch_Folder::Write("dialog.bmp", Tiny_Bitmap());
  Scratch_Folder::Write("not_a_picture.bmp", "hello");
  Ui_Image *bitmap = nullptr;
  struct Case {
    const char *file;
    const char *error;
  } refused[] = {{"missing.bmp", "Sage::Load_Dialog_Bitmap filename missing.bmp NOT FOUND"},
                 {"not_a_picture.bmp", "Sage::Load_Dialog_Bitmap - LoadImage FAILED"}};
  // The first error of a fresh log is the one the call made.
  auto first_error = [](auto call) {
    D3DError_Log.Reset_State();
    call();
    return std::string(D3DError_Log.first_error);
  };
  for (const Case &c : refused) {
    EXPECT_EQ(first_error([&] { EXPECT_EQ(R3AVuzi.Load_Dialog_Bitmap(&bitmap, c.file), 0); }), c.error);
    EXPECT_EQ(bitmap, nullptr);
  }
  ASSERT_EQ(R3AVuzi.Load_Dialog_Bitmap(&bitmap, "dialog.bmp"), 1);
  ASSERT_NE(bitmap, nullptr);
  // Remembered so that the refused second load can be shown to leave the handle as it was.
  Ui_Image *kept = bitmap;
  EXPECT_EQ(first_error([&] { EXPECT_EQ(R3AVuzi.Load_Dialog_Bitmap(&bitmap, "dialog.bmp"), 0); }),
            "Sage::Load_Dialog_Bitmap h_bitmap must be NULL")
      << "a held picture is not loaded over";
  EXPECT_EQ(bitmap, kept);

  EXPECT_EQ(first_error([&] { EXPECT_EQ(R3AVuzi.Paint_Dialog_Background(bitmap, "About Zorun"), 1); }), "");
  EXPECT_EQ(first_error([&] { EXPECT_EQ(R3AVuzi.Paint_Dialog_Background(nullptr, "About Zorun"), 0); }),
            "Sage::Paint_Dialog_Background NULL h_bitmap");
  EXPECT_EQ(first_error([&] { EXPECT_EQ(R3AVuzi.Paint_Dialog_Background(bitmap, nullptr), 0); }),
            "Sage::Paint_Dialog_Background NULL h_dlg");
  Ui_Free_Image(bitmap);
}

} // namespace
