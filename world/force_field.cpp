#include "world/force_field.h"

Force_Field D3DForce_Field;
