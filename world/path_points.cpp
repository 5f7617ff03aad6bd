/*
 * Steers an attacking alien through Path_Points::table, one heading sweep at a time, with the
 * progress kept in the alien's own record.
 */
#include "world/path_points.h"

#include "world/aliens/aliens.h"

#include <cmath>
#include <cstdlib>

int Aliens::Follow_Flight_Pattern(Alien_Record &a, float frame_time) {
  a.pattern_clock += frame_time;
  // The clock restarts when a sweep starts, so the wait runs alongside it; a sweep that outlasts
  // its wait is followed by the next on the coming frame.
  if (a.pattern_clock > a.pattern_wait && !a.pattern_active) {
    a.pattern_clock = 0.0f;
    if (a.pattern_index < 0 || a.pattern_index >= PATH_POINTS_COUNT) a.pattern_index = 0;
    const Path_Point &p = Path_Points::table[a.pattern_index];
    a.pattern_code = p.code;
    a.pattern_angle = p.start_angle;
    a.pattern_end_angle = p.end_angle;
    a.pattern_turn_rate = p.turn_rate;
    a.pattern_speed = p.speed;
    const int whole_seconds = static_cast<int>(p.duration);
    // A duration of 15 draws 0 to 14 whole seconds; the floor of 1 keeps the remainder from
    // dividing by zero.
    a.pattern_wait = static_cast<float>(std::rand() % (whole_seconds > 1 ? whole_seconds : 1));
    a.pattern_active = 1;
    // May leave 21, one past the table, which the range test above turns back to 0 at the next
    // start.
    a.pattern_index = p.code == PATH_POINTS_RANDOM_NEXT ? std::rand() % PATH_POINTS_COUNT : a.pattern_index + 1;
  }
  if (!a.pattern_active) return 1;
  if (a.pattern_code == 0) {
    const float angle = a.pattern_angle * kDegrees;
    a.direction.x += std::cos(angle) * frame_time * a.pattern_speed;
    a.direction.y += std::sin(angle) * frame_time * a.pattern_speed;
  }
  a.pattern_angle += frame_time * a.pattern_turn_rate;
  // A turn rate of 0 never reaches its end angle: such an entry ends at once.
  if ((a.pattern_turn_rate > 0.0f && a.pattern_angle > a.pattern_end_angle) ||
      (a.pattern_turn_rate < 0.0f && a.pattern_angle < a.pattern_end_angle) || a.pattern_turn_rate == 0.0f)
    a.pattern_active = 0;
  return 1;
}
