#include "tools/datagen.h"

// A function-local list: registrars in other files run during static start-up in any order.
std::vector<Datagen_Step> &Datagen_Steps() {
  static std::vector<Datagen_Step> steps;
  return steps;
}
