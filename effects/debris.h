// The drifting dust in front of the star field: small grey specks placed just ahead of the view that
// the scroll carries past. A particle that leaves the view is placed ahead again while the current
// zone still wants it, and removed once the zone wants fewer.
#pragma once
#include "platform/maths.h"
#include "shell/heap_list.h"

class Gpu_Device;

struct Dust {
  Vec3 position;
  Vec3 direction; // (0, -1, 0)
  float size;
  float speed;
  float rate; // spin, degrees per second
  float brightness;
  int texture;
  Dust *next, *prev;
};

constexpr int DEBRIS_MAX = 10000;

class Debris {
public:
  Heap_List<Dust> list;
  double clock = 0.0;
  double period = -1.0; // below 0 until the first count is fetched
  int wanted = 0;

  int One_Time_Init();
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

  int Enqueue_All_Debris();
  int Dequeue_All_Dust();
  int Generate_Random_Dust();
  // Fills a particle with a fresh place ahead of the view, its drift, size and shade.
  void Random_Dust(Dust &dust) const;
  Dust *Enqueue_Dust(const Dust &dust);
  int Dequeue_Dust(Dust *dust);
  int Num_Dust() const { return list.count; }

private:
  int Fetch_Wanted();
  bool malloc_said_ = false;
};

extern Debris D3DDebris;
