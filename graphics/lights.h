// The lights. Its own work comes later; for now it holds its place in the life cycle.
#pragma once
#include "shell/pending_module.h"

class Lights : public Pending_Module {
public:
  Lights() : Pending_Module("Lights") {}
  // Usable lights, set from the device by the framework; positional lights supported.
  int max_lights = 8;
  unsigned char positional_lights = 0;
  int Refresh_Lighting() { return 1; }
  int On_Window_Resize() { return 1; }
  int All_Off() { return 1; }
  int Request_Light(float, float, float, float, float, float, float, unsigned char) { return -1; }
  int Set_Position_Colour(int, float, float, float, float, float, float) { return 1; }
  int Release_Light(int) { return 1; }
};

extern Lights D3DLights;
