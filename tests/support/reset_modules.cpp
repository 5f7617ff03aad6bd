#include "support/reset_modules.h"

#include "effects/shutters.h"
#include "frontend/finale.h"
#include "frontend/hiscore.h"
#include "frontend/reset.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/lights.h"
#include "graphics/shadow.h"
#include "graphics/sun.h"
#include "player/freeze.h"
#include "player/player.h"
#include "player/rewind.h"
#include "player/shields.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/launcher.h"
#include "world/portal.h"
#include "world/warp.h"

#include <algorithm>
#include <iterator>

void Reset_Modules() {
  // Records first: a default object over a live list would leak its records.
  D3DAliens.Dequeue_All_Aliens();
  D3DAsteroids.Dequeue_All_Asteroids();
  D3DAsteroids = Asteroids();
  D3DPortal.Dequeue_All_Portals();
  // The portals' block is the module's own allocation, made once at start-up: kept across the reset.
  Portal_Record *const portal_block = D3DPortal.reservoir;
  D3DPortal = Portal();
  D3DPortal.reservoir = portal_block;

  D3DGlobals = Globals();
  D3DPlayer = Player();
  // The crates a restart keeps destroyed: a later level's crate with a logged id would never be placed.
  D3DRewind = Rewind();
  D3DCamera = Camera();
  D3DLights = Lights();
  D3DShutters = Shutters();
  D3DShields = Shields();
  D3DSun = Sun();
  D3DAutoplay = Autoplay();
  D3DBomber = Bomber();
  D3DFreeze = Freeze();
  D3DFinale = Finale();
  D3DLauncher = Launcher();
  D3DWarp = Warp();
  D3DReset = Reset();
  D3DStats.laser_hits = 0;
  D3DStats.showing = 0;

  // The shadows keep the last frame's reach, darkened rectangle and tallies; their volumes and buffers
  // are the fixture's to end (Cleanup), so while it holds them only the tallies start again.
  Shadow &shadow = D3DShadow;
  if (!shadow.volume && !shadow.quad && !shadow.batch && !shadow.batch_indices && !shadow.batch_vertex_buffer &&
      !shadow.batch_index_buffer) {
    shadow = Shadow();
  } else {
    shadow.volumes_drawn = shadow.corners_drawn = shadow.volumes_skipped = 0;
    shadow.light_outlines_built = shadow.light_outlines_reused = 0;
  }

  std::fill(std::begin(D3DInput.Keyboard_State), std::end(D3DInput.Keyboard_State), 0);

  // The hooks the program sets at start-up, which a case may have swapped to watch them.
  const Hiscore fresh_hiscore;
  D3DHiscore.display_message = fresh_hiscore.display_message;
  D3DHiscore.open_url = fresh_hiscore.open_url;
  D3DHiscore.read_clock = fresh_hiscore.read_clock;
}
