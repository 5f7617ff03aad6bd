// The level modules read the ship through their links object until they read this module directly: the
// player publishes its state there at the end of its frame and takes back what the level modules changed in
// it since. The game-mode bytes and the any-ship-active byte stay with the new-game code that sets them now.
#include "player/player.h"
#include "world/level_links.h"

namespace {

bool Same(const Vec3 &a, const Vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

void Player::Take_Level_Links() {
  Level_Links &links = D3DLevel_Links;
  Player_Record &p = players[0];
  // The scroll stopped for an antiwarp brick or an empty play-field.
  if (links.scroll_speed != published_.scroll_speed) scroll_speed = links.scroll_speed;
  if (links.target_scroll_speed != published_.target_scroll_speed) target_scroll_speed = links.target_scroll_speed;
  // The overhead view turns a flipped ship back round.
  if (links.ship_flipping && !published_.ship_flipping) p.flipping = 1;
  // The fly-in and the developer keys place the ship.
  if (!Same(links.ship_position, published_.ship_position)) p.position = links.ship_position;
  if (!Same(links.ship_local_position, published_.ship_local_position)) p.local_position = links.ship_local_position;
  if (links.ship_energy != published_.ship_energy) p.energy = links.ship_energy;
  if (links.ship_max_energy != published_.ship_max_energy) p.max_energy = links.ship_max_energy;
  // The warp boost's points.
  if (links.score_added > 0.0) {
    Add_Score(0, static_cast<float>(links.score_added));
    links.score_added = 0.0;
  }
}

void Player::Publish_Level_Links() {
  Level_Links &links = D3DLevel_Links;
  const Player_Record &p = players[0];
  links.scroll_speed = scroll_speed;
  links.target_scroll_speed = target_scroll_speed;
  links.down_held = Input_Down(0);
  links.slot5_held = Input_Slot5(0);
  links.ship_flipped = p.flipped;
  links.ship_flipping = p.flipping;
  links.ship_energy = p.energy;
  links.ship_max_energy = p.max_energy;
  links.ship_position = p.position;
  links.ship_local_position = p.local_position;
  published_ = {scroll_speed, target_scroll_speed, p.flipping, p.energy, p.max_energy, p.position, p.local_position};
}
