/*
 * Holds the shared R3AVuzi object and its helpers. Malloc and Calloc both go through Allocate,
 * which checks the cap and raises the ledger that Free lowers, so the cap must be set before the
 * first allocation. Cap_FPS keeps the time of its previous call in last_counter and waits out the
 * rest of the frame through the replaceable clock and sleep pointers. The matrix, colour, vector
 * and text helpers work on their arguments alone and keep no state between calls.
 */
#include "shell/sage.h"

#include "platform/image.h"
#include "platform/maths.h"
#include "platform/os.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "shell/error_log.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

Sage R3AVuzi;

// One tick is 1000000000 / 10000000 = 100 ns, so a clock reading of 5000 ns gives 50 ticks.
std::int64_t Sage_Default_Counter() { return Os_Monotonic_Ns() / (1000000000LL / SAGE_COUNTER_FREQUENCY); }

namespace {

constexpr double kMegabyte = 1048576.0;

const char *const kVersionItems[] = {"CompanyName",      "FileDescription", "FileVersion",    "InternalName",
                                     "LegalCopyright",   "OriginalFilename", "ProductName",   "ProductVersion",
                                     "Comments",         "LegalTrademarks", "PrivateBuild",   "SpecialBuild"};

} // namespace

// The widening comes before the shift: 4096 MB shifted in 32 bits would wrap to 0.
void Sage::Set_Malloc_Cap(std::uint32_t megabytes) { malloc_cap = static_cast<std::uint64_t>(megabytes) << 20; }

// Everything but the three ledger fields returns to its initial value, including read_counter and
// sleep_ms, so a replaced clock has to be set again afterwards. last_counter becomes 0, which
// makes the next active Cap_FPS call only take a starting time.
void Sage::Reset_Keeping_Ledger() {
  Sage fresh;
  fresh.malloc_cap = malloc_cap;
  fresh.malloc_total = malloc_total;
  fresh.malloc_peak = malloc_peak;
  *this = fresh;
}

void *Sage::Malloc(int size) { return Allocate(size, false, "Sage::Malloc"); }

void *Sage::Calloc(int size) { return Allocate(size, true, "Sage::Calloc"); }

// Returns null for a negative size, for a total above the cap and when the system has no memory;
// the ledger changes only on success. A total exactly equal to the cap is allowed. With the
// initial cap of 0 every positive size is refused.
void *Sage::Allocate(int size, bool zeroed, const char *caller) {
  if (size < 0) return nullptr;
  std::uint64_t total = malloc_total + static_cast<std::uint64_t>(size);
  if (total > malloc_cap) {
    D3DError_Log.Error_Printf("%s - malloc'd memory %.6lf exceeds cap %.6lf MB", caller, total / kMegabyte,
                              malloc_cap / kMegabyte);
    return nullptr;
  }
  // A request for 0 bytes still gets a block of one byte, so that null always means failure, but
  // the ledger counts it as 0.
  std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 1;
  void *p = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (!p) return nullptr;
  malloc_total = total;
  if (malloc_total > malloc_peak) malloc_peak = malloc_total;
  return p;
}

// No size is stored with the block, so the caller must pass the size it asked for; another figure
// leaves the ledger wrong for the cap test.
void Sage::Free(void *pointer, std::uint32_t size) {
  // The total is lowered also for a null pointer (callers count it that way), but never below 0.
  malloc_total = malloc_total >= size ? malloc_total - size : 0;
  if (pointer) std::free(pointer);
}

void Sage::Log_Malloc_State() {
  D3DError_Log.Log_Printf("Sage::Log_Malloc_State(): Memory Outstanding %lf Mb Maximum %lf Mb",
                          malloc_total / kMegabyte, malloc_peak / kMegabyte);
}

int Sage::File_Exists(const char *name) { return name && Os_File_Exists(name) ? 1 : 0; }

