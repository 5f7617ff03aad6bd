#include "app/modules.h"

#include "frontend/about.h"
#include "frontend/alerts.h"
#include "frontend/controls.h"
#include "frontend/credits.h"
#include "frontend/filter.h"
#include "frontend/finale.h"
#include "frontend/hiscore.h"
#include "frontend/index_menu.h"
#include "frontend/options.h"
#include "frontend/pause.h"
#include "frontend/reset.h"
#include "frontend/score.h"
#include "frontend/show_powerups.h"
#include "frontend/stats.h"
#include "frontend/title.h"
#include "frontend/trainer.h"
#include "graphics/backdrops.h"
#include "effects/bonus.h"
#include "graphics/camera.h"
#include "effects/clouds.h"
#include "graphics/collision.h"
#include "graphics/colour_map.h"
#include "effects/debris.h"
#include "effects/energy_bars.h"
#include "effects/explosions.h"
#include "graphics/freakout.h"
#include "graphics/lights.h"
#include "graphics/line.h"
#include "graphics/mesh.h"
#include "graphics/mirror.h"
#include "effects/progress_arrow.h"
#include "graphics/render.h"
#include "effects/rings.h"
#include "effects/scorches.h"
#include "graphics/shadow.h"
#include "effects/shutters.h"
#include "graphics/skybox.h"
#include "graphics/sphere_map.h"
#include "effects/stars.h"
#include "graphics/sun.h"
#include "graphics/text.h"
#include "graphics/texture.h"
#include "effects/vapours.h"
#include "graphics/zoom.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/quickshot.h"
#include "player/rewind.h"
#include "player/secret.h"
#include "player/shields.h"
#include "shell/cipher.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/language.h"
#include "shell/loader.h"
#include "app/menu.h"
#include "shell/safe.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "frontend/loops.h"
#include "frontend/music.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/autoplay.h"
#include "world/avoid.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/cube.h"
#include "world/difficulty.h"
#include "world/force_field.h"
#include "world/gates.h"
#include "world/launcher.h"
#include "world/map.h"
#include "world/meteor.h"
#include "world/portal.h"
#include "world/reactor.h"
#include "world/turret.h"
#include "world/warp.h"
#include "world/waypoints.h"
#include "world/zones.h"

#include <memory>

