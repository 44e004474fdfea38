// DeathLight: while the figure lies dead, a dim light at its remains, so that the player sees what
// killed them even in a room with no lamps. The remains give no light in the world: the world's
// lighting and every entity's colour stay as they are. The game screen's overlay draws the cells
// round the remains again, clipped to the light's square, each with this light added to the colour
// the world gave it, as a light of the world would add it.
#ifndef DEATHLIGHT_H
#define DEATHLIGHT_H

#include "Entity.h"

// The light at the remains: grey, dimmer than the figure's own (0.4 to 96 pixels).
static constexpr float DEATHLIGHT_LEVEL = 0.3f;
static constexpr float DEATHLIGHT_RADIUS = 80.0f;

// The remains of the figure in the world, or null.
Entity* DeathLight_Remains();
// Draws the light over the world just drawn; nothing when there are no remains.
void DeathLight_Draw();

#endif
