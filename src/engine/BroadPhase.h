// BroadPhase: finds, for the world loop's collision and overlap passes, the pairs that can act, in
// the order in which testing every pair would meet them. At the start of a stage it copies what the
// passes read of every entity taking part (position, velocity, radius, mass, flags, hook) into bodies,
// from the entities or from the world loop's own copies, and buckets their positions; a pass then
// visits, in registry order, the first bodies that can act (those that move or hold the hook, and
// those they can reach) and asks for the second bodies that can touch each, sorted by slot. After
// every contact the world loop hands both bodies back (BroadPhase_Touched), so that the copies follow
// what responses and hooks changed, new registrations join, changed bodies wake what they can reach,
// and bounds that grew make the loop gather again. Nothing is kept from one stage to the next.
// Hooks may change only the two entities they are handed and the ones they register (deleting any
// is fine); that is the contract every hook of the game keeps. Main thread only.
#ifndef BROADPHASE_H
#define BROADPHASE_H

#include "Entity.h"

// Which stage the bodies serve; also the flag an entity needs to take part.
enum BroadPhaseMode { BroadPhase_Collision = EntityFlag_Collision, BroadPhase_Overlap = EntityFlag_Overlap };

// What the passes read of an entity, copied by the caller before a stage.
struct BroadPhaseSource {
    float x, y, vx, vy, r, mass;
    int flags;  // only the collision and overlap flags
    int hooks;  // BroadPhase_Collision with a collision hook, BroadPhase_Overlap with an overlap hook
};
void BroadPhase_Copy(BroadPhaseSource* to, const Entity* e);

// Takes every entity of the n slots that has the mode's flag; with `list`, only the `count` slots it
// names (in increasing order; the caller knows that no other slot has the flag), read from the copies
// that `copies` names for them, which must be as the entities are now.
void BroadPhase_Begin(Entity** slots, int n, BroadPhaseMode mode, const int* list,
                      const BroadPhaseSource* const* copies, int count);
int BroadPhase_Slot(int body);
// 1 when body `body` has `flag` and can move (its mass is not below 0), as its copy says: a pass
// takes only such a first body, and need not look at the record of one that is not.
int BroadPhase_Acts(int body, int flag);
// The bounds of speed and reach, taken afresh before each pass, and the bodies to visit.
void BroadPhase_PassBegin();
// The next body after `body` (-1: the first) that the pass must visit as a first body, in slot
// order; -1 when none is left. The others can act with nothing: every pair of theirs has two still
// bodies (collisions) or no hook that can reach (overlaps), and no contact of the pass changed that.
int BroadPhase_Next(int body);
// The bodies that may act with `body` as second ones, after slot `after`, in slot order; *out stays
// valid until the next call.
int BroadPhase_Pairs(int body, int after, const int** out);
// Bodies a and b met (a hook ran or a response applied). Returns 1 when a's pairs must be gathered
// again from after the current one.
int BroadPhase_Touched(Entity** slots, int n, int a, int b);
long BroadPhase_Bytes();

#endif
