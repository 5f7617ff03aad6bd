// The splash window: while the game starts, when its marker file exists, a picture revealed in
// four steps over about two seconds, in a window of its own above the game's.
#pragma once

struct Win_Splash;

constexpr const char *LOADER_MARKER_FILE = "Loader.BAK.DAT";
constexpr const char *LOADER_BITMAP_FILE = "Loader.bmp";

class Loader {
public:
  // Opens the window over the game's (its client area at x, y of the desktop, that size) and runs the
  // four steps; 0 when the window cannot be made.
  int Create(int x, int y, int width, int height);
  // The same, centred on the screen.
  int Create(int width, int height);
  // The start-up picture: without the marker, the loader's picture is shown at once where the game's
  // window will appear (centred, that size), before anything slow loads, so that a player sees the game
  // start within a moment. Its bars are uncovered a step at a time as the loading goes on
  // (Show_Start_Progress 1..3); it stays until the game's first frame is on the screen. Without its
  // picture nothing is shown: never an empty window. 0 when nothing could be shown.
  int Open_Start_Picture(int width, int height);
  void Show_Start_Progress(int step);
  bool Showing_Start_Picture() const { return splash_ != nullptr && start_picture_; }

  // Closes the window and frees the picture; harmless when nothing is open.
  int Cleanup();
  void Close() { Cleanup(); }
  bool Is_Open() const { return splash_ != nullptr; }
  // Where the open splash lies on the desktop; false when none is open.
  bool Get_Rect(int &x, int &y, int &width, int &height) const;

  // The waits between the steps are multiplied by this; tests set 0.
  float wait_scale = 1.0f;
  // Counts the drawing steps run, for tests.
  int steps_drawn = 0;

private:
  int Display_Step(const char *step, int cover_top);
  Win_Splash *splash_ = nullptr;
  bool start_picture_ = false;
};

extern Loader D3DLoader;
