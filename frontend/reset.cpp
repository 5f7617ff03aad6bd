/*
 * Starts and clears play by resetting the game's global objects in a fixed order. Check_User_Input
 * drives it: it carries a pending new game forward, opens the index menu from attract play and
 * hands over to the developer keys. New_Game spans several frames, with new_game_pending keeping
 * the calls coming until the shutters are closed and the setup has run. Its setup ends by choosing
 * the map counter and calling Refresh, which rebuilds the stars and debris. Clear_Intro and
 * Clear_Level are narrower clean-ups, one for the menu and title screens, the other for what a
 * level has put in play.
 */
#include "frontend/reset.h"

#include "effects/bonus.h"
#include "effects/clouds.h"
#include "effects/debris.h"
#include "effects/energy_bars.h"
#include "effects/explosions.h"
#include "effects/progress_arrow.h"
#include "effects/rings.h"
#include "effects/shutters.h"
#include "effects/stars.h"
#include "effects/vapours.h"
#include "frontend/about.h"
#include "frontend/alerts.h"
#include "frontend/controls.h"
#include "frontend/credits.h"
#include "frontend/finale.h"
#include "frontend/hiscore.h"
#include "frontend/index_menu.h"
#include "frontend/loops.h"
#include "frontend/options.h"
#include "frontend/show_powerups.h"
#include "frontend/stats.h"
#include "frontend/title.h"
#include "frontend/trainer.h"
#include "graphics/camera.h"
#include "graphics/lights.h"
#include "graphics/mirror.h"
#include "graphics/render.h"
#include "graphics/sun.h"
#include "graphics/text.h"
#include "graphics/zoom.h"
#include "platform/os.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/quickshot.h"
#include "player/rewind.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/difficulty.h"
#include "world/gates.h"
#include "world/map.h"
#include "world/portal.h"
#include "world/warp.h"

#include <cfloat>

Reset D3DReset;

namespace {

constexpr int kTraining_Counter = 6;
constexpr int kGame_Counter = 12;
constexpr float kDeveloper_Time_Skip = 30.0f;
// New_Game gives level_clock this start value while elapsed starts at 0; the developer time skip
// moves the two in opposite directions.
constexpr float kLevel_Clock = 1200.0f;
constexpr float kPlayer_Timer_Start = 3.0f;
// Used as shield_time for both ships, after a level jump as well as at a new game.
constexpr float kRestart_Delay = 1.5f;

bool Key(int key) { return D3DInput.Key_Down(key); }

} // namespace

// The test is on counter + 1, so the map after the counter must exist too. With 14 maps a normal
// game gets 12, since 13 < 14; with 13 maps the test fails and the result is -1. Training needs at
// least 8 maps to get its 6.
int Reset::Start_Counter(bool training, int num_maps) {
  const int counter = training ? kTraining_Counter : kGame_Counter;
  return counter + 1 < num_maps ? counter : -1;
}

int Reset::Check_User_Input(Gpu_Device *device, float) {
  TRACE_METHOD("Reset::Check_User_Input");
  // While a name is typed, a binding is captured or the game-over state lasts, no key may act as a
  // command here. A pending new game waits as well, because its call comes after this return.
  if (D3DHiscore.world_table_step != -1 || D3DHiscore.name_entry_active || D3DOptions.capturing_key ||
      D3DPlayer.game_over)
    return 1;

  // Called again on each pass until New_Game clears the flag, as the shutters need several frames
  // to close.
  if (new_game_pending && !New_Game(device)) return Fail("Reset::Check_User_Input - New Game FAILED");

  if (D3DPlayer.Attract_Play() && !D3DIndex.active && !D3DOptions.open && D3DGlobals.gate_enter &&
      (Key(DIK_RETURN) || Key(DIK_SPACE))) {
    // The gate re-arms only when Enter and Space are up again, so the press that opens the menu cannot
    // also choose its first item.
    D3DGlobals.gate_enter = 0;
    // Has to come before Activate: Clear_Intro also resets the index menu and would undo the
    // activation.
    if (!Clear_Intro()) return Fail("Reset::Check_User_Input - Clear_Intro FAILED");
    if (!D3DIndex.Activate(0.0f)) return Fail("Reset::Check_User_Input - Index.Activate FAILED");
    if (!D3DSfx.Play(SFX_OPTION_SELECT, false, -2.0f, -2.0f))
      return Fail("Reset::Check_User_Input - D3DSfx.Play FAILED");
  }

  if (D3DGlobals.developer_keys) return Developer_Keys(device);
  return 1;
}

