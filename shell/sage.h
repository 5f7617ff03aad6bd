// The engine's toolbox: the tracked allocator, the frame limiter, file tests and version text,
// world-matrix builders, colour-space conversions, vector helpers, the gamma ramp, screenshots.
#pragma once
#include "platform/maths.h"
#include "platform/os.h"

#include <cstddef>
#include <cstdint>

class Gpu_Device;
struct Gpu_Matrix;

struct Sage_Vector {
  float x, y, z;
};

// The limiter's own clock: the monotonic clock in counter ticks.
std::int64_t Sage_Default_Counter();

struct Ui_Image;

class Sage {
public:
  // Profiler, reported at the final clean-up when it has samples.
  double profiler_sum = 0.0;
  long profiler_count = 0;
  unsigned char no_precise_timer = 0;
  // Tracked allocations. 64-bit sums, so a wrong size passed back cannot wrap the total.
  std::uint64_t malloc_cap = 0;
  std::uint64_t malloc_total = 0;
  std::uint64_t malloc_peak = 0;
  double frames_per_second = 0.0;
  // Frame limiter.
  std::int64_t last_counter = 0;
  std::int64_t counter_frequency = 0;
  // Last physical memory reading of the watchdog.
  std::uint64_t available_physical = 0, total_physical = 0;

  void Set_Malloc_Cap(std::uint32_t megabytes);
  // A fresh toolbox (frame rate, profiler, limiter and its clock), keeping the allocation ledger, which
  // outlives any run: the blocks still out, the peak and the cap.
  void Reset_Keeping_Ledger();
  void *Malloc(int size);
  // Zeroed by the system as its pages are first touched: a large pool costs memory only for the slots used.
  void *Calloc(int size);
  void Free(void *pointer, std::uint32_t size);
  void Log_Malloc_State();
  int File_Exists(const char *name);
  int Count_Files(const char *pattern, int *count);
  int Get_File_Version(const char *file, int item, const char *language_key, char *text, int size);
  int Grab_Current_Display_Mode(int &width, int &height, int &bits);
  int Cap_FPS(int fps);

  void Build_World_Matrix(Gpu_Matrix *out, const Vec3 &scale, int rotate, const Vec3 &axis, float angle,
                          const Vec3 &position);
  void Build_World_Matrix_Axis(Gpu_Matrix *out, const Sage_Vector &scale, int rotate, const Sage_Vector &axis,
                               float angle, const Sage_Vector &position);
  void Build_World_Matrix_Two_Axes(Gpu_Matrix *out, const Sage_Vector &scale, const Sage_Vector &axis_1, float angle_1,
                                   const Sage_Vector &axis_2, float angle_2, const Sage_Vector &position);
  // rotation_1 and rotation_2 are rotation matrices; without the flag only the second is used.
  void Build_World_Matrix_Combined(Gpu_Matrix *out, const Sage_Vector &scale, int combine,
                                   const Gpu_Matrix &rotation_1, const Gpu_Matrix &rotation_2,
                                   const Sage_Vector &position);
  void RGB_To_HSV(float r, float g, float b, float *h, float *s, float *v);
  void HSV_To_RGB(float *r, float *g, float *b, float h, float s, float v);
  float Vector_Heading(const Sage_Vector &vector);
  void Normalise_Max_Component(float &x, float &y, float &z);
  void Normalise_Max_Component_Vector(Sage_Vector *out, const Sage_Vector &vector);
  int Set_Gamma_Ramp(Gpu_Device *device, std::uint32_t red, std::uint32_t green, std::uint32_t blue);
  int Screenshot(Gpu_Device *device, const char *file_name);
  // A dialog's background picture: loaded once into an empty handle (the file must exist), then painted
  // over the dialog being drawn (named by its title) each time it is drawn.
  int Load_Dialog_Bitmap(Ui_Image **bitmap, const char *file);
  int Paint_Dialog_Background(Ui_Image *bitmap, const char *dialog);
  // Inserts thousands separators in place; capacity is the buffer's size.
  int Commas_To_Numeric_String(char *text, std::size_t capacity);

  // The limiter's clock; tests replace it with a fake one.
  std::int64_t (*read_counter)() = &Sage_Default_Counter;
  void (*sleep_ms)(int) = &Os_Sleep_Ms;

private:
  void *Allocate(int size, bool zeroed, const char *caller);
};

extern Sage R3AVuzi;

// The background of the About and display dialogs.
constexpr const char *DIALOG_BITMAP_FILE = "Textures//dialog.bmp";

// Frame limiter counter: 10 MHz ticks, so the limiter's 750000-tick threshold is 75 ms.
constexpr std::int64_t SAGE_COUNTER_FREQUENCY = 10000000;