int Sage::Count_Files(const char *pattern, int *count) {
  *count = pattern ? Os_Count_Files(pattern) : 0;
  return 1;
}

int Sage::Load_Dialog_Bitmap(Ui_Image **bitmap, const char *file) {
  if (!file || !Os_File_Exists(file)) {
    D3DError_Log.Error_Printf("Sage::Load_Dialog_Bitmap filename %s NOT FOUND", file ? file : "(null)");
    return 0;
  }
  // The handle must be empty on entry: loading over a picture would lose the only pointer this
  // method has to it.
  if (!bitmap || *bitmap) {
    D3DError_Log.Error_Printf("Sage::Load_Dialog_Bitmap h_bitmap must be NULL");
    return 0;
  }
  std::string why;
  *bitmap = Ui_Load_Image(file, why);
  if (!*bitmap) {
    D3DError_Log.Error_Printf("Sage::Load_Dialog_Bitmap - LoadImage FAILED");
    D3DError_Log.Log_Printf("Sage::Load_Dialog_Bitmap - %s: %s", file, why.c_str());
    return 0;
  }
  return 1;
}

int Sage::Paint_Dialog_Background(Ui_Image *bitmap, const char *dialog) {
  if (!bitmap) {
    D3DError_Log.Error_Printf("Sage::Paint_Dialog_Background NULL h_bitmap");
    return 0;
  }
  if (!dialog) {
    D3DError_Log.Error_Printf("Sage::Paint_Dialog_Background NULL h_dlg");
    return 0;
  }
  Ui_Dialog_Background(bitmap);
  return 1;
}

// Matches the last part of the path and the language key without regard to case, then picks the
// text by item, 0 to 11 in the order of kVersionItems. For example, "bin/ZORUN.EXE" with item 7
// gives the program's version. The buffer is emptied first, so a failed query leaves no old text
// in it.
int Sage::Get_File_Version(const char *file, int item, const char *language_key, char *text, int size) {
  if (!text || size <= 0) return 0;
  text[0] = 0;
  // The version is compiled into the program: only the program's own file carries one, and only in
  // the one language its texts are written in.
  const auto same = [](const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
      if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // Equal only when both texts end together, so a mere prefix does not match.
    return *a == *b;
  };
  const char *leaf = file;
  // Either slash counts as a separator. A null file skips the loop and leaves leaf null, which the
  // next test rejects.
  for (const char *p = file; p && *p; ++p)
    if (*p == '/' || *p == '\\') leaf = p + 1;
  if (!leaf || !same(leaf, "Zorun.exe")) {
    D3DError_Log.Error_Printf("Sage::Get_File_Version(): GetFileVersionInfoSize %s FAILED", file ? file : "(null)");
    return 0;
  }
  if (item < 0 || item > 11 || !language_key || !same(language_key, "040904B0")) {
    // An item out of range is logged under the first name, so that the table is not indexed
    // outside its 12 entries.
    D3DError_Log.Error_Printf("Sage::Get_File_Version(): VerQueryValue %s FAILED",
                              item >= 0 && item <= 11 ? kVersionItems[item] : kVersionItems[0]);
    return 0;
  }
  const char *value = "";
  switch (item) {
  case 1: value = "Zorun"; break;
  case 2:
  case 7: value = Os_File_Version(); break;
  case 3:
  case 6: value = "Zorun"; break;
  case 5: value = "zorun"; break;
  default: break;
  }
  std::snprintf(text, static_cast<std::size_t>(size), "%s", value);
  return 1;
}

int Sage::Grab_Current_Display_Mode(int &width, int &height, int &bits) {
  int refresh = 0;
  if (!Win_Get_Desktop_Mode(width, height, refresh, bits)) {
    D3DError_Log.Error_Printf("Sage::Grab_Current_Display_Mode FAILED");
    return 0;
  }
  return 1;
}