// Each press acts once. The first developer key found down sets developer_key_held_, and nothing
// more happens until a call finds none of them down, so a second key pressed while the first is
// held is ignored.
int Reset::Developer_Keys(Gpu_Device *device) {
  const bool ctrl = Key(DIK_LCONTROL);
  const bool plus = Key(DIK_ADD), minus = Key(DIK_SUBTRACT);
  // A key handled further down must also be listed here, or the early return below keeps it from
  // acting when pressed alone. The letters count only together with the left Ctrl key.
  const bool any =
      Key(DIK_SYSRQ) || (ctrl && (Key(DIK_E) || Key(DIK_C) || Key(DIK_M) || Key(DIK_T) || Key(DIK_R))) || plus || minus;
  if (!any) {
    developer_key_held_ = 0;
    return 1;
  }
  if (developer_key_held_) return 1;
  developer_key_held_ = 1;

  if (Key(DIK_SYSRQ)) {
    if (!R3AVuzi.Screenshot(device, "screenshot.bmp"))
      return Fail("Reset::Check_User_Input - R3AVuzi.Screenshot FAILED");
    if (!D3DControls.Display_Generic_Message("SCREENSHOT SUCCESSFUL", 3.0f))
      return Fail("Reset::Check_User_Input - D3DControls.Display_Generic_Message FAILED");
  }
  if (ctrl && Key(DIK_E)) {
    if (!D3DAliens.Kill_Visible_Aliens(0, 0)) return Fail_Here("D3DAliens.Kill_Visible_Aliens");
    // The score so far beside the table's lowest: a scripted game presses until the score is enough.
    D3DError_Log.Log_Printf("Reset::Developer_Keys - aliens in view destroyed, score %.0f, table's lowest %d",
                            D3DPlayer.players[0].score, D3DHiscore.Get_Current_Table()[HISCORE_PLACES - 1].score);
  }
  if (ctrl && Key(DIK_C)) {
    D3DError_Log.Log_Printf("Reset::Developer_Keys - ships kept whole");
    // New_Game sets this back to 0, so the cheat does not carry over into the next game.
    D3DGlobals.cheat_on = 1;
    for (Player_Record &p : D3DPlayer.players) {
      p.energy = p.max_energy = 99.0f;
      p.heat_seeker_time = FLT_MAX;
    }
  }
  if (ctrl && Key(DIK_M)) {
    std::uint64_t available = 0, total = 0;
    Os_Physical_Memory(available, total);
    D3DError_Log.Defer_Printf("Phys Mem Available: %.6lf Mb", static_cast<double>(available) / (1024.0 * 1024.0));
    // The shift by 20 turns bytes into whole megabytes, rounded down; without a device the line
    // reports 0.
    D3DError_Log.Defer_Printf("Texture Mem Available: %d Mb",
                              device ? static_cast<int>(device->Get_Available_Texture_Mem() >> 20) : 0);
  }

  // The mirror's reflection off and on again, to see what it adds.
  if (ctrl && Key(DIK_R)) {
    D3DMirror.shown = D3DMirror.shown ? 0 : 1;
    D3DError_Log.Log_Printf("Reset::Developer_Keys - reflections %s", D3DMirror.shown ? "on" : "off");
  }
  // Time passes: half a minute more of the level played, to reach what comes late in a level (its bosses).
  if (ctrl && Key(DIK_T) && !D3DPlayer.Attract_Play() && !D3DStats.showing && !D3DStats.pending) {
    // Both clocks move by the same amount, so their sum is kept: a skip right after the start of a
    // game takes 0 and 1200 to 30 and 1170.
    D3DStats.elapsed += kDeveloper_Time_Skip;
    D3DStats.level_clock -= kDeveloper_Time_Skip;
    D3DError_Log.Log_Printf("Reset::Developer_Keys - level time now %.1f s", D3DStats.elapsed);
  }
  if (D3DPlayer.Attract_Play() || D3DStats.showing || D3DStats.pending || !(plus || minus)) return 1;
  int target;
  // Plus wins when both keys are down. Left Shift with plus takes the portal's own target instead
  // of the next map, provided one is set, a negative target_level meaning none.
  if (plus) {
    target = D3DMap.map_number + 1;
    if (Key(DIK_LSHIFT) && D3DPortal.target_level >= 0) target = D3DPortal.target_level;
  } else {
    if (D3DMap.map_number == 0) D3DMap.map_number = D3DMap.num_maps - 1;
    // The target is held at 0 or above: map_number 5 gives 4, and 1 gives 0.
    target = D3DMap.map_number - 1 > 0 ? D3DMap.map_number - 1 : 0;
  }
  return Jump_Level(target);
}

