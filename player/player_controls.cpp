// The ship's controls: each test is true when its key, its mouse motion or button, or any present
// joystick says so; attract play steers through its own bytes instead.
#include "frontend/stats.h"
#include "player/player.h"
#include "shell/input.h"
#include "shell/settings.h"
#include "world/autoplay.h"

#include <algorithm>

namespace {

constexpr int kSlot_Fire = 0, kSlot_Bomb = 1, kSlot_Precision = 5, kSlot_Pause = 6, kSlot_Roll_Lock = 7, kSlot_Up = 8,
              kSlot_Down = 9, kSlot_Left = 10, kSlot_Right = 11;

// The binding is unsigned, so a stored value of 256 or more counts as no key and the slot reads as
// up, and Key_Down is given only 0 to 255.
bool Key_Slot(int slot) {
  std::uint32_t key = D3DSettings.record.key_binding[slot];
  return key < 256 && D3DInput.Key_Down(static_cast<int>(key));
}

// The stick of a joystick whose choice is -1, else the hat the choice names.
enum class Direction { LEFT, RIGHT, UP, DOWN };

// A hat reports hundredths of a degree clockwise from up, and the ranges overlap so that diagonals
// satisfy two tests: 4500 is both up and right, 9000 is right alone, 13500 is right and down. The
// stick needs more than 100 of travel for up and down, but any travel at all for left and right.
bool Joystick_Says(const Joystick_State &s, std::int32_t choice, Direction d) {
  if (choice == -1) {
    switch (d) {
    case Direction::LEFT: return s.lX < 0;
    case Direction::RIGHT: return s.lX > 0;
    case Direction::UP: return s.lY < -100;
    case Direction::DOWN: return s.lY > 100;
    }
    return false;
  }
  // Clamping keeps the index inside the four hats, so a choice of 7 reads hat 3 and -2 reads hat
  // 0.
  std::int32_t hat = s.rgdwPOV[std::clamp(choice, 0, 3)];
  if (hat < 0) return false; // centred
  switch (d) {
  case Direction::LEFT: return hat > 18000 && hat < 36000;
  case Direction::RIGHT: return hat > 0 && hat < 18000;
  case Direction::UP: return hat < 4501 || hat >= 31500;
  case Direction::DOWN: return hat >= 13500 && hat <= 22500;
  }
  return false;
}

// The count is capped at INPUT_MAX_JOYSTICKS so the per-joystick arrays are not read past their
// end, and one joystick agreeing is enough.
bool Any_Joystick_Says(Direction d) {
  const Settings_Record &s = D3DSettings.record;
  for (int j = 0; j < std::min(D3DInput.joystick_count, INPUT_MAX_JOYSTICKS); ++j) {
    if (D3DInput.joystick_present[j] && Joystick_Says(D3DInput.joystick_state[j], s.joystick_pov[j], d)) return true;
  }
  return false;
}

// The comparison is strict: with a threshold of 5, a motion of 5 does nothing and 6 triggers. A
// threshold of 0 lets any motion through.
bool Mouse_Says(Direction d) {
  const Settings_Record &s = D3DSettings.record;
  if (!s.mouse_control) return false;
  // Thresholds above the largest motion can never trigger; keep the comparison in range.
  const std::int32_t tx = static_cast<std::int32_t>(std::min<std::uint32_t>(s.mouse_threshold_x, 1u << 30));
  const std::int32_t ty = static_cast<std::int32_t>(std::min<std::uint32_t>(s.mouse_threshold_y, 1u << 30));
  const Mouse_State &m = D3DInput.mouse_state;
  switch (d) {
  case Direction::LEFT: return m.lX < -tx;
  case Direction::RIGHT: return m.lX > tx;
  case Direction::UP: return m.lY < -ty;
  case Direction::DOWN: return m.lY > ty;
  }
  return false;
}

// The sources are joined by "or", so opposite directions can both be true at once and the caller
// has to settle that.
bool Direction_Test(int slot, Direction d) { return Key_Slot(slot) || Mouse_Says(d) || Any_Joystick_Says(d); }

// The id is checked before it indexes players, so an id out of range falls through to the live
// controls. Both ships read the same autoplay bytes.
bool Autoplay_Steers(const Player &player, int id) {
  return (id == 0 || id == 1) && (D3DAutoplay.on || player.players[id].autoplaying);
}

} // namespace

bool Player::Input_Left(int id) const {
  if (Autoplay_Steers(*this, id)) return D3DAutoplay.left;
  return Direction_Test(kSlot_Left, Direction::LEFT);
}

bool Player::Input_Right(int id) const {
  if (Autoplay_Steers(*this, id)) return D3DAutoplay.right;
  return Direction_Test(kSlot_Right, Direction::RIGHT);
}

bool Player::Input_Up(int id) const {
  if (Autoplay_Steers(*this, id)) return D3DAutoplay.up;
  return Direction_Test(kSlot_Up, Direction::UP);
}

bool Player::Input_Down(int id) const {
  if (Autoplay_Steers(*this, id)) return D3DAutoplay.down;
  return Direction_Test(kSlot_Down, Direction::DOWN);
}

bool Player::Input_Slot0(int) const { return D3DInput.Control_Slot_Down(kSlot_Fire); }

// Only ship 0 answers here, and only while active, so a wingman's bombs are dropped through ship
// 0's control.
bool Player::Input_Bomb(int id) const {
  if (id != 0 || !players[0].active) return false;
  if (Autoplay_Steers(*this, id)) return D3DAutoplay.bomb;
  return D3DInput.Control_Slot_Down(kSlot_Bomb);
}

// Unlike the roll lock, this control has no autoplay byte, so attract play simply reads it as up,
// as do the statistics while showing or pending.
bool Player::Input_Slot5(int id) const {
  if (id < 0 || id >= PLAYER_COUNT || !players[id].active) return false;
  if (Attract_Play() || D3DStats.showing || D3DStats.pending) return false;
  return D3DInput.Control_Slot_Down(kSlot_Precision);
}

bool Player::Input_Roll_Lock(int id) const {
  if (id < 0 || id >= PLAYER_COUNT || !players[id].active) return false;
  if (Autoplay_Steers(*this, id)) return D3DAutoplay.roll_lock;
  return D3DInput.Control_Slot_Down(kSlot_Roll_Lock);
}

// Besides the key, only the one joystick named in the settings counts. Its number is unsigned, so
// a stored -1 becomes huge and fails the range test.
bool Player::Input_Slot6() const {
  if (Key_Slot(kSlot_Pause)) return true;
  const Settings_Record &s = D3DSettings.record;
  std::uint32_t j = s.joystick_number;
  if (j >= static_cast<std::uint32_t>(std::min(D3DInput.joystick_count, INPUT_MAX_JOYSTICKS)) ||
      !D3DInput.joystick_present[j])
    return false;
  std::uint32_t button = std::min<std::uint32_t>(s.joystick_button[j][kSlot_Pause], 31);
  // The high bit of a DirectInput button byte is set while the button is held.
  return (D3DInput.joystick_state[j].rgbButtons[button] & 0x80) != 0;
}