// Call once per frame: it returns when one period has passed since the previous call returned. At
// 60 fps the period is 10000000 / 60 = 166666 ticks, about 16.7 ms. A set no_precise_timer or an
// fps of 0 or less means no limit.
int Sage::Cap_FPS(int fps) {
  if (no_precise_timer) return 1;
  std::int64_t (*read)() = read_counter;
  void (*sleep)(int) = sleep_ms;
  if (counter_frequency == 0) counter_frequency = SAGE_COUNTER_FREQUENCY;
  if (fps <= 0) return 1;
  std::int64_t now = read();
  // Zero stands for no earlier call, so there is nothing to wait for yet.
  if (last_counter == 0) {
    last_counter = now;
    return 1;
  }
  std::int64_t period = counter_frequency / fps;
  // After a gap longer than the threshold, such as a long load, the frame is not held back any
  // further.
  if (now - last_counter <= 750000) {
    for (;;) {
      now = read();
      // A clock that has gone backwards ends the wait, which might otherwise last far longer than
      // a period.
      if (now < last_counter || now - last_counter >= period) break;
      std::int64_t remaining = period - (now - last_counter);
      // In the last 2 ms (20000 ticks) it yields instead of sleeping, because a 1 ms sleep can
      // overrun the end of the period.
      if (remaining <= counter_frequency * 2 / 1000) {
        for (int i = 0; i < 10; ++i) Os_Yield();
      } else {
        sleep(1);
      }
    }
  }
  // The actual time is stored, not the planned one, so a late frame does not shorten the ones
  // after it.
  last_counter = now;
  return 1;
}

// Multiplies scale, rotation and translation in that order; matrix products do not commute, so the
// order matters. With rotate at 0 the axis and angle are not used.
void Sage::Build_World_Matrix(Gpu_Matrix *out, const Vec3 &scale, int rotate, const Vec3 &axis, float angle,
                              const Vec3 &position) {
  Gpu_Matrix m = Mat_Scaling(scale.x, scale.y, scale.z);
  if (rotate) m = Mat_Multiply(m, Mat_Rotation_Axis(axis, angle));
  *out = Mat_Multiply(m, Mat_Translation(position.x, position.y, position.z));
}

void Sage::Build_World_Matrix_Axis(Gpu_Matrix *out, const Sage_Vector &scale, int rotate, const Sage_Vector &axis,
                                   float angle, const Sage_Vector &position) {
  Build_World_Matrix(out, {scale.x, scale.y, scale.z}, rotate, {axis.x, axis.y, axis.z}, angle,
                     {position.x, position.y, position.z});
}

void Sage::Build_World_Matrix_Two_Axes(Gpu_Matrix *out, const Sage_Vector &scale, const Sage_Vector &axis_1,
                                       float angle_1, const Sage_Vector &axis_2, float angle_2,
                                       const Sage_Vector &position) {
  // The turn about axis_1 is multiplied in before the one about axis_2; swapping them generally
  // gives another orientation.
  Gpu_Matrix m = Mat_Multiply(Mat_Scaling(scale.x, scale.y, scale.z),
                              Mat_Rotation_Axis({axis_1.x, axis_1.y, axis_1.z}, angle_1));
  m = Mat_Multiply(m, Mat_Rotation_Axis({axis_2.x, axis_2.y, axis_2.z}, angle_2));
  *out = Mat_Multiply(m, Mat_Translation(position.x, position.y, position.z));
}

void Sage::Build_World_Matrix_Combined(Gpu_Matrix *out, const Sage_Vector &scale, int combine,
                                       const Gpu_Matrix &rotation_1, const Gpu_Matrix &rotation_2,
                                       const Sage_Vector &position) {
  Gpu_Matrix rotation = combine ? Mat_Multiply(rotation_1, rotation_2) : rotation_2;
  Gpu_Matrix m = Mat_Multiply(Mat_Scaling(scale.x, scale.y, scale.z), rotation);
  *out = Mat_Multiply(m, Mat_Translation(position.x, position.y, position.z));
}