// Resets the ships and the level's counters, then leaves the move itself to the portal. The second
// ship is reset only if it is active. The shield time is written after the resets, so it replaces
// whatever they left there.
int Reset::Jump_Level(int target) {
  D3DError_Log.Log_Printf("Reset::Jump_Level - to level %d", target);
  D3DRewind.Reset();
  if (!D3DPlayer.Reset(0)) return 0;
  if (D3DPlayer.players[1].active && !D3DPlayer.Reset(1)) return 0;
  D3DDifficulty.Reset();
  D3DSun.Reset(true);
  D3DStats.Reset();
  D3DWarp.Reset();
  // Both ships arrive on the new level with a restart's immunity.
  for (Player_Record &p : D3DPlayer.players)
    p.shield_time = kRestart_Delay;
  if (!D3DPortal.Activate_Player_Portal(target))
    return Fail("Reset::Check_User_Input -D3DPortal.Activate_Player_Portal FAILED");
  return 1;
}

// A return of 1 does not mean the game has begun. The first call with idle shutters only starts
// them and sets the pending flag, later calls return until they are closed, and then the whole
// setup runs in one call. A failure during that setup leaves the flag set, so the next call tries
// again.
int Reset::New_Game(Gpu_Device *device) {
  TRACE_METHOD("Reset::New_Game");
  // The picture fades to black first; the game is set up behind the closed shutters, which then open
  // by themselves.
  if (!D3DShutters.Engaged()) {
    new_game_pending = 1;
    D3DShutters.Start(0.0f, 1.0f, 0.0f, 1.0f);
    return 1;
  }
  if (!D3DShutters.Closed()) return 1;

  Settings_Record &s = D3DSettings.record;
  // The first game ever trains; so does one the menu's training item asked for.
  if (s.first_game) D3DTrainer.training = 1;
  // The game gets its own copy of the control settings as they stand at its start.
  s.control_devices_game = s.control_devices;
  s.joystick_number_game = s.joystick_number;
  // Must follow the training test above; cleared any earlier, the first game would not train.
  s.first_game = 0;
  D3DAutoplay.on = 0;
  Player &player = D3DPlayer;
  player.players[0].autoplaying = 0;
  player.lives_left_counter = 1;

  if (!player.Reset(0)) return Fail("Reset::New_Game - D3DPlayer.Reset_Player(PLAYER_ONE) FAILED");
  if (s.two_players) {
    if (!player.Reset(1)) return Fail("Reset::New_Game - D3DPlayer.Reset_Player(PLAYER_TWO) FAILED");
    player.lives_left_counter = 2;
  } else {
    // Without a second player the slot is switched off and its score zeroed, so no score from an
    // earlier two-player game lingers.
    player.players[1].active = 0;
    player.players[1].score = 0.0;
  }

  D3DGlobals.cheat_on = 0;
  D3DZoom.Reset();
  D3DZoom.Start(0.0f, 0.0f, -25.0f);
  D3DStats.Reset();
  D3DAliens.Dequeue_All_Aliens();
  D3DEnergy_Bars.Dequeue_All_Energy_Bars();
  D3DProgress_Arrow.Dequeue_All();
  // Sounds still queued from attract play or the last game must not play into the new one.
  D3DSfx.Reset_Queue();
  D3DBricks.Dequeue_All_Bricks();
  D3DFinale.running = 0;
  D3DFinale.timer = 60.0f;
  D3DFinale.started = 0;
  D3DBullets.Dequeue_All_Bullets();
  D3DPowerups.Dequeue_All();
  D3DVapours.Dequeue_All_Vapours();
  D3DClouds.Dequeue_All_Clouds();
  D3DMissiles.Dequeue_All();
  D3DMines.Dequeue_All();
  D3DGates.Dequeue_All();
  D3DDifficulty.Reset();
  D3DIndex.Reset();
  D3DWarp.Reset();
  // The game-over countdown and the fuel warning start from their full time.
  player.game_over_timer = player.fuel_warning_timer = kPlayer_Timer_Start;
  D3DBonus.Dequeue_All_Bonuses();
  D3DExplosions.Dequeue_All();
  D3DAsteroids.Dequeue_All_Asteroids();
  // What attract play and the menus left on screen goes; the music's track line stays.
  D3DText.Dequeue_Other_Groups(TEXT_GROUP_MUSIC);
  D3DAlerts.Clear();
  D3DQuickshot.Reset();
  D3DHiscore.Reset();
  // Set after the reset, so the mode is 0 whatever the reset leaves.
  D3DHiscore.table_mode = 0;
  D3DTitle.Reset();
  D3DOptions.Reset();
  D3DCredits.Reset();
  D3DAbout.Reset();
  D3DControls.Reset();
  D3DRewind.Reset();
  // Both ships come in with the immunity of a restart.
  for (Player_Record &p : player.players)
    p.shield_time = kRestart_Delay;
  // Through the device: a slot freed only here would stay lit there.
  D3DLights.Free_All(device, true);
  D3DSun.Reset(true);
  D3DBomber.fly_in = 0;
  D3DMap.levels_played = 0;

  D3DGlobals.game_mode_two = s.game_mode == 2 ? 1 : 0;
  // Counting has to come before Start_Counter, which chooses its result from num_maps.
  if (D3DMap.count_maps && !D3DMap.Count_Maps()) return Fail("Reset::New Game - Refresh FAILED");
  D3DMap.map_number = Start_Counter(D3DTrainer.training != 0, D3DMap.num_maps);

  if (!Refresh()) return Fail("Reset::New Game - Refresh FAILED");
  D3DRender.Clear_Queues();
  // The camera takes the corners top left, top right, bottom left, bottom right.
  D3DCamera.Build_Frustum({-31.0f, 26.0f, 0.0f}, {31.0f, 26.0f, 0.0f}, {-31.0f, -26.0f, 0.0f}, {31.0f, -26.0f, 0.0f});
  D3DFreeze.Start(0.0f);
  D3DLights.Set_Direction(0, 250000.0f, 250000.0f, 1000000.0f);

  // Counted only once the maps and the refresh have succeeded, so a failed setup does not add a
  // game.
  s.games_started += 1;
  // Played after the sound queue was reset above; queued earlier, it would be dropped with the old
  // sounds.
  if (!D3DSfx.Play(SFX_SHIELDS_UP, false, -2.0f, -2.0f)) return Fail("Reset::New Game - D3DSfx.Play() FAILED");
  D3DLoops.Fade_To(0, 1.0f, D3DLoops.Choose_Loop_Set());
  player.Reset_View_Points();
  D3DRewind.Reset();

  new_game_pending = 0;
  // These two values are written after D3DStats.Reset, so they are the ones the game starts with.
  D3DStats.elapsed = 0.0f;
  D3DStats.level_clock = kLevel_Clock;
  // The log adds one to the counter, so 12 appears as level 13 and the fallback of -1 as level 0.
  D3DError_Log.Log_Printf("NEW GAME level %d", D3DMap.map_number + 1);

  char version[64];
  // The version message is optional: if no version can be read the game starts without it, and
  // only a failure to display it counts as an error.
  if (R3AVuzi.Get_File_Version("Zorun.exe", 2, "040904B0", version, sizeof version) &&
      !D3DControls.Display_Generic_Message(version, 3.0f))
    return Fail("Main::Reset - D3DControls.Display_Generic_Message FAILED");
  return 1;
}