namespace {

// One call of a module that makes several at start-up: named for the failure line.
template <class F> int Call(const char *&call, const char *name, F f) {
  call = name;
  return f();
}

template <class F> void Logged_Call(bool logged, const char *name, F f) {
  if (logged) D3DError_Log.Log_Printf("Final Cleanup: %s()", name);
  f();
}

#define INIT(object, method)                                                                                           \
  [](const char *&call) {                                                                                              \
    call = #object "." #method;                                                                                        \
    return object.method();                                                                                            \
  }
#define FRAME(object) [](Gpu_Device *d, float t) { return object.Frame_Move(d, t); }
#define CLEANUP(object, method)                                                                                        \
  [](bool logged) {                                                                                                    \
    if (logged) D3DError_Log.Log_Printf("Final Cleanup: %s()", #object "." #method);                                   \
    return object.method();                                                                                            \
  }
#define DEVICE_CALL(object, method)                                                                                    \
  [](Gpu_Device *device, const char *&call) {                                                                          \
    call = #object "." #method;                                                                                        \
    return object.method(device);                                                                                      \
  }
#define CALL(object, method)                                                                                           \
  [](const char *&call) {                                                                                              \
    call = #object "." #method;                                                                                        \
    return object.method();                                                                                            \
  }
#define RESET(object, type) [] { object = type(); }
// A module that is its own record list cannot be assigned: made anew where it stands.
#define RENEW(object, type)                                                                                            \
  [] {                                                                                                                 \
    std::destroy_at(&object);                                                                                          \
    std::construct_at(&object);                                                                                        \
  }

// In the order of their names; each list below gives its own order.
const Module kAbout = {
    "D3DAbout",      nullptr,
    FRAME(D3DAbout), "Main::Frame_Move(): D3DAbout.Frame_Move FAILED",
    nullptr,         nullptr,
    nullptr,         nullptr,
    nullptr,         RESET(D3DAbout, About),
};
const Module kAlerts = {
    "D3DAlerts",      nullptr,
    FRAME(D3DAlerts), "Main::Frame_Move(): D3DAlerts.Frame_Move FAILED",
    nullptr,          nullptr,
    nullptr,          nullptr,
    nullptr,          RESET(D3DAlerts, Alerts),
};
const Module kAliens = {
    "D3DAliens",
    INIT(D3DAliens, One_Time_Init),
    FRAME(D3DAliens),
    "Main::Frame_Move(): D3DAliens.Frame_Move FAILED",
    "Main::Frame_Paused() D3DAliens.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DAliens, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DAliens, Aliens),
};
const Module kAsteroids = {
    "D3DAsteroids",
    INIT(D3DAsteroids, One_Time_Init),
    FRAME(D3DAsteroids),
    "Main::Frame_Move(): D3DAsteroids.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DAsteroids.Frame_Move FAILED",
    CLEANUP(D3DAsteroids, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DAsteroids, Asteroids),
};
const Module kAutoplay = {
    "D3DAutoplay",
    INIT(D3DAutoplay, One_Time_Init),
    FRAME(D3DAutoplay),
    "Main::Frame_Move(): D3DAutoplay.Frame_Move FAILED",
    nullptr,
    CLEANUP(D3DAutoplay, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DAutoplay, Autoplay),
};
const Module kAvoid = {
    "D3DAvoid", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RESET(D3DAvoid, Avoid),
};
const Module kBackdrops = {
    "D3DBackdrops",
    INIT(D3DBackdrops, One_Time_Init),
    FRAME(D3DBackdrops),
    "Main::Frame_Move(): D3DBackdrops.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DBackdrops.Frame_Move FAILED",
    CLEANUP(D3DBackdrops, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DBackdrops, Backdrops),
};
const Module kBomber = {
    "D3DBomber",      nullptr,
    FRAME(D3DBomber), "Main::Frame_Move(): D3DBomber.Frame_Move FAILED",
    nullptr,          nullptr,
    nullptr,          nullptr,
    nullptr,          RESET(D3DBomber, Bomber),
};
const Module kBonus = {
    "D3DBonus", INIT(D3DBonus, One_Time_Init), FRAME(D3DBonus), "Main::Frame_Move(): D3DBonus.Frame_Move FAILED",
    nullptr,    CLEANUP(D3DBonus, Cleanup),    nullptr,         nullptr,
    nullptr,    RESET(D3DBonus, Bonus),
};
const Module kBricks = {
    "D3DBricks",
    INIT(D3DBricks, One_Time_Init),
    FRAME(D3DBricks),
    "Main::Frame_Move(): D3DBricks.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DBricks.Frame_Move FAILED",
    CLEANUP(D3DBricks, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DBricks, Bricks),
};
const Module kBullets = {
    "D3DBullets",
    INIT(D3DBullets, One_Time_Init),
    FRAME(D3DBullets),
    "Main::Frame_Move(): D3DBullets.Frame_Move FAILED",
    "Main::Frame_Paused() D3DBullets.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DBullets, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DBullets, Bullets),
};
const Module kCamera = {
    "D3DCamera",      nullptr,
    FRAME(D3DCamera), "Main::Frame_Move(): D3DCamera.Frame_Move FAILED",
    nullptr,          nullptr,
    nullptr,          nullptr,
    nullptr,          RESET(D3DCamera, Camera),
};
const Module kCipher = {
    "D3DCipher", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RESET(D3DCipher, Cipher),
};
const Module kClouds = {
    "D3DClouds",
    INIT(D3DClouds, One_Time_Init),
    FRAME(D3DClouds),
    "Main::Frame_Move(): D3DClouds.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DClouds.Frame_Move FAILED",
    CLEANUP(D3DClouds, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RENEW(D3DClouds, Clouds),
};
const Module kCollision = {
    "D3DCollision", nullptr, nullptr, nullptr, nullptr,
    nullptr,        nullptr, nullptr, nullptr, RESET(D3DCollision, Collision),
};
const Module kColour_Map = {
    "D3DColour_Map", INIT(D3DColour_Map, One_Time_Init), nullptr, nullptr,
    nullptr,         CLEANUP(D3DColour_Map, Cleanup),    nullptr, nullptr,
    nullptr,         RESET(D3DColour_Map, Colour_Map),
};
const Module kControls = {
    "D3DControls",
    nullptr,
    FRAME(D3DControls),
    "Main::Frame_Move(): D3DControls.Frame_Move FAILED",
    nullptr,
    CLEANUP(D3DControls, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DControls, Controls),
};
const Module kCredits = {
    "D3DCredits",      nullptr,
    FRAME(D3DCredits), "Main::Frame_Move(): D3DCredits.Frame_Move FAILED",
    nullptr,           nullptr,
    nullptr,           nullptr,
    nullptr,           RESET(D3DCredits, Credits),
};
const Module kCube = {
    "D3DCube", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RESET(D3DCube, Cube),
};
const Module kDebris = {
    "D3DDebris",
    INIT(D3DDebris, One_Time_Init),
    FRAME(D3DDebris),
    "Main::Frame_Move(): D3DDebris.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DDebris.Frame_Move FAILED",
    CLEANUP(D3DDebris, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RENEW(D3DDebris, Debris),
};
const Module kDifficulty = {
    "D3DDifficulty", nullptr, nullptr, nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr, RESET(D3DDifficulty, Difficulty),
};
const Module kEnergy_Bars = {
    "D3DEnergy_Bars",
    INIT(D3DEnergy_Bars, One_Time_Init),
    FRAME(D3DEnergy_Bars),
    "Main::Frame_Move(): D3DEnergy Bars.Frame_Move FAILED",
    "Main::Frame_Paused() D3DEnergy_Bars.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DEnergy_Bars, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DEnergy_Bars, Energy_Bars),
};
const Module kError_Log = {
    "D3DError_Log", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
const Module kExplosions = {
    "D3DExplosions",
    INIT(D3DExplosions, One_Time_Init),
    FRAME(D3DExplosions),
    "Main::Frame_Move(): D3DExplosions.Frame_Move FAILED",
    "Main::Frame_Paused() D3DExplosions.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DExplosions, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DExplosions, Explosions),
};
const Module kFilter = {
    "D3DFilter", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RESET(D3DFilter, Filter),
};
const Module kFinale = {
    "D3DFinale",      nullptr,
    FRAME(D3DFinale), "Main::Frame_Move(): D3DFinale.Frame_Move FAILED",
    nullptr,          CLEANUP(D3DFinale, Cleanup),
    nullptr,          nullptr,
    nullptr,          RESET(D3DFinale, Finale),
};
const Module kFixture_Shots = {
    "D3DFixture_Shots",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DFixture_Shots, Fixture_Shots),
};
const Module kForce_Field = {
    "D3DForce_Field",
    INIT(D3DForce_Field, One_Time_Init),
    FRAME(D3DForce_Field),
    "Main::Frame_Move(): D3DForce_Field.Frame_Move FAILED",
    nullptr,
    CLEANUP(D3DForce_Field, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DForce_Field, Force_Field),
};
const Module kFreakout = {
    "D3DFreakout",
    nullptr,
    FRAME(D3DFreakout),
    "Main::Frame_Move() - Freakout FrameMove FAILED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DFreakout, Freakout),
};
const Module kFreeze = {
    "D3DFreeze",      nullptr,
    FRAME(D3DFreeze), "Main::Frame_Move(): D3DFreeze.Frame_Move FAILED",
    nullptr,          nullptr,
    nullptr,          nullptr,
    nullptr,          RESET(D3DFreeze, Freeze),
};
const Module kGates = {
    "D3DGates", INIT(D3DGates, One_Time_Init), FRAME(D3DGates), "Main::Frame_Move(): D3DGates.Frame_Move FAILED",
    nullptr,    CLEANUP(D3DGates, Cleanup),    nullptr,         nullptr,
    nullptr,    RESET(D3DGates, Gates),
};
const Module kGlobals = {
    "D3DGlobals",
    nullptr,
    FRAME(D3DGlobals),
    "Main::Frame_Move(): D3DGlobals.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DGlobals.Frame_Move FAILED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DGlobals, Globals),
};
const Module kHiscore = {
    "D3DHiscore",      nullptr,
    FRAME(D3DHiscore), "Main::Frame_Move(): D3DHiscore.Frame_Move FAILED",
    nullptr,           nullptr,
    nullptr,           nullptr,
    nullptr,           RESET(D3DHiscore, Hiscore),
};
const Module kIndex = {
    "D3DIndex",      nullptr,
    FRAME(D3DIndex), "Main::Frame_Move(): D3DIndex.Frame_Move FAILED",
    nullptr,         nullptr,
    nullptr,         nullptr,
    nullptr,         RESET(D3DIndex, Index),
};
const Module kInput = {
    "D3DInput",
    [](const char *&call) -> int {
      return Call(call, "D3DInput.Setup_Direct_Input", [] { return D3DInput.Setup_Direct_Input(); }) &&
             Call(call, "D3DInput.Setup_Keyboard", [] { return D3DInput.Setup_Keyboard(); }) &&
             Call(call, "D3DInput.Setup_Joystick", [] { return D3DInput.Setup_Joystick(); }) &&
             Call(call, "D3DInput.Setup_Mouse", [] { return D3DInput.Setup_Mouse(); });
    },
    nullptr,
    nullptr,
    nullptr,
    [](bool logged) {
      Logged_Call(logged, "D3DInput.Shutdown_Mouse", [] { return D3DInput.Shutdown_Mouse(); });
      Logged_Call(logged, "D3DInput.Shutdown_Joystick", [] { return D3DInput.Shutdown_Joystick(); });
      Logged_Call(logged, "D3DInput.Shutdown_Keyboard", [] { return D3DInput.Shutdown_Keyboard(); });
      Logged_Call(logged, "D3DInput.Shutdown_Direct_Input", [] { return D3DInput.Shutdown_Direct_Input(); });
      return 1;
    },
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DInput, Input),
};
const Module kLauncher = {
    "D3DLauncher",
    nullptr,
    FRAME(D3DLauncher),
    nullptr,
    "Main::Frame_Paused(): D3DLauncher.Frame_Move FAILED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DLauncher, Launcher),
};
const Module kLights = {
    "D3DLights",
    INIT(D3DLights, One_Time_Init),
    FRAME(D3DLights),
    "Main::Frame_Move(): D3DLights.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DLights.Frame_Move FAILED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DLights, Lights),
};
const Module kLine = {
    "D3DLine",
    INIT(D3DLine, One_Time_Init),
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    DEVICE_CALL(D3DLine, Create_Device),
    CALL(D3DLine, Destroy_Device),
    CALL(D3DLine, Destroy_Device),
    RESET(D3DLine, Line),
};
const Module kLoader = {
    "D3DLoader", nullptr,
    nullptr,     nullptr,
    nullptr,     CLEANUP(D3DLoader, Cleanup),
    nullptr,     nullptr,
    nullptr,     RESET(D3DLoader, Loader),
};
const Module kLoops = {
    "D3DLoops", INIT(D3DLoops, One_Time_Init), nullptr, nullptr, nullptr, CLEANUP(D3DLoops, Cleanup), nullptr, nullptr,
    nullptr,    RESET(D3DLoops, Loops),
};
const Module kMap = {
    "D3DMap", INIT(D3DMap, One_Time_Init), FRAME(D3DMap), "Main::Frame_Move(): D3DMap.Frame_Move FAILED",
    nullptr,  CLEANUP(D3DMap, Cleanup),    nullptr,       nullptr,
    nullptr,  RESET(D3DMap, Map),
};
const Module kMenu = {
    "D3DMenu", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RESET(D3DMenu, Menu),
};
const Module kMesh = {
    "D3DMesh",
    INIT(D3DMesh, One_Time_Init),
    nullptr,
    nullptr,
    nullptr,
    CLEANUP(D3DMesh, Cleanup),
    DEVICE_CALL(D3DMesh, InitDeviceObjects),
    CALL(D3DMesh, InvalidateDeviceObjects),
    CALL(D3DMesh, DeleteDeviceObjects),
    RESET(D3DMesh, Mesh),
};
const Module kMeteor = {
    "D3DMeteor", INIT(D3DMeteor, One_Time_Init), FRAME(D3DMeteor), "Main::Frame_Move(): D3DMeteor.Frame_Move FAILED",
    nullptr,     CLEANUP(D3DMeteor, Cleanup),    nullptr,          nullptr,
    nullptr,     RESET(D3DMeteor, Meteor),
};
const Module kMines = {
    "D3DMines", INIT(D3DMines, One_Time_Init), FRAME(D3DMines), "Main::Frame_Move(): D3DMines.Frame_Move FAILED",
    nullptr,    CLEANUP(D3DMines, Cleanup),    nullptr,         nullptr,
    nullptr,    RENEW(D3DMines, Mines),
};
const Module kMirror = {
    "D3DMirror", nullptr,
    nullptr,     nullptr,
    nullptr,     nullptr,
    nullptr,     CALL(D3DMirror, InvalidateDeviceObjects),
    nullptr,     RESET(D3DMirror, Mirror),
};
const Module kMissiles = {
    "D3DMissiles",
    INIT(D3DMissiles, One_Time_Init),
    FRAME(D3DMissiles),
    "Main::Frame_Move(): D3DMissiles.Frame_Move FAILED",
    "Main::Frame_Paused() D3DMissiles.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DMissiles, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RENEW(D3DMissiles, Missiles),
};
const Module kMusic = {
    "D3DMusic", INIT(D3DMusic, Setup),  nullptr, nullptr, nullptr, CLEANUP(D3DMusic, Cleanup), nullptr, nullptr,
    nullptr,    RESET(D3DMusic, Music),
};
const Module kOptions = {
    "D3DOptions",
    nullptr,
    FRAME(D3DOptions),
    "Main::Frame_Move(): D3DOptions.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DOptions.Frame_Move FAILED",
    CLEANUP(D3DOptions, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DOptions, Options),
};
const Module kPause = {
    "D3DPause",
    INIT(D3DPause, One_Time_Init),
    FRAME(D3DPause),
    nullptr,
    "Main::Frame_Paused() D3DPause.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DPause, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DPause, Pause),
};
const Module kPlayer = {
    "D3DPlayer",
    INIT(D3DPlayer, One_Time_Init),
    FRAME(D3DPlayer),
    "Main::Frame_Move(): D3DPlayer.Frame_Move FAILED",
    "Main::Frame_Paused() D3DPlayer.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DPlayer, Player),
};
const Module kPortal = {
    "D3DPortal",
    INIT(D3DPortal, One_Time_Init),
    FRAME(D3DPortal),
    "Main::Frame_Move(): D3DPortal.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DPortal.Frame_Move FAILED",
    CLEANUP(D3DPortal, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DPortal, Portal),
};
const Module kPowerups = {
    "D3DPowerups",
    INIT(D3DPowerups, One_Time_Init),
    FRAME(D3DPowerups),
    "Main::Frame_Move(): D3DPowerups.Frame_Move FAILED",
    "Main::Frame_Paused() D3DPowerups.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DPowerups, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DPowerups, Powerups),
};
const Module kProgress_Arrow = {
    "D3DProgress_Arrow",
    INIT(D3DProgress_Arrow, One_Time_Init),
    FRAME(D3DProgress_Arrow),
    "Main::Frame_Move(): D3DProgress_Arrow.Frame_Move FAILED",
    nullptr,
    CLEANUP(D3DProgress_Arrow, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DProgress_Arrow, Progress_Arrow),
};
const Module kQuickshot = {
    "D3DQuickshot",
    nullptr,
    FRAME(D3DQuickshot),
    "Main::Frame_Move(): D3DQuickshot.Frame_Move FAILED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DQuickshot, Quickshot),
};
const Module kSage = {
    "R3AVuzi", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    [] { R3AVuzi.Reset_Keeping_Ledger(); },
};
const Module kReactor = {
    "D3DReactor",
    INIT(D3DReactor, One_Time_Init),
    FRAME(D3DReactor),
    "Main::Frame_Move(): D3DReactor.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DReactor.Frame_Move FAILED",
    CLEANUP(D3DReactor, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DReactor, Reactor),
};
const Module kRender = {
    "D3DRender",
    INIT(D3DRender, One_Time_Init),
    FRAME(D3DRender),
    "Main::Frame_Move - D3DRender.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    "Main::Frame_Paused - D3DRender.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DRender, Cleanup),
    DEVICE_CALL(D3DRender, InitDeviceObjects),
    CALL(D3DRender, InvalidateDeviceObjects),
    CALL(D3DRender, DeleteDeviceObjects),
    RESET(D3DRender, Render),
};
const Module kReset = {
    "D3DReset", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RESET(D3DReset, Reset),
};
const Module kRewind = {
    "D3DRewind",      nullptr,
    FRAME(D3DRewind), "Main::Frame_Move(): D3DRewind.Frame_Move FAILED",
    nullptr,          nullptr,
    nullptr,          nullptr,
    nullptr,          RESET(D3DRewind, Rewind),
};
const Module kRings = {
    "D3DRings",
    INIT(D3DRings, One_Time_Init),
    FRAME(D3DRings),
    "Main::Frame_Move(): D3DRings.Frame_Move FAILED",
    "Main::Frame_Paused() D3DRings.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DRings, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DRings, Rings),
};
const Module kSafe = {
    "D3DSafe",
    nullptr,
    FRAME(D3DSafe),
    "Main::Frame_Move() D3DSafe.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    "Main::Frame_Paused() D3DSafe.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DSafe, Safe),
};
const Module kScorches = {
    "D3DScorches",
    INIT(D3DScorches, One_Time_Init),
    FRAME(D3DScorches),
    "Main::Frame_Move(): D3DScorches.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DScorches.Frame_Move FAILED",
    CLEANUP(D3DScorches, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DScorches, Scorches),
};
const Module kScore = {
    "D3DScore",
    INIT(D3DScore, One_Time_Init),
    FRAME(D3DScore),
    "Main::Frame_Move(): D3DScore.Frame_Move FAILED",
    "Main::Frame_Paused() D3DScore.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DScore, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DScore, Score),
};
const Module kSecret = {
    "D3DSecret", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RESET(D3DSecret, Secret),
};
const Module kSettings = {
    "D3DSettings", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RESET(D3DSettings, Settings),
};
const Module kSfx = {
    "D3DSfx", INIT(D3DSfx, One_Time_Init), nullptr, nullptr, nullptr, CLEANUP(D3DSfx, Cleanup), nullptr, nullptr,
    nullptr,  RESET(D3DSfx, FMOD_Sfx),
};
const Module kShadow = {
    "D3DShadow",
    INIT(D3DShadow, One_Time_Init),
    nullptr,
    nullptr,
    nullptr,
    CLEANUP(D3DShadow, Cleanup),
    DEVICE_CALL(D3DShadow, InitDeviceObjects),
    nullptr,
    CALL(D3DShadow, DeleteDeviceObjects),
    RESET(D3DShadow, Shadow),
};
const Module kShields = {
    "D3DShields",      INIT(D3DShields, One_Time_Init),
    FRAME(D3DShields), "Main::Frame_Move(): D3DShields.Frame_Move FAILED",
    nullptr,           CLEANUP(D3DShields, Cleanup),
    nullptr,           nullptr,
    nullptr,           RESET(D3DShields, Shields),
};
const Module kShow_Powerups = {
    "D3DShow_Powerups",
    nullptr,
    FRAME(D3DShow_Powerups),
    "Main::Frame_Move(): D3DShow_Powerups.Frame_Move FAILED",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DShow_Powerups, Show_Powerups),
};
const Module kShutters = {
    "D3DShutters",
    nullptr,
    FRAME(D3DShutters),
    "Main::Frame_Move(): D3DShutters.Frame_Move FAILED",
    nullptr,
    CLEANUP(D3DShutters, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DShutters, Shutters),
};
const Module kSkybox = {
    "D3DSkybox", INIT(D3DSkybox, One_Time_Init), nullptr, nullptr,
    nullptr,     CLEANUP(D3DSkybox, Cleanup),    nullptr, nullptr,
    nullptr,     RESET(D3DSkybox, Skybox),
};
const Module kSphereMap = {
    "D3DSphereMap",
    INIT(D3DSphereMap, One_Time_Init),
    nullptr,
    nullptr,
    nullptr,
    CLEANUP(D3DSphereMap, Cleanup),
    DEVICE_CALL(D3DSphereMap, InitDeviceObjects),
    CALL(D3DSphereMap, InvalidateDeviceObjects),
    CALL(D3DSphereMap, DeleteDeviceObjects),
    RESET(D3DSphereMap, SphereMap),
};
const Module kStars = {
    "D3DStars",
    INIT(D3DStars, One_Time_Init),
    FRAME(D3DStars),
    "Main::Frame_Move(): D3DStars.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DStars.Frame_Move FAILED",
    CLEANUP(D3DStars, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RENEW(D3DStars, Stars),
};
const Module kStats = {
    "D3DStats",      nullptr,
    FRAME(D3DStats), "Main::Frame_Move(): D3DStats.Frame_Move FAILED",
    nullptr,         CLEANUP(D3DStats, Cleanup),
    nullptr,         nullptr,
    nullptr,         RESET(D3DStats, Stats),
};
const Module kString = {
    "D3DString", INIT(D3DString, One_Time_Init), nullptr, nullptr,
    nullptr,     CLEANUP(D3DString, Cleanup),    nullptr, nullptr,
    nullptr,     RESET(D3DString, String),
};
const Module kSun = {
    "D3DSun",
    nullptr,
    FRAME(D3DSun),
    "Main::Frame_Move(): D3DSun.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DSun.Frame_Move FAILED",
    CLEANUP(D3DSun, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DSun, Sun),
};
const Module kText = {
    "D3DText",
    INIT(D3DText, One_Time_Init),
    FRAME(D3DText),
    "Main::Frame_Move(): D3DText.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DText.Frame_Move FAILED",
    CLEANUP(D3DText, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DText, Text),
};
const Module kTexture = {
    "D3DTexture",
    INIT(D3DTexture, One_Time_Init),
    nullptr,
    nullptr,
    nullptr,
    CLEANUP(D3DTexture, Cleanup),
    DEVICE_CALL(D3DTexture, InitDeviceObjects),
    nullptr,
    CALL(D3DTexture, DeleteDeviceObjects),
    RESET(D3DTexture, Texture),
};
const Module kTitle = {
    "D3DTitle",      nullptr,
    FRAME(D3DTitle), "Main::Frame_Move(): D3DTitle.Frame_Move FAILED",
    nullptr,         nullptr,
    nullptr,         nullptr,
    nullptr,         RESET(D3DTitle, Title),
};
const Module kTrainer = {
    "D3DTrainer",      nullptr,
    FRAME(D3DTrainer), "Main::Frame_Move(): D3DTrainer.Frame_Move FAILED",
    nullptr,           nullptr,
    nullptr,           nullptr,
    nullptr,           RESET(D3DTrainer, Trainer),
};
const Module kTurret = {
    "D3DTurret",
    INIT(D3DTurret, One_Time_Init),
    FRAME(D3DTurret),
    "Main::Frame_Move(): D3DTurret.Frame_Move FAILED",
    "Main::Frame_Paused(): D3DTurret.Frame_Move FAILED",
    CLEANUP(D3DTurret, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DTurret, Turret),
};
const Module kVapours = {
    "D3DVapours",
    INIT(D3DVapours, One_Time_Init),
    FRAME(D3DVapours),
    "Main::Frame_Move(): D3DVapours.Frame_Move FAILED",
    "Main::Frame_Paused() D3DVapours.Frame_Move(m_pd3dDevice,f_frame_time) FAILED",
    CLEANUP(D3DVapours, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RENEW(D3DVapours, Vapours),
};
const Module kWarp = {
    "D3DWarp",      nullptr,
    FRAME(D3DWarp), "Main::Frame_Move(): D3DWarp.Frame_Move FAILED",
    nullptr,        CLEANUP(D3DWarp, Cleanup),
    nullptr,        nullptr,
    nullptr,        RESET(D3DWarp, Warp),
};
const Module kWaypoints = {
    "D3DWaypoints",
    INIT(D3DWaypoints, One_Time_Init),
    FRAME(D3DWaypoints),
    "Main::Frame_Move(): D3DWaypoints.Frame_Move FAILED",
    nullptr,
    CLEANUP(D3DWaypoints, Cleanup),
    nullptr,
    nullptr,
    nullptr,
    RESET(D3DWaypoints, Waypoints),
};
const Module kZones = {
    "D3DZones", INIT(D3DZones, One_Time_Init), FRAME(D3DZones), "Main::Frame_Move(): D3DZones.Frame_Move FAILED",
    nullptr,    CLEANUP(D3DZones, Cleanup),    nullptr,         nullptr,
    nullptr,    RESET(D3DZones, Zones),
};
const Module kZoom = {
    "D3DZoom", INIT(D3DZoom, One_Time_Init), FRAME(D3DZoom), "Main::Frame_Move() - Zoom FrameMove FAILED",
    nullptr,   CLEANUP(D3DZoom, Cleanup),    nullptr,        nullptr,
    nullptr,   RESET(D3DZoom, Zoom),
};

const Module *const kAll[] = {
    &kAbout,     &kAlerts,   &kAliens,        &kAsteroids,   &kAutoplay,   &kAvoid,          &kBackdrops, &kBomber,
    &kBonus,     &kBricks,   &kBullets,       &kCamera,      &kCipher,     &kClouds,         &kCollision, &kColour_Map,
    &kControls,  &kCredits,  &kCube,          &kDebris,      &kDifficulty, &kEnergy_Bars,    &kError_Log, &kExplosions,
    &kFilter,    &kFinale,   &kFixture_Shots, &kForce_Field, &kFreakout,   &kFreeze,         &kGates,     &kGlobals,
    &kHiscore,   &kIndex,    &kInput,         &kLauncher,    &kLights,     &kLine,           &kLoader,    &kLoops,
    &kMap,       &kMenu,     &kMesh,          &kMeteor,      &kMines,      &kMirror,         &kMissiles,  &kMusic,
    &kOptions,   &kPause,    &kPlayer,        &kPortal,      &kPowerups,   &kProgress_Arrow, &kQuickshot, &kSage,
    &kReactor,   &kRender,   &kReset,         &kRewind,      &kRings,      &kSafe,           &kScorches,  &kScore,
    &kSecret,    &kSettings, &kSfx,           &kShadow,      &kShields,    &kShow_Powerups,  &kShutters,  &kSkybox,
    &kSphereMap, &kStars,    &kStats,         &kString,      &kSun,        &kText,           &kTexture,   &kTitle,
    &kTrainer,   &kTurret,   &kVapours,       &kWarp,        &kWaypoints,  &kZones,          &kZoom,
};

constexpr const char *kInit_A = "Main::OneTimeSceneInit - ";
constexpr const char *kInit_B = "Main::One_Time_Init(): ";
constexpr const char *kInit_C = "Main::OneTimeSceneInit(): ";
constexpr const char *kInit_D = "Main::One Time Init - ";

// The start-up order: later modules may use what earlier ones set up. Text and Score: their results are
// not acted on.
const Init_Step kInit_Order[] = {
    {&kString, kInit_A},      {&kInput, kInit_A},       {&kColour_Map, kInit_A},     {&kMesh, kInit_A},
    {&kTexture, kInit_A},     {&kRender, kInit_A},      {&kShadow, kInit_A},         {&kLights, kInit_B},
    {&kZoom, kInit_B},        {&kMap, kInit_B},         {&kStars, kInit_B},          {&kClouds, kInit_C},
    {&kDebris, kInit_C},      {&kEnergy_Bars, kInit_C}, {&kProgress_Arrow, kInit_C}, {&kWaypoints, kInit_C},
    {&kZones, kInit_C},       {&kBricks, kInit_C},      {&kBackdrops, kInit_C},      {&kAutoplay, kInit_C},
    {&kRings, kInit_C},       {&kScorches, kInit_C},    {&kAsteroids, kInit_C},      {&kPlayer, kInit_C},
    {&kBullets, kInit_C},     {&kAliens, kInit_C},      {&kExplosions, kInit_C},     {&kVapours, kInit_C},
    {&kMines, kInit_C},       {&kMissiles, kInit_C},    {&kSkybox, kInit_C},         {&kGates, kInit_C},
    {&kPowerups, kInit_C},    {&kMeteor, kInit_C},      {&kShields, kInit_D},        {&kSfx, kInit_D},
    {&kMusic, kInit_D},       {&kLoops, kInit_D},       {&kTurret, kInit_D},         {&kReactor, kInit_D},
    {&kForce_Field, kInit_D}, {&kPortal, kInit_D},      {&kPause, kInit_D},          {&kText, nullptr},
    {&kScore, nullptr},       {&kBonus, kInit_D},       {&kLine, kInit_D},           {&kSphereMap, kInit_D},
};

// The frame order, so that later modules see the work of earlier ones in the same frame.
const Module *const kFrame_Order[] = {
    &kSun,       &kIndex,         &kBullets,   &kGlobals,  &kAliens,      &kBomber,         &kGates,       &kBricks,
    &kHiscore,   &kShow_Powerups, &kTitle,     &kCredits,  &kAbout,       &kControls,       &kOptions,     &kWarp,
    &kAsteroids, &kStats,         &kFinale,    &kRewind,   &kTrainer,     &kFreeze,         &kStars,       &kClouds,
    &kDebris,    &kMeteor,        &kPlayer,    &kMines,    &kShields,     &kExplosions,     &kVapours,     &kMissiles,
    &kRings,     &kScorches,      &kPowerups,  &kText,     &kEnergy_Bars, &kProgress_Arrow, &kBonus,       &kScore,
    &kAlerts,    &kQuickshot,     &kBackdrops, &kAutoplay, &kTurret,      &kReactor,        &kForce_Field, &kPortal,
    &kWaypoints, &kZones,         &kMap,       &kLights,   &kZoom,        &kCamera,         &kFreakout,    &kShutters,
    &kRender,    &kSafe,
};

// While paused the menus, the display and the scenery stay alive; the modules hold still themselves.
const Module *const kPaused_Order[] = {
    &kGlobals, &kStars,    &kClouds, &kDebris,      &kBackdrops, &kOptions, &kBricks,   &kSun,
    &kLights,  &kText,     &kRender, &kScorches,    &kSafe,      &kPause,   &kPlayer,   &kExplosions,
    &kAliens,  &kBullets,  &kRings,  &kEnergy_Bars, &kVapours,   &kScore,   &kPowerups, &kMissiles,
    &kTurret,  &kLauncher, &kPortal, &kReactor,     &kAsteroids,
};

// Roughly the reverse of start-up; the asset libraries and input go last, logged.
const Cleanup_Step kCleanup_Order[] = {
    {&kSun, false},         {&kStats, false},     {&kFinale, false},   {&kControls, false},   {&kOptions, false},
    {&kWarp, false},        {&kShutters, false},  {&kLoader, false},   {&kSphereMap, false},  {&kBonus, false},
    {&kScore, false},       {&kText, false},      {&kPause, false},    {&kPortal, false},     {&kForce_Field, false},
    {&kReactor, false},     {&kTurret, false},    {&kLoops, false},    {&kMusic, false},      {&kSfx, false},
    {&kShields, false},     {&kMeteor, false},    {&kPowerups, false}, {&kGates, false},      {&kSkybox, false},
    {&kMissiles, false},    {&kMines, false},     {&kVapours, false},  {&kExplosions, false}, {&kAliens, false},
    {&kBullets, false},     {&kAsteroids, false}, {&kScorches, false}, {&kRings, false},      {&kAutoplay, false},
    {&kBackdrops, false},   {&kBricks, false},    {&kZones, false},    {&kWaypoints, false},  {&kProgress_Arrow, false},
    {&kEnergy_Bars, false}, {&kDebris, false},    {&kClouds, false},   {&kStars, false},      {&kMap, false},
    {&kZoom, false},        {&kShadow, true},     {&kRender, true},    {&kTexture, true},     {&kMesh, true},
    {&kColour_Map, true},   {&kInput, true},      {&kString, true},
};

// The device's objects: the models first (the start-up progress moves on after them and the textures).
const Device_Step kInit_Device_Order[] = {
    {&kMesh, 2}, {&kRender, 0}, {&kTexture, 3}, {&kShadow, 0}, {&kLine, 0}, {&kSphereMap, 0},
};
const Module *const kInvalidate_Device_Order[] = {&kMesh, &kRender, &kMirror, &kLine, &kSphereMap};
const Module *const kDelete_Device_Order[] = {&kTexture, &kMesh, &kRender, &kShadow, &kLine, &kSphereMap};

} // namespace

std::span<const Module *const> All_Modules() { return kAll; }
std::span<const Init_Step> Init_Order() { return kInit_Order; }
std::span<const Module *const> Frame_Order() { return kFrame_Order; }
std::span<const Module *const> Paused_Order() { return kPaused_Order; }
std::span<const Cleanup_Step> Cleanup_Order() { return kCleanup_Order; }
std::span<const Device_Step> Init_Device_Order() { return kInit_Device_Order; }
std::span<const Module *const> Invalidate_Device_Order() { return kInvalidate_Device_Order; }
std::span<const Module *const> Delete_Device_Order() { return kDelete_Device_Order; }

void Reset_All() {
  // What the modules say on their way out belongs to no run: the log is kept quiet (as at its size cap)
  // and then left as the caller had it.
  const Error_Log log = D3DError_Log;
  D3DError_Log.logging_on = 0;
  D3DError_Log.overflow = 1;
  const char *call = nullptr;
  for (const Module *m : kInvalidate_Device_Order)
    m->invalidate_device(call);
  for (const Module *m : kDelete_Device_Order)
    m->delete_device(call);
  for (const Cleanup_Step &step : kCleanup_Order)
    step.module->cleanup(false);
  for (const Module *m : kAll)
    if (m->reset) m->reset();
  D3DError_Log = log;
}