// Hue comes out in degrees from 0 to 360, or -1 for grey and black. For (1, 0, 0.5) delta is 1 and
// the hue is -0.5 * 60 = -30, which wraps to 330.
void Sage::RGB_To_HSV(float r, float g, float b, float *h, float *s, float *v) {
  float max = std::fmax(r, std::fmax(g, b));
  float min = std::fmin(r, std::fmin(g, b));
  *v = max;
  float delta = max - min;
  if (max == 0.0f || delta == 0.0f) {
    // Grey has no hue; without this the division below gives NaN.
    *s = max == 0.0f ? 0.0f : delta / max;
    *h = -1.0f;
    return;
  }
  *s = delta / max;
  float hue;
  if (r == max) hue = (g - b) / delta;
  else if (g == max) hue = 2.0f + (b - r) / delta;
  else hue = 4.0f + (r - g) / delta;
  hue *= 60.0f;
  if (hue < 0.0f) hue += 360.0f;
  *h = hue;
}

// The inverse of RGB_To_HSV. Zero saturation returns before the hue is read, so the -1 of a grey
// does no harm. For hue 330 with s and v at 1, the sector is 5.5, f is 0.5 and q is 0.5, giving
// (1, 0, 0.5).
void Sage::HSV_To_RGB(float *r, float *g, float *b, float h, float s, float v) {
  if (s == 0.0f) {
    *r = *g = *b = v;
    return;
  }
  // Wrap the hue so that 360 and negative values still find a sector.
  h = std::fmod(h, 360.0f);
  if (h < 0.0f) h += 360.0f;
  float sector = h / 60.0f;
  int i = static_cast<int>(std::floor(sector));
  // A tiny negative hue plus 360 can round to exactly 360, which is sector 6. Taken as sector 5
  // with f = 1, it gives the same red as hue 0.
  if (i > 5) i = 5;
  float f = sector - i;
  float p = v * (1.0f - s), q = v * (1.0f - f * s), t = v * (1.0f - (1.0f - f) * s);
  switch (i) {
  case 0: *r = v, *g = t, *b = p; break;
  case 1: *r = q, *g = v, *b = p; break;
  case 2: *r = p, *g = v, *b = t; break;
  case 3: *r = p, *g = q, *b = v; break;
  case 4: *r = t, *g = p, *b = v; break;
  default: *r = v, *g = p, *b = q; break;
  }
}

// Gives the direction in the x-y plane in radians, turning from +y towards -x: -x gives 1.5707964,
// -y 3.1415926 and +x 4.712389. Exactly +y gives a full turn, about 6.283, not 0. z only takes
// part in the scaling.
float Sage::Vector_Heading(const Sage_Vector &vector) {
  float x = vector.x, y = vector.y, z = vector.z;
  float xx = x * x, yy = y * y, zz = z * z;
  float largest = std::fabs(x);
  // Dividing by the largest component brings x and y into -1 to 1, which the quadrant tests below
  // rely on.
  if (yy > xx && yy >= zz) largest = std::fabs(y);
  else if (zz > xx && zz > yy) largest = std::fabs(z);
  if (largest == 0.0f) return 4.712389f; // no direction: atan(0/0) taken as 0
  x /= largest;
  y /= largest;
  // a is the angle from the x axis, 0 to a quarter turn; x = 0 is handled apart to avoid dividing
  // by zero.
  float a = x == 0.0f ? (y == 0.0f ? 0.0f : 1.5707964f) : std::atan(std::fabs(y) / std::fabs(x));
  if (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f) return a + 4.712389f;
  if (x >= 0.0f && x <= 1.0f && y >= -1.0f && y < 0.0f) return 4.712389f - a;
  if (x >= -1.0f && x <= 0.0f && y >= -1.0f && y <= 0.0f) return a + 1.5707964f;
  return 1.5707964f - a;
}