// Stars and debris are emptied before being filled again, so repeated calls do not pile them up.
// Asteroids and bullets go only in attract play; in a running game they stay. The reset_pending
// flag is cleared at the end, so a failed refill leaves it set.
int Reset::Refresh() {
  if (D3DPlayer.Attract_Play()) {
    D3DAsteroids.Dequeue_All_Asteroids();
    D3DBullets.Dequeue_All_Bullets();
  }
  D3DStars.Dequeue_All_Stars();
  if (!D3DStars.Enqueue_All_Stars()) return Fail("Reset::Refresh - D3DStars.Enqueue_All_Stars FAILED");
  D3DDebris.Dequeue_All_Dust();
  if (!D3DDebris.Enqueue_All_Debris()) return Fail("Reset::Refresh - D3DDebris.Enqueue_All_Debris FAILED");
  D3DVapours.Dequeue_All_Vapours();
  D3DExplosions.Dequeue_All();
  D3DRings.Dequeue_All_Rings();
  D3DRender.Clear_Queues();
  D3DGlobals.reset_pending = 0;
  return 1;
}

// Empties what belongs to the level but leaves the ships, their scores and the statistics alone.
// Debris is the exception among the queues, being filled again straight away.
int Reset::Clear_Level() {
  D3DBullets.Dequeue_All_Bullets();
  D3DAliens.Dequeue_All_Aliens();
  D3DExplosions.Dequeue_All();
  D3DPowerups.Dequeue_All();
  D3DMissiles.Dequeue_All();
  D3DMines.Dequeue_All();
  D3DGates.Dequeue_All();
  D3DAsteroids.Dequeue_All_Asteroids();
  D3DBricks.Dequeue_All_Bricks();
  D3DBonus.Dequeue_All_Bonuses();
  D3DWarp.Reset();
  D3DDebris.Dequeue_All_Dust();
  if (!D3DDebris.Enqueue_All_Debris()) return Fail("Reset::Clear_Level - D3DDebris.Enqueue_All_Debris FAILED");
  // A meltdown's count belongs to the level it started on.
  D3DBricks.Countdown_Text(nullptr);
  D3DSun.Disco_Stop();
  // The siren loops and is in none of the queues emptied above, so it is stopped by name.
  D3DSfx.Stop_Looping(SFX_REACTOR_SIREN);
  D3DRender.Clear_Queues();
  return 1;
}

// Clears the screens shown outside play while keeping the music's text group. It resets the
// hiscore and index objects too, so a caller must set up either of them afterwards.
int Reset::Clear_Intro() {
  D3DText.Dequeue_Other_Groups(TEXT_GROUP_MUSIC);
  D3DHiscore.Reset();
  D3DTitle.Reset();
  D3DOptions.Reset();
  D3DCredits.Reset();
  D3DAbout.Reset();
  D3DIndex.Reset();
  D3DControls.Reset();
  return 1;
}

int Reset::Refresh_Hiscore_Display(int table_mode) {
  if (!Clear_Intro()) return Fail("Reset::Refresh_Hiscore_Display FAILED");
  // Set between the two calls: Clear_Intro resets the hiscore object, and the mode must be in
  // place before the table is displayed.
  D3DHiscore.table_mode = table_mode;
  if (!D3DHiscore.Display(0.0f)) return Fail("Reset::Refresh_Hiscore_Display FAILED");
  return 1;
}
