#include "player/player.h"

Player D3DPlayer;
