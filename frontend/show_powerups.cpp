/*
 * Defines the single showcase object, whose behaviour comes entirely from Pending_Module.
 */
#include "frontend/show_powerups.h"

Show_Powerups D3DShow_Powerups;
