/*
 * Defines the D3DMusic object shared by whoever includes the header.
 */
#include "sound/music.h"

Music D3DMusic;
