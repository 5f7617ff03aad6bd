// A plain borderless window that shows a picture while the game starts, drawn without OpenGL.
#pragma once
#include <cstdint>
#include <string>

struct Win_Splash;

// Opens it with its client area at x, y of the desktop (WIN_SPLASH_CENTRED for either: centred on the
// screen), client size as given; null when it cannot be made.
constexpr int WIN_SPLASH_CENTRED = -0x7FFFFFFF;
Win_Splash *Win_Splash_Open(const char *title, int x, int y, int width, int height);
void Win_Splash_Close(Win_Splash *splash);
// Loads a BMP file; false when it cannot be read or is larger than a screen could show, why says which.
bool Win_Splash_Load(Win_Splash *splash, const char *path, std::string *why = nullptr);
// Fills a rectangle of the picture, in the picture's own pixels, with 0xRRGGBB.
void Win_Splash_Fill(Win_Splash *splash, int left, int top, int right, int bottom, std::uint32_t rgb);
// The loaded picture's colour at x, y as 0xRRGGBB; 0 outside it or without a picture.
std::uint32_t Win_Splash_Pixel(Win_Splash *splash, int x, int y);
// Stretches the picture over the whole window; false when the window's surface cannot be had.
bool Win_Splash_Show(Win_Splash *splash);
// Where the splash's client area lies and its size; false without a splash.
bool Win_Splash_Get_Rect(Win_Splash *splash, int &x, int &y, int &width, int &height);
// Frees the loaded picture.
void Win_Splash_Unload(Win_Splash *splash);
// Waits, keeping the windows answering meanwhile.
void Win_Splash_Wait(int milliseconds);
