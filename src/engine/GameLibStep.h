// GameLibStep: a world step. A step runs its stages in order (behaviours, collision passes,
// overlaps, the drawing order, motion) over the registry, each between two compactions. The stages
// work from a copy of what they look up in every slot (GameLibCopies), taken as the behaviour walk
// goes and, with GameLib_KeepCopies, kept from one step to the next. The game screen runs steps
// through GameLib_Loop (GameLibLoop); headless tools and tests through GameLib_Begin and
// GameLib_ProcLoop. Main thread only.
#ifndef GAMELIBSTEP_H
#define GAMELIBSTEP_H

int GameLib_ProcLoop();

#endif
