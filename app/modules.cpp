/*
 * Describes the game's global objects as one table of modules and hands out the orders in which
 * they are started, moved, paused, cleaned up and given or denied the graphics device. Each Module
 * constant holds a name and a set of small hooks built by the macros below; a hook left out stays
 * null. The order tables point at these constants, and the functions at the end expose the tables
 * as spans for a caller to walk. Hooks that can fail report through a shared convention: they set
 * the caller's call text to the method they are about to run, then return its result, zero meaning
 * failure. Reset_All walks the same tables itself to bring the modules back to their starting
 * state within one process, and it depends on teardown coming before the resets.
 */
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
  // The name goes out before f runs, so when a chain of these calls stops early, call still holds
  // the one that failed.
  call = name;
  return f();
}

// The log line is written ahead of the call, so the last line in the log names the shutdown that
// was under way. Whatever f returns is dropped: clean-up goes on regardless.
template <class F> void Logged_Call(bool logged, const char *name, F f) {
  if (logged) D3DError_Log.Log_Printf("Final Cleanup: %s()", name);
  f();
}

// The shadow quad covers the back buffer.
int Restore_Shadow(const Device_Restore &r, const char *&call) {
  // Written by hand because DEVICE_RESTORE passes on just the device, while the shadow needs the
  // width and height as well.
  call = "D3DShadow.RestoreDeviceObjects";
  return D3DShadow.RestoreDeviceObjects(r.device, r.width, r.height);
}

// Without its surfaces the mirror is switched off: the game plays on unreflected.
int Restore_Mirror(const Device_Restore &r, const char *&call) {
  // The name is set even when the mirror is off and nothing is called, so the caller never reads a
  // stale name from an earlier module.
  call = "D3DMirror.RestoreDeviceObjects";
  // The test of enabled comes first, so a mirror that is off is not asked to create surfaces.
  // After a failure enabled stays 0, and later restores skip the mirror too until something else
  // turns it on again.
  if (D3DMirror.enabled && !D3DMirror.RestoreDeviceObjects(r.device, r.depth_stencil_format)) {
    D3DMirror.Release_Surfaces();
    D3DMirror.enabled = 0;
  }
  // Success is reported in each case, so a missing reflection cannot fail the whole device
  // restore.
  return 1;
}

// Each macro fills the fields of one hook; a descriptor names its hooks in the order Module declares them.
#define MODULE(object, type) .name = #object, .reset = [] { object = type(); }
// A module that is its own record list cannot be assigned: made anew where it stands.
#define RENEWED_MODULE(object, type)                                                                                   \
  .name = #object, .reset = [] {                                                                                       \
    std::destroy_at(&object);                                                                                          \
    std::construct_at(&object);                                                                                        \
  }
// The two stringised parts and the dot join into one literal: INIT(D3DMap, One_Time_Init) sets
// call to "D3DMap.One_Time_Init". The method's own result is passed back, so it has to suit the
// hook's return type.
#define INIT(object, method)                                                                                           \
  .init = [](const char *&call) {                                                                                      \
    call = #object "." #method;                                                                                        \
    return object.method();                                                                                            \
  }
