#include "app/main.h"

int main() {
  // The command line is not used.
  Main app;
  return app.WinMain();
}
