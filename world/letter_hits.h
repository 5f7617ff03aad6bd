// The hooks that make the 3-D text's model letters solid for shots, asteroids, aliens and pickups.
#pragma once

// Registers the hooks with the text module; called once at start-up.
void Letter_Hits_Connect();