// The frame hook alone: a module that moves only in the paused order.
#define FRAME_HOOK(object) .frame = [](Gpu_Device *d, float t) { return object.Frame_Move(d, t); }
// Expands to two fields, the hook and the text to report when it returns failure. Use it directly
// where the text differs from the pattern that FRAME builds.
#define FRAME_LINE(object, line) FRAME_HOOK(object), .frame_failure = line
// FRAME(D3DSun) gives the text "Main::Frame_Move(): D3DSun.Frame_Move FAILED". The object's name
// is turned into text here and not in FRAME_LINE, which receives the finished string.
#define FRAME(object) FRAME_LINE(object, "Main::Frame_Move(): " #object ".Frame_Move FAILED")
// Sets a text and no hook: the paused pass moves a module through the same frame hook as the
// running game. A module given a paused line therefore needs FRAME, FRAME_LINE or FRAME_HOOK as
// well.
#define PAUSED_LINE(line) .paused_failure = line
#define PAUSED(object) PAUSED_LINE("Main::Frame_Paused(): " #object ".Frame_Move FAILED")
// The same as PAUSED with another wording: D3DAliens gives "Main::Frame_Paused()
// D3DAliens.Frame_Move(m_pd3dDevice,f_frame_time) FAILED". The argument names are plain text
// inside the string and refer to nothing in this code.
#define PAUSED_AS_CALL(object)                                                                                         \
  PAUSED_LINE("Main::Frame_Paused() " #object ".Frame_Move(m_pd3dDevice,f_frame_time) FAILED")
// The logged flag comes from the clean-up step and not from the module, so the same hook can run
// with or without its line. CLEANUP(D3DMesh, Cleanup) writes "Final Cleanup: D3DMesh.Cleanup()"
// before calling.
#define CLEANUP(object, method)                                                                                        \
  .cleanup = [](bool logged) {                                                                                         \
    if (logged) D3DError_Log.Log_Printf("Final Cleanup: %s()", #object "." #method);                                   \
    return object.method();                                                                                            \
  }
// For methods that take the device alone. It runs when the device's objects are first made, as
// opposed to DEVICE_RESTORE, which runs for the objects that follow the device's present state or
// size.
#define DEVICE_INIT(object, method)                                                                                    \
  .init_device = [](Gpu_Device *device, const char *&call) {                                                           \
    call = #object "." #method;                                                                                        \
    return object.method(device);                                                                                      \
  }
// Takes just the device out of the Device_Restore record. A module that needs the size or the
// depth format gets its own function instead, as the shadow and the mirror do.
#define DEVICE_RESTORE(object, method)                                                                                 \
  .restore_device = [](const Device_Restore &r, const char *&call) {                                                   \
    call = #object "." #method;                                                                                        \
    return object.method(r.device);                                                                                    \
  }
// No device is passed, so the method has to work from what the object kept for itself when it was
// restored.
#define DEVICE_INVALIDATE(object, method)                                                                              \
  .invalidate_device = [](const char *&call) {                                                                         \
    call = #object "." #method;                                                                                        \
    return object.method();                                                                                            \
  }
// The counterpart of DEVICE_INIT. Reset_All runs it after the invalidate hooks, so the method can
// count on those having been called first there.
#define DEVICE_DELETE(object, method)                                                                                  \
  .delete_device = [](const char *&call) {                                                                             \
    call = #object "." #method;                                                                                        \
    return object.method();                                                                                            \
  }

// In the order of their names; each list below gives its own order.
const Module kAbout = {MODULE(D3DAbout, About), FRAME(D3DAbout)};
const Module kAlerts = {MODULE(D3DAlerts, Alerts), FRAME(D3DAlerts)};
const Module kAliens = {MODULE(D3DAliens, Aliens), INIT(D3DAliens, One_Time_Init), FRAME(D3DAliens),
                        PAUSED_AS_CALL(D3DAliens), CLEANUP(D3DAliens, Cleanup)};
const Module kAsteroids = {MODULE(D3DAsteroids, Asteroids), INIT(D3DAsteroids, One_Time_Init), FRAME(D3DAsteroids),
                           PAUSED(D3DAsteroids), CLEANUP(D3DAsteroids, Cleanup)};
const Module kAutoplay = {MODULE(D3DAutoplay, Autoplay), INIT(D3DAutoplay, One_Time_Init), FRAME(D3DAutoplay),
                          CLEANUP(D3DAutoplay, Cleanup)};
// Name and reset alone: the module is in none of the step lists and takes part here just through
// kAll, when Reset_All makes it anew. Several others below are of this kind.
const Module kAvoid = {MODULE(D3DAvoid, Avoid)};
const Module kBackdrops = {MODULE(D3DBackdrops, Backdrops), INIT(D3DBackdrops, One_Time_Init), FRAME(D3DBackdrops),
                           PAUSED(D3DBackdrops), CLEANUP(D3DBackdrops, Cleanup)};
const Module kBomber = {MODULE(D3DBomber, Bomber), FRAME(D3DBomber)};
const Module kBonus = {MODULE(D3DBonus, Bonus), INIT(D3DBonus, One_Time_Init), FRAME(D3DBonus),
                       CLEANUP(D3DBonus, Cleanup)};
const Module kBricks = {MODULE(D3DBricks, Bricks), INIT(D3DBricks, One_Time_Init), FRAME(D3DBricks), PAUSED(D3DBricks),
                        CLEANUP(D3DBricks, Cleanup)};
const Module kBullets = {MODULE(D3DBullets, Bullets), INIT(D3DBullets, One_Time_Init), FRAME(D3DBullets),
                         PAUSED_AS_CALL(D3DBullets), CLEANUP(D3DBullets, Cleanup)};
// The camera holds no device objects in this table; it uses the restore hook to learn of a new
// size. That is why it stands after the back buffer step in the restore order.
const Module kCamera = {MODULE(D3DCamera, Camera), FRAME(D3DCamera), DEVICE_RESTORE(D3DCamera, On_Window_Resize)};
const Module kCipher = {MODULE(D3DCipher, Cipher)};
// The renewed modules are destroyed and built again at the same address. Their Cleanup has already
// run by then, because Reset_All finishes the clean-up order before the first reset.
const Module kClouds = {RENEWED_MODULE(D3DClouds, Clouds), INIT(D3DClouds, One_Time_Init), FRAME(D3DClouds),
                        PAUSED(D3DClouds), CLEANUP(D3DClouds, Cleanup)};
const Module kCollision = {MODULE(D3DCollision, Collision)};
// Started before the meshes and textures and cleaned up after both, so it is there for the whole
// of their lives.
const Module kColour_Map = {MODULE(D3DColour_Map, Colour_Map), INIT(D3DColour_Map, One_Time_Init),
                            CLEANUP(D3DColour_Map, Cleanup)};
const Module kControls = {MODULE(D3DControls, Controls), FRAME(D3DControls), CLEANUP(D3DControls, Cleanup)};
const Module kCredits = {MODULE(D3DCredits, Credits), FRAME(D3DCredits)};
const Module kCube = {MODULE(D3DCube, Cube)};
const Module kDebris = {RENEWED_MODULE(D3DDebris, Debris), INIT(D3DDebris, One_Time_Init), FRAME(D3DDebris),
                        PAUSED(D3DDebris), CLEANUP(D3DDebris, Cleanup)};
const Module kDifficulty = {MODULE(D3DDifficulty, Difficulty)};
// The running line is spelt "D3DEnergy Bars" with a space, which FRAME could not build from the
// object's name, hence FRAME_LINE.
const Module kEnergy_Bars = {MODULE(D3DEnergy_Bars, Energy_Bars), INIT(D3DEnergy_Bars, One_Time_Init),
                             FRAME_LINE(D3DEnergy_Bars, "Main::Frame_Move(): D3DEnergy Bars.Frame_Move FAILED"),
                             PAUSED_AS_CALL(D3DEnergy_Bars), CLEANUP(D3DEnergy_Bars, Cleanup)};
// No reset hook, and kept so on purpose of order: Reset_All takes a copy of the log at its start
// and puts it back at its end, so a reset in between would be overwritten anyway.
const Module kError_Log = {.name = "D3DError_Log"};
const Module kExplosions = {MODULE(D3DExplosions, Explosions), INIT(D3DExplosions, One_Time_Init), FRAME(D3DExplosions),
                            PAUSED_AS_CALL(D3DExplosions), CLEANUP(D3DExplosions, Cleanup)};
const Module kFilter = {MODULE(D3DFilter, Filter)};
const Module kFinale = {MODULE(D3DFinale, Finale), FRAME(D3DFinale), CLEANUP(D3DFinale, Cleanup)};
const Module kFixture_Shots = {MODULE(D3DFixture_Shots, Fixture_Shots)};
const Module kForce_Field = {MODULE(D3DForce_Field, Force_Field), INIT(D3DForce_Field, One_Time_Init),
                             FRAME(D3DForce_Field), CLEANUP(D3DForce_Field, Cleanup)};
const Module kFreakout = {MODULE(D3DFreakout, Freakout),
                          FRAME_LINE(D3DFreakout, "Main::Frame_Move() - Freakout FrameMove FAILED")};
const Module kFreeze = {MODULE(D3DFreeze, Freeze), FRAME(D3DFreeze)};
const Module kGates = {MODULE(D3DGates, Gates), INIT(D3DGates, One_Time_Init), FRAME(D3DGates),
                       CLEANUP(D3DGates, Cleanup)};
const Module kGlobals = {MODULE(D3DGlobals, Globals), FRAME(D3DGlobals), PAUSED(D3DGlobals)};
const Module kHiscore = {MODULE(D3DHiscore, Hiscore), FRAME(D3DHiscore)};
const Module kIndex = {MODULE(D3DIndex, Index), FRAME(D3DIndex)};
// Input starts in four calls where other modules need one, so both hooks are written out. The
// result type is stated because the && chain yields a bool and the hook returns int.
const Module kInput = {
    MODULE(D3DInput, Input),
    .init = [](const char *&call) -> int {
      // The chain stops at the first zero. If Setup_Joystick fails, Setup_Mouse is not tried, the
      // hook returns 0 and call reads "D3DInput.Setup_Joystick". Setup_Direct_Input has to stay
      // first, since the devices are set up on top of it.
      return Call(call, "D3DInput.Setup_Direct_Input", [] { return D3DInput.Setup_Direct_Input(); }) &&
             Call(call, "D3DInput.Setup_Keyboard", [] { return D3DInput.Setup_Keyboard(); }) &&
             Call(call, "D3DInput.Setup_Joystick", [] { return D3DInput.Setup_Joystick(); }) &&
             Call(call, "D3DInput.Setup_Mouse", [] { return D3DInput.Setup_Mouse(); });
    },
    .cleanup =
        [](bool logged) {
          // The reverse of the set-up order: the devices go before Direct Input itself. All four
          // calls are made whatever the set-up reached, so each shutdown must cope with a device
          // that was not set up.
          Logged_Call(logged, "D3DInput.Shutdown_Mouse", [] { return D3DInput.Shutdown_Mouse(); });
          Logged_Call(logged, "D3DInput.Shutdown_Joystick", [] { return D3DInput.Shutdown_Joystick(); });
          Logged_Call(logged, "D3DInput.Shutdown_Keyboard", [] { return D3DInput.Shutdown_Keyboard(); });
          Logged_Call(logged, "D3DInput.Shutdown_Direct_Input", [] { return D3DInput.Shutdown_Direct_Input(); });
          // The results of the four shutdowns are not looked at, so this clean-up always counts as
          // done.
          return 1;
        },
};
// Has a frame hook but no running failure line, because it is in the paused order and not in the
// frame order. Adding it to kFrame_Order would call for FRAME here, or a failure would have no
// text.
const Module kLauncher = {MODULE(D3DLauncher, Launcher), FRAME_HOOK(D3DLauncher), PAUSED(D3DLauncher)};
// The lights appear in the device lists without owning a device init or invalidate hook: a restore
// tells them of the new size, and the delete hook turns them off while the device still exists.
const Module kLights = {MODULE(D3DLights, Lights),
                        INIT(D3DLights, One_Time_Init),
                        FRAME(D3DLights),
                        PAUSED(D3DLights),
                        DEVICE_RESTORE(D3DLights, On_Window_Resize),
                        DEVICE_DELETE(D3DLights, All_Off)};
// Invalidate and delete both lead to Destroy_Device. A full teardown, such as the one in
// Reset_All, runs it twice with no Create_Device between, so the method has to accept a second
// call.
const Module kLine = {MODULE(D3DLine, Line),
                      INIT(D3DLine, One_Time_Init),
                      DEVICE_INIT(D3DLine, Create_Device),
                      DEVICE_RESTORE(D3DLine, RestoreDeviceObjects),
                      DEVICE_INVALIDATE(D3DLine, Destroy_Device),
                      DEVICE_DELETE(D3DLine, Destroy_Device)};
const Module kLoader = {MODULE(D3DLoader, Loader), CLEANUP(D3DLoader, Cleanup)};
const Module kLoops = {MODULE(D3DLoops, Loops), INIT(D3DLoops, One_Time_Init), CLEANUP(D3DLoops, Cleanup)};
const Module kMap = {MODULE(D3DMap, Map), INIT(D3DMap, One_Time_Init), FRAME(D3DMap), CLEANUP(D3DMap, Cleanup)};
// Resetting assigns a new Menu, which closes any open dialog or menu, drops the stored chosen and
// notice_done callbacks, and points display_message back at Controls_Generic_Message. A test that
// listens in through display_message must hook itself up again after Reset_All.
const Module kMenu = {MODULE(D3DMenu, Menu)};
// Carries the full set of device hooks. It is the first module in the init, restore and invalidate
// orders, while in the delete order the textures go before it.
const Module kMesh = {MODULE(D3DMesh, Mesh),
                      INIT(D3DMesh, One_Time_Init),
                      CLEANUP(D3DMesh, Cleanup),
                      DEVICE_INIT(D3DMesh, InitDeviceObjects),
                      DEVICE_RESTORE(D3DMesh, RestoreDeviceObjects),
                      DEVICE_INVALIDATE(D3DMesh, InvalidateDeviceObjects),
                      DEVICE_DELETE(D3DMesh, DeleteDeviceObjects)};
const Module kMeteor = {MODULE(D3DMeteor, Meteor), INIT(D3DMeteor, One_Time_Init), FRAME(D3DMeteor),
                        CLEANUP(D3DMeteor, Cleanup)};
const Module kMines = {RENEWED_MODULE(D3DMines, Mines), INIT(D3DMines, One_Time_Init), FRAME(D3DMines),
                       CLEANUP(D3DMines, Cleanup)};
// The restore hook is the hand-written one above, which may switch the mirror off. The invalidate
// hook has no such test and is called whether the mirror is on or not.
const Module kMirror = {MODULE(D3DMirror, Mirror), .restore_device = Restore_Mirror,
                        DEVICE_INVALIDATE(D3DMirror, InvalidateDeviceObjects)};
const Module kMissiles = {RENEWED_MODULE(D3DMissiles, Missiles), INIT(D3DMissiles, One_Time_Init), FRAME(D3DMissiles),
                          PAUSED_AS_CALL(D3DMissiles), CLEANUP(D3DMissiles, Cleanup)};
// The start-up method is called Setup here, so that is the name a failure reports:
// "D3DMusic.Setup".
const Module kMusic = {MODULE(D3DMusic, Music), INIT(D3DMusic, Setup), CLEANUP(D3DMusic, Cleanup)};
const Module kOptions = {MODULE(D3DOptions, Options), FRAME(D3DOptions), PAUSED(D3DOptions),
                         CLEANUP(D3DOptions, Cleanup)};
// Like the launcher it moves in the paused order alone, so it has a paused line and no running
// one. Its One_Time_Init still runs at start-up with the rest.
const Module kPause = {MODULE(D3DPause, Pause), INIT(D3DPause, One_Time_Init), FRAME_HOOK(D3DPause),
                       PAUSED_AS_CALL(D3DPause), CLEANUP(D3DPause, Cleanup)};
// Has no clean-up hook and must therefore stay out of kCleanup_Order, whose hooks are called
// without a null test.
const Module kPlayer = {MODULE(D3DPlayer, Player), INIT(D3DPlayer, One_Time_Init), FRAME(D3DPlayer),
                        PAUSED_AS_CALL(D3DPlayer)};
const Module kPortal = {MODULE(D3DPortal, Portal), INIT(D3DPortal, One_Time_Init), FRAME(D3DPortal), PAUSED(D3DPortal),
                        CLEANUP(D3DPortal, Cleanup)};
const Module kPowerups = {MODULE(D3DPowerups, Powerups), INIT(D3DPowerups, One_Time_Init), FRAME(D3DPowerups),
                          PAUSED_AS_CALL(D3DPowerups), CLEANUP(D3DPowerups, Cleanup)};
const Module kProgress_Arrow = {MODULE(D3DProgress_Arrow, Progress_Arrow), INIT(D3DProgress_Arrow, One_Time_Init),
                                FRAME(D3DProgress_Arrow), CLEANUP(D3DProgress_Arrow, Cleanup)};
const Module kQuickshot = {MODULE(D3DQuickshot, Quickshot), FRAME(D3DQuickshot)};
// Reset through its own method and not by assigning a new object, so that method decides what is
// carried over. Switching it to MODULE would lose whatever it keeps.
const Module kSage = {.name = "R3AVuzi", .reset = [] { R3AVuzi.Reset_Keeping_Ledger(); }};
const Module kReactor = {MODULE(D3DReactor, Reactor), INIT(D3DReactor, One_Time_Init), FRAME(D3DReactor),
                         PAUSED(D3DReactor), CLEANUP(D3DReactor, Cleanup)};
// Both failure lines are given in full because their punctuation differs from what FRAME and
// PAUSED build: a dash follows Main::Frame_Move, without brackets.
const Module kRender = {
    MODULE(D3DRender, Render),
    INIT(D3DRender, One_Time_Init),
    FRAME_LINE(D3DRender, "Main::Frame_Move - D3DRender.Frame_Move(m_pd3dDevice,f_frame_time) FAILED"),
    PAUSED_LINE("Main::Frame_Paused - D3DRender.Frame_Move(m_pd3dDevice,f_frame_time) FAILED"),
    CLEANUP(D3DRender, Cleanup),
    DEVICE_INIT(D3DRender, InitDeviceObjects),
    DEVICE_RESTORE(D3DRender, RestoreDeviceObjects),
    DEVICE_INVALIDATE(D3DRender, InvalidateDeviceObjects),
    DEVICE_DELETE(D3DRender, DeleteDeviceObjects)};
const Module kReset = {MODULE(D3DReset, Reset)};
const Module kRewind = {MODULE(D3DRewind, Rewind), FRAME(D3DRewind)};
const Module kRings = {MODULE(D3DRings, Rings), INIT(D3DRings, One_Time_Init), FRAME(D3DRings),
                       PAUSED_AS_CALL(D3DRings), CLEANUP(D3DRings, Cleanup)};
const Module kSafe = {MODULE(D3DSafe, Safe),
                      FRAME_LINE(D3DSafe, "Main::Frame_Move() D3DSafe.Frame_Move(m_pd3dDevice,f_frame_time) FAILED"),
                      PAUSED_AS_CALL(D3DSafe)};
const Module kScorches = {MODULE(D3DScorches, Scorches), INIT(D3DScorches, One_Time_Init), FRAME(D3DScorches),
                          PAUSED(D3DScorches), CLEANUP(D3DScorches, Cleanup)};
const Module kScore = {MODULE(D3DScore, Score), INIT(D3DScore, One_Time_Init), FRAME(D3DScore),
                       PAUSED_AS_CALL(D3DScore), CLEANUP(D3DScore, Cleanup)};
const Module kSecret = {MODULE(D3DSecret, Secret)};
const Module kSettings = {MODULE(D3DSettings, Settings)};
// Sound starts in the order effects, music, loops and is cleaned up in the order loops, music,
// effects, so this module outlives the other two.
const Module kSfx = {MODULE(D3DSfx, FMOD_Sfx), INIT(D3DSfx, One_Time_Init), CLEANUP(D3DSfx, Cleanup)};
// There is no invalidate hook, so the shadow's restore can follow an earlier restore without a
// release in between. It receives the size each time and has to bring its quad up to date from
// that.
const Module kShadow = {MODULE(D3DShadow, Shadow),        INIT(D3DShadow, One_Time_Init),
                        CLEANUP(D3DShadow, Cleanup),      DEVICE_INIT(D3DShadow, InitDeviceObjects),
                        .restore_device = Restore_Shadow, DEVICE_DELETE(D3DShadow, DeleteDeviceObjects)};
const Module kShields = {MODULE(D3DShields, Shields), INIT(D3DShields, One_Time_Init), FRAME(D3DShields),
                         CLEANUP(D3DShields, Cleanup)};
const Module kShow_Powerups = {MODULE(D3DShow_Powerups, Show_Powerups), FRAME(D3DShow_Powerups)};
const Module kShutters = {MODULE(D3DShutters, Shutters), FRAME(D3DShutters), CLEANUP(D3DShutters, Cleanup)};
const Module kSkybox = {MODULE(D3DSkybox, Skybox), INIT(D3DSkybox, One_Time_Init), CLEANUP(D3DSkybox, Cleanup)};
// Stands last in all four device orders, so the device is fully set up by the other steps before
// its init or restore hook is called.
const Module kSphereMap = {MODULE(D3DSphereMap, SphereMap),
                           INIT(D3DSphereMap, One_Time_Init),
                           CLEANUP(D3DSphereMap, Cleanup),
                           DEVICE_INIT(D3DSphereMap, InitDeviceObjects),
                           DEVICE_RESTORE(D3DSphereMap, RestoreDeviceObjects),
                           DEVICE_INVALIDATE(D3DSphereMap, InvalidateDeviceObjects),
                           DEVICE_DELETE(D3DSphereMap, DeleteDeviceObjects)};
const Module kStars = {RENEWED_MODULE(D3DStars, Stars), INIT(D3DStars, One_Time_Init), FRAME(D3DStars),
                       PAUSED(D3DStars), CLEANUP(D3DStars, Cleanup)};
const Module kStats = {MODULE(D3DStats, Stats), FRAME(D3DStats), CLEANUP(D3DStats, Cleanup)};
// The first module started and the last cleaned up, so the others can use it throughout their own
// start-up and clean-up.
const Module kString = {MODULE(D3DString, String), INIT(D3DString, One_Time_Init), CLEANUP(D3DString, Cleanup)};
const Module kSun = {MODULE(D3DSun, Sun), FRAME(D3DSun), PAUSED(D3DSun), CLEANUP(D3DSun, Cleanup)};
const Module kText = {MODULE(D3DText, Text), INIT(D3DText, One_Time_Init), FRAME(D3DText), PAUSED(D3DText),
                      CLEANUP(D3DText, Cleanup)};
// Has device init and delete but neither restore nor invalidate: a round of invalidate and restore
// passes the textures by, and they are made again only after a delete.
const Module kTexture = {MODULE(D3DTexture, Texture), INIT(D3DTexture, One_Time_Init), CLEANUP(D3DTexture, Cleanup),
                         DEVICE_INIT(D3DTexture, InitDeviceObjects), DEVICE_DELETE(D3DTexture, DeleteDeviceObjects)};
const Module kTitle = {MODULE(D3DTitle, Title), FRAME(D3DTitle)};
const Module kTrainer = {MODULE(D3DTrainer, Trainer), FRAME(D3DTrainer)};
const Module kTurret = {MODULE(D3DTurret, Turret), INIT(D3DTurret, One_Time_Init), FRAME(D3DTurret), PAUSED(D3DTurret),
                        CLEANUP(D3DTurret, Cleanup)};
const Module kVapours = {RENEWED_MODULE(D3DVapours, Vapours), INIT(D3DVapours, One_Time_Init), FRAME(D3DVapours),
                         PAUSED_AS_CALL(D3DVapours), CLEANUP(D3DVapours, Cleanup)};
const Module kWarp = {MODULE(D3DWarp, Warp), FRAME(D3DWarp), CLEANUP(D3DWarp, Cleanup)};
const Module kWaypoints = {MODULE(D3DWaypoints, Waypoints), INIT(D3DWaypoints, One_Time_Init), FRAME(D3DWaypoints),
                           CLEANUP(D3DWaypoints, Cleanup)};
const Module kZones = {MODULE(D3DZones, Zones), INIT(D3DZones, One_Time_Init), FRAME(D3DZones),
                       CLEANUP(D3DZones, Cleanup)};
const Module kZoom = {MODULE(D3DZoom, Zoom), INIT(D3DZoom, One_Time_Init),
                      FRAME_LINE(D3DZoom, "Main::Frame_Move() - Zoom FrameMove FAILED"), CLEANUP(D3DZoom, Cleanup)};

// Reset_All resets what is listed here and nothing else, so a new module constant must be added or
// its state will carry over from one run to the next. The order is that of the resets, and as it
// follows names and not dependencies, a constructor should not count on another module having been
// reset already.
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

// The lead-ins of the start-up failure lines, one per step. Each ends in its separator so that the
// name of the call can follow directly, as in "Main::OneTimeSceneInit - D3DMesh.One_Time_Init".
// The spellings differ on purpose of the log text, so a step moved within the list keeps its own
// prefix.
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

// The game's own device steps, in their places among the modules'.
constexpr Device_Step kOwn_Font = {nullptr, Own_Device_Step::Font};
// This and the three steps after it are used in the restore order alone; the font step is in all
// four. A null module marks a step that the game carries out itself, and code that walks these
// lists must test for it before using the pointer.
constexpr Device_Step kOwn_Caps = {nullptr, Own_Device_Step::Caps};
// Placed before the mirror and the camera, which are given their restore call once the back buffer
// step is done.
constexpr Device_Step kOwn_Back_Buffer = {nullptr, Own_Device_Step::Back_Buffer};
// Comes ahead of the lights, so that these defaults do not undo what the lights set.
constexpr Device_Step kOwn_Render_States = {nullptr, Own_Device_Step::Render_States};
// Follows the lights directly, when their own restore hook has had its say.
constexpr Device_Step kOwn_Lighting = {nullptr, Own_Device_Step::Lighting};

// The device's objects: the models first (the start-up progress moves on after them and the textures).
const Device_Step kInit_Device_Order[] = {
    kOwn_Font, {&kMesh, {}, 2}, {&kRender}, {&kTexture, {}, 3}, {&kShadow}, {&kLine}, {&kSphereMap},
};
// The device's size reaches the globals before the mirror and the camera, and the default states are set
// after the camera and before the lights, which may turn lighting on.
const Device_Step kRestore_Device_Order[] = {
    kOwn_Caps,  kOwn_Font,          {&kMesh},   {&kShadow},    {&kRender}, kOwn_Back_Buffer, {&kMirror},
    {&kCamera}, kOwn_Render_States, {&kLights}, kOwn_Lighting, {&kLine},   {&kSphereMap},
};
// Shorter than the restore order because the shadow, the camera and the lights have no invalidate
// hook. A module that gains one must be added here as well, since a hook outside the list is not
// called.
const Device_Step kInvalidate_Device_Order[] = {
    kOwn_Font, {&kMesh}, {&kRender}, {&kMirror}, {&kLine}, {&kSphereMap},
};
// The lights go out before anything is released.
const Device_Step kDelete_Device_Order[] = {
    {&kLights}, kOwn_Font, {&kTexture}, {&kMesh}, {&kRender}, {&kShadow}, {&kLine}, {&kSphereMap},
};

} // namespace

// This and the four functions after it return views of the tables above, without copying. The
// tables last as long as the program, so a caller may keep the span.
std::span<const Module *const> All_Modules() { return kAll; }
std::span<const Init_Step> Init_Order() { return kInit_Order; }
std::span<const Module *const> Frame_Order() { return kFrame_Order; }
std::span<const Module *const> Paused_Order() { return kPaused_Order; }
std::span<const Cleanup_Step> Cleanup_Order() { return kCleanup_Order; }

// Picks the list that goes with one hook. The same hook value should then be given to
// Call_Device_Hook for each step, as Reset_All does, or modules would be called in an order meant
// for something else.
std::span<const Device_Step> Device_Order(Device_Hook hook) {
  switch (hook) {
  case Device_Hook::Init: return kInit_Device_Order;
  case Device_Hook::Restore: return kRestore_Device_Order;
  case Device_Hook::Invalidate: return kInvalidate_Device_Order;
  case Device_Hook::Delete: return kDelete_Device_Order;
  }
  // A value outside the four cases gives an empty span, so a loop over it does nothing.
  return {};
}

// Tells whether the module takes part in this device step, so that a caller can distinguish a hook
// that succeeded from one that is absent; Call_Device_Hook returns 1 for both.
bool Has_Device_Hook(const Module &module, Device_Hook hook) {
  switch (hook) {
  case Device_Hook::Init: return module.init_device != nullptr;
  case Device_Hook::Restore: return module.restore_device != nullptr;
  case Device_Hook::Invalidate: return module.invalidate_device != nullptr;
  case Device_Hook::Delete: return module.delete_device != nullptr;
  }
  return false;
}

// Runs one device hook of a module and returns its result. The init hook receives the device out
// of restore, the restore hook the whole record, and the other two nothing from it, so an empty
// record will do for invalidate and delete.
int Call_Device_Hook(const Module &module, Device_Hook hook, const Device_Restore &restore, const char *&call) {
  // A first value for call, replaced by the fuller name once a hook runs. For kTexture and Restore
  // there is no hook: the result is 1 and call stays "D3DTexture". For Init it becomes
  // "D3DTexture.InitDeviceObjects".
  call = module.name;
  // A missing hook counts as success. It also guards the switch below, which calls through the
  // pointers without a further test.
  if (!Has_Device_Hook(module, hook)) return 1;
  switch (hook) {
  case Device_Hook::Init: return module.init_device(restore.device, call);
  case Device_Hook::Restore: return module.restore_device(restore, call);
  case Device_Hook::Invalidate: return module.invalidate_device(call);
  case Device_Hook::Delete: return module.delete_device(call);
  }
  return 1;
}

// Takes every module back to its starting state in three passes: device objects, then clean-up,
// then new objects. The order matters, because a reset overwrites the handles and pointers that
// the first two passes need to release things. Results are ignored so that one failure does not
// leave the rest half torn down. It starts nothing again: the caller has to go through start-up
// and the device steps afresh.
void Reset_All() {
  // What the modules say on their way out belongs to no run: the log is kept quiet (as at its size cap)
  // and then left as the caller had it.
  const Error_Log log = D3DError_Log;
  D3DError_Log.logging_on = 0;
  D3DError_Log.overflow = 1;
  // The hooks insist on somewhere to put their names; nothing reads it here.
  const char *call = nullptr;
  // The hook is the outer loop, so all modules are invalidated before the first is deleted. The
  // game's own steps, such as the font, have no module and are passed over, which leaves them to
  // the caller.
  for (Device_Hook hook : {Device_Hook::Invalidate, Device_Hook::Delete})
    for (const Device_Step &step : Device_Order(hook))
      if (step.module) Call_Device_Hook(*step.module, hook, Device_Restore{}, call);
  // The logged flag of each step is set aside and false passed instead, so even the steps marked
  // for logging, such as kRender, write no clean-up line. The hook is called unchecked: each entry
  // in the list must have one.
  for (const Cleanup_Step &step : kCleanup_Order)
    step.module->cleanup(false);
  // The test is for the error log, the one module without a reset hook.
  for (const Module *m : kAll)
    if (m->reset) m->reset();
  // Puts back the whole record, which also restores logging_on and overflow to what they were
  // before the call.
  D3DError_Log = log;
}
