// GameEnts: the game's content. GameEnts_Init loads every picture, animation and sound of the world
// and builds one template entity for each kind of object; this module also holds the behaviours of
// the player, the hazards, the save points and the exits. The level builder and the behaviours copy
// the templates; templates themselves are never registered.
#ifndef GAMEENTS_H
#define GAMEENTS_H

#include "Audio.h"
#include "Entity.h"

enum EntityType {
    Ent_Player,
    Ent_Barrel,
    Ent_Column,
    Ent_Floor,
    Ent_Hole_Spiked,
    Ent_Hole_Filled,
    Ent_Hole_Lava,
    Ent_ArrowShooter,
    Ent_Arrow,
    Ent_SavePoint,
    Ent_ExitPoint,
    Ent_Effect
};

// What the entity's one integer `A` holds, by kind, named where it is used. The record keeps the
// one field: the rewind and the world's copies rely on its layout and size.
inline int& GameEnts_DragSoundAt(Entity* e) { return e->A; }  // barrel: ms the drag sound last started
inline int& GameEnts_StepsLeft(Entity* e) { return e->A; }    // arrow, fire: steps of life; at 0 it goes
inline int& GameEnts_ShotIn(Entity* e) { return e->A; }       // arrow shooter: steps until the next shot
inline int& GameEnts_PointNumber(Entity* e) { return e->A; }  // save point: its number in the level

void GameEnts_Init();

extern Entity *ent_player, *ent_barrel, *ent_column, *ent_column_faded, *ent_rock, *ent_lamp;
extern Entity *ent_floor, *ent_floor_left, *ent_floor_right, *ent_floor_center;
extern Entity *ent_hole_spiked, *ent_hole_filled, *ent_hole_lava;
extern Entity *ent_arrow_up, *ent_arrow_down, *ent_arrow_left, *ent_arrow_right;
extern Entity *ent_arrowshooter_up, *ent_arrowshooter_down, *ent_arrowshooter_left, *ent_arrowshooter_right;
extern Entity *ent_savepoint, *ent_exitpoint, *ent_endpoint;

// The effects that only behaviours create, and the sounds, read here by tests that watch the world.
extern Entity *ent_fire, *ent_player_broken;
extern AudioSnd snd_arrowhit, snd_exitpoint, snd_savepoint, snd_shootarrow, snd_burn, snd_fillhole, snd_drag;

// The last time the figure walked into a barrel off the line of its centre, so that the push
// glanced off: the world's step then (-1 before any) and the barrel's place, for the cue on screen.
// Only seen, never part of the world.
int64_t GameEnts_LastGlance(float* pos);

// The save point lit last, or null: Rewind starts a new history when it changes.
Entity* GameEnts_SavePoint();
// Puts back the one lit in a world that was itself put back (the solution's end).
void GameEnts_SetSavePoint(Entity* e);

// ---- behaviours, installed in the templates ----
void player_proc(Entity* e, int ft);
int player_collision(Entity* e1, Entity* e2, float t, float* n);
void barrel_proc(Entity* e, int ft);
void hole_spiked_overlap(Entity* e1, Entity* e2);
void hole_lava_overlap(Entity* e1, Entity* e2);
int arrow_collision(Entity* e1, Entity* e2, float t, float* n);
void arrowshooter_oncopy(Entity* e);
void arrowshooter_proc(Entity* e, int ft);
void timeoutent_proc(Entity* e, int ft);
void savepoint_overlap(Entity* e1, Entity* e2);
void savepoint_ondelete(Entity* e);
void exitpoint_overlap(Entity* e1, Entity* e2);
void endpoint_overlap(Entity* e1, Entity* e2);

#endif
