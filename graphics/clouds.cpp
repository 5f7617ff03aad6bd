/*
 * Defines the global clouds object, whose behaviour comes from its base class.
 */
#include "graphics/clouds.h"

Clouds D3DClouds;
