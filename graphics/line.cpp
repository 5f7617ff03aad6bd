/*
 * Defines the shared line renderer; its own methods are inline in the header.
 */
#include "graphics/line.h"

Line D3DLine;
