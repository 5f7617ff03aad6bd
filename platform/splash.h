// A plain borderless window that shows a picture while the game starts, drawn without OpenGL.
#pragma once
#include <cstdint>

struct Win_Splash;

// Opens it centred on the screen, client size as given; null when it cannot be made.
Win_Splash *Win_Splash_Open(const char *title, int width, int height);
void Win_Splash_Close(Win_Splash *splash);
// Loads a BMP file; false when it cannot be read.
bool Win_Splash_Load(Win_Splash *splash, const char *path);
// Fills a rectangle of the picture, in the picture's own pixels, with 0xRRGGBB.
void Win_Splash_Fill(Win_Splash *splash, int left, int top, int right, int bottom, std::uint32_t rgb);
// Stretches the picture over the whole window; false when the window's surface cannot be had.
bool Win_Splash_Show(Win_Splash *splash);
// Frees the loaded picture.
void Win_Splash_Unload(Win_Splash *splash);
// Waits, keeping the windows answering meanwhile.
void Win_Splash_Wait(int milliseconds);
