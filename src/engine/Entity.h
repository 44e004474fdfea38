// Entity: the one record behind every object of the world, with its free list, copying from
// templates, motion with friction, swept-circle collision and response, overlap triggers, and the
// per-entity half of the lighting. The world runtime (GameLib) owns registered entities and calls in
// here every step and frame. Records are recycled, never returned to the heap. Main thread only.
#ifndef ENTITY_H
#define ENTITY_H

#include "Anim.h"
#include "Util.h"

enum {
    EntityFlag_Collision = 1,
    EntityFlag_Overlap = 2,
    EntityFlag_Light = 4,
    EntityFlag_UpdateLight = 8,
    EntityFlag_Moved = 16
};

struct Tag_Entity;
typedef struct Tag_Entity Entity;

struct Tag_Entity {
    int type;
    vec2 pos;
    int flags;
    int zorder;
    vec2 vel;
    vec2 bod_offset;  // declared for the record's layout; nothing uses it
    float radius;
    float mass;  // 0 or below: immovable
    float elast;
    float fric_static;
    float fric_dynamic;
    AnimPlay anim;
    float color[4];
    float light[4];  // r, g, b, radius
    void (*oncopy)(Entity* ent);
    void (*ondelete)(Entity* ent);
    void (*proc)(Entity* ent, int ft);
    void (*postproc)(Entity* ent, int ft);
    int (*collision)(Entity* ent, Entity* ent2, float t, float* n);
    void (*overlap)(Entity* ent, Entity* ent2);
    int A;  // one counter whose meaning depends on the kind: the game names each one
    Entity* child;
    void* next;
};

// Walks over the registry chase a pointer per slot: they ask for the record this many slots ahead.
static constexpr int ENTITY_AHEAD = 48;

// ---- lifecycle ----
Entity* Entity_New();
void Entity_Destroy(Entity* e);
Entity* Entity_Copy(Entity* e);
int Entity_RecordsAllocated();  // records ever taken from the heap
// The head of the free list, read and relinked by Rewind to put records back where they were.
Entity* Entity_FreeList();
void Entity_SetFreeList(Entity* head);  // its length is no longer known
// The free list holds n records now: from here on its length is followed, and how deep records
// were taken from it, so that Rewind reads again only the top that changed.
void Entity_CountFreeList(int n);
// The records at the bottom of the free list untouched since it was counted, and its length now
// (-1 both when it is not counted).
int Entity_FreeListKept(int* length);

// ---- per step and frame ----
void Entity_Draw(Entity* e, int x, int y);
void Entity_Process(Entity* b, int ft);
void Entity_PostProcess(Entity* e, int ft);
void Entity_AddVelLimit(Entity* e, const vec2 vel, float limit);

// ---- collision and overlap ----
int Entity_Collide(Entity* b1, Entity* b2);
void Entity_CollisionResponse(Entity* b1, Entity* b2, float t, const vec2 n);
void Entity_Overlaps(Entity* b1, Entity* b2);
// For tests: `trace` (or null) is told of every collision and overlap hook just before it runs.
enum { EntityHook_Collision, EntityHook_Overlap };
void Entity_SetHookTrace(void (*trace)(int hook, const Entity* self, const Entity* other));

// ---- colour and light ----
void Entity_SetColor(Entity* e, float r, float g, float b, float a);
void Entity_AddColor(Entity* e, float r, float g, float b, float a);
// An entity's light is set here only (or copied with the entity), never written directly.
void Entity_SetLight(Entity* e, float r, float g, float b, float rad);
// Raises the reach below to e's radius, which may have been written into the record directly: the
// world calls it where it registers an entity and where it copies a slot.
void Entity_NoteLight(const Entity* e);
// How far the farthest-reaching light can reach: at least the size of every radius given so far.
float Entity_LightReach();
void Entity_Iluminate(Entity* e, Entity** elist, int n);

#endif