// The largest component becomes 1 or -1; this is not unit length. For example, (2, -4, 1) becomes
// (0.5, -1, 0.25). A zero vector is left as it is.
void Sage::Normalise_Max_Component(float &x, float &y, float &z) {
  float m = std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z)));
  if (m == 0.0f) return;
  x /= m;
  y /= m;
  z /= m;
}

void Sage::Normalise_Max_Component_Vector(Sage_Vector *out, const Sage_Vector &vector) {
  *out = vector;
  Normalise_Max_Component(out->x, out->y, out->z);
}

// Each channel value, limited to 255, sets the height of its curve at half input: 0.5 raised to
// the exponent equals value / 255, so 128 is nearly a straight line.
int Sage::Set_Gamma_Ramp(Gpu_Device *device, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  if (!device) return 0;
  Gpu_Gamma_Ramp ramp;
  const std::uint32_t values[3] = {red, green, blue};
  std::uint16_t *channels[3] = {ramp.red, ramp.green, ramp.blue};
  for (int c = 0; c < 3; ++c) {
    double value = values[c] > 255 ? 255.0 : static_cast<double>(values[c]);
    // At 255 the exponent is 0 and every entry is full. At 0 it is infinite, so every entry is 0
    // except the last, where 1 to any power stays 1.
    double exponent = std::log(value / 255.0) / std::log(0.5);
    for (int i = 0; i < 256; ++i) {
      double level = std::pow(i / 255.0, exponent) * 65535.0;
      // Written as a negated test so that NaN also becomes 0; converting NaN to an integer is
      // undefined.
      if (!(level >= 0.0)) level = 0.0;
      if (level > 65535.0) level = 65535.0;
      channels[c][i] = static_cast<std::uint16_t>(level);
    }
  }
  return Gpu_Failed(device->Set_Gamma_Ramp(ramp)) ? 0 : 1;
}

int Sage::Screenshot(Gpu_Device *device, const char *file_name) {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  // The order of the tests matters: the device is checked before it is used, and the file is
  // written only after the pixels have been read.
  if (!device || !device->Read_Front_Buffer(pixels, width, height) ||
      !Img_Save_BMP(file_name, pixels.data(), width, height)) {
    D3DError_Log.Error_Printf("Sage::Screenshot - D3DXSaveSurfaceToFile %s FAILED", file_name ? file_name : "");
    return 0;
  }
  return 1;
}

// Counts characters from the right, so the text should be plain digits: a sign or a point would
// count as one. "1234567" has 7 characters and gains 2 commas, so it needs 10 bytes with the
// terminator. On failure the text is unchanged.
int Sage::Commas_To_Numeric_String(char *text, std::size_t capacity) {
  if (!text) {
    D3DError_Log.Error_Printf("Sage::Commas_To_Numeric_String NULL string");
    return 0;
  }
  std::size_t length = strnlen(text, capacity);
  // The longest text accepted, 85 characters, grows by 28 commas and a terminator to 114 bytes,
  // which fits out.
  if (length >= 86) {
    D3DError_Log.Error_Printf("Sage::Commas_To_Numeric_String - source string too large - %d chars",
                              static_cast<int>(length));
    return 0;
  }
  std::size_t commas = length > 0 ? (length - 1) / 3 : 0;
  // This also refuses a buffer with no terminator, since length then equals capacity.
  if (length + commas + 1 > capacity) {
    D3DError_Log.Error_Printf("Sage::Commas_To_Numeric_String - source string too large - %d chars",
                              static_cast<int>(length));
    return 0;
  }
  char out[128];
  std::size_t o = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // The test on i keeps a comma from the front of texts such as "123456".
    if (i > 0 && (length - i) % 3 == 0) out[o++] = ',';
    out[o++] = text[i];
  }
  out[o] = 0;
  std::memcpy(text, out, o + 1);
  return 1;
}
