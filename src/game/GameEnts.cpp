/*
 * Loads the pictures and sounds, then builds template entities that carry their behaviours as
 * hooks. Live objects are copies of these templates, and behaviours spawn further copies, such as
 * a shooter's arrows or a fire. Deaths and goals go no further here than deleting the player: the
 * hooks set game_level_reset, and the exit and the save points also change game_level or
 * game_level_point, for the code that runs the levels. Which save point is lit is kept in one
 * static pointer that the overlap and deletion hooks keep current. GameEnts_Init has to run before
 * a template is copied.
 */
#include "GameEnts.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GameLib.h"
#include "Input.h"
#include "ProgressState.h"
#include "Settings.h"

static DrawImg img_barrel, img_barrel2, img_floor, img_floor_left, img_floor_right, img_floor_center;
static DrawImg img_column, img_column_faded, img_rock, img_lamp, img_hole_spiked;
static Anim anim_hole_lava;
static DrawImg img_player_up, img_player_down, img_player_left, img_player_right;
static DrawImg img_savepoint;
static Anim anim_savepoint_active, anim_exitpoint;
static DrawImg img_endpoint;
static DrawImg img_arrowshooter_up, img_arrowshooter_down, img_arrowshooter_left, img_arrowshooter_right;
static DrawImg img_arrow_up, img_arrow_down, img_arrow_left, img_arrow_right;
static Anim anim_fire;
static DrawImg img_player_broken;

AudioSnd snd_arrowhit, snd_exitpoint, snd_savepoint, snd_shootarrow, snd_burn, snd_fillhole, snd_drag;

Entity *ent_player, *ent_barrel, *ent_column, *ent_column_faded, *ent_rock, *ent_lamp;
Entity *ent_floor, *ent_floor_left, *ent_floor_right, *ent_floor_center;
Entity *ent_hole_spiked, *ent_hole_filled, *ent_hole_lava;
Entity *ent_arrow_up, *ent_arrow_down, *ent_arrow_left, *ent_arrow_right;
Entity *ent_arrowshooter_up, *ent_arrowshooter_down, *ent_arrowshooter_left, *ent_arrowshooter_right;
Entity *ent_savepoint, *ent_exitpoint, *ent_endpoint;
Entity *ent_fire, *ent_player_broken;

// Borrowed, not owned: the world holds the entity, and savepoint_ondelete clears this when it
// goes.
static Entity* _savepoint = nullptr;
static int64_t _glance_step = -1;  // GameEnts_LastGlance
static vec2 _glance_pos;

static constexpr float PLAYER_MAX_SPEED = 3.0f;
// Cosines between the walking direction and the contact normal: above 0.9, within about 26
// degrees, the barrel is pushed; between 0.25 and 0.9, up to about 75 degrees off, the push
// glances.
static constexpr float PLAYER_PUSH_COS = 0.9f;
static constexpr float PLAYER_GLANCE_COS = 0.25f;  // nearer the barrel's side than this is a graze
static constexpr int BARREL_DRAG_MS = 250;
static constexpr int SHOOTER_PERIOD = 60;

// ---- catalogue ----

// The palette's own picture (data/clear/barrel.bmp for data/barrel.bmp) where it has one.
static std::string GameEnts_Palette(const char* file) {
    const char* palette = Settings_Text("palette");
    const char* slash = strrchr(file, '/');
    if (!*palette || strcmp(palette, "normal") == 0 || !slash) return file;
    // From "data/barrel.bmp" and "clear": "data/" up to and including the slash, then "clear",
    // then "/barrel.bmp" from the slash on.
    std::string own = std::string(file, slash + 1) + palette + slash;
    // Tested per file, so a palette may supply only some of the pictures and the rest fall back to
    // the plain ones.
    return access(own.c_str(), R_OK) == 0 ? own : file;
}

static DrawImg GameEnts_Img(const char* file, int x, int y) {
    DrawImg img = Draw_LoadImage(GameEnts_Palette(file).c_str());
    if (img) Draw_SetOffset(img, x, y);
    return img;
}

static Anim GameEnts_Anim(const char* file, int frames, float fps, int x, int y) {
    Anim anim = Anim_LoadAnim(GameEnts_Palette(file).c_str(), frames, fps);
    if (anim) Anim_SetOffset(anim, x, y);
    return anim;
}

// The offsets place each picture against its entity's position: -16 across reaches 16 to the left,
// and a taller picture starts higher, the column's at -80 being 64 above the floor's -16.
static void GameEnts_LoadPictures() {
    img_barrel = GameEnts_Img("data/barrel.bmp", -16, -32);
    img_barrel2 = GameEnts_Img("data/barrel2.bmp", -16, -16);
    img_floor = GameEnts_Img("data/floor.bmp", -16, -16);
    img_floor_left = GameEnts_Img("data/floor_left.bmp", -16, -16);
    img_floor_right = GameEnts_Img("data/floor_right.bmp", -16, -16);
    img_floor_center = GameEnts_Img("data/floor_center.bmp", -16, -16);
    img_column = GameEnts_Img("data/column.bmp", -16, -80);
    img_column_faded = GameEnts_Img("data/column_faded.bmp", -16, -80);
    img_rock = GameEnts_Img("data/rock.bmp", -16, -32);
    img_lamp = GameEnts_Img("data/lamp.bmp", -16, -48);
    img_hole_spiked = GameEnts_Img("data/hole_spiked.bmp", -16, -16);
    anim_hole_lava = GameEnts_Anim("data/hole_lava.bmp", 2, 3, -16, -16);
    img_player_up = GameEnts_Img("data/player_up.bmp", -16, -48);
    img_player_down = GameEnts_Img("data/player_down.bmp", -16, -48);
    img_player_left = GameEnts_Img("data/player_left.bmp", -16, -48);
    img_player_right = GameEnts_Img("data/player_right.bmp", -16, -48);
    img_savepoint = GameEnts_Img("data/save_point.bmp", -16, -16);
    anim_savepoint_active = GameEnts_Anim("data/save_point_active.bmp", 2, 5, -16, -16);
    anim_exitpoint = GameEnts_Anim("data/exit_point.bmp", 2, 10, -16, -48);
    img_endpoint = GameEnts_Img("data/end_point.bmp", -16, -32);
    img_arrowshooter_up = GameEnts_Img("data/arrowshooter_up.bmp", -16, -16);
    img_arrowshooter_down = GameEnts_Img("data/arrowshooter_down.bmp", -16, -16);
    img_arrowshooter_left = GameEnts_Img("data/arrowshooter_left.bmp", -16, -16);
    img_arrowshooter_right = GameEnts_Img("data/arrowshooter_right.bmp", -16, -16);
    img_arrow_up = GameEnts_Img("data/arrow_up.bmp", -16, -16);
    img_arrow_down = GameEnts_Img("data/arrow_down.bmp", -16, -16);
    img_arrow_left = GameEnts_Img("data/arrow_left.bmp", -16, -16);
    img_arrow_right = GameEnts_Img("data/arrow_right.bmp", -16, -16);
    anim_fire = GameEnts_Anim("data/fire.bmp", 3, 5, -16, -48);
    img_player_broken = GameEnts_Img("data/player_broken.bmp", -16, -48);
}

static void GameEnts_LoadSounds() {
    snd_arrowhit = Audio_LoadSound("data/Hit_Hurt10.wav");
    snd_exitpoint = Audio_LoadSound("data/Powerup10.wav");
    snd_savepoint = Audio_LoadSound("data/Powerup30.wav");
    snd_shootarrow = Audio_LoadSound("data/Laser_Shoot2.wav");
    snd_burn = Audio_LoadSound("data/Explosion2.wav");
    snd_fillhole = Audio_LoadSound("data/Hit_Hurt16.wav");
    snd_drag = Audio_LoadSound("data/Explosion16.wav");
}

// Copies `from` and replaces only type, flags and picture; radius, mass, light, zorder and hooks
// carry over. A template that serves as a source must therefore have those set before it is
// copied, as later changes to it do not reach the copy.
static Entity* GameEnts_Template(Entity* from, int type, int flags, DrawImg img) {
    Entity* e = Entity_Copy(from);
    e->type = type;
    e->flags = flags;
    AnimPlay_SetImg(&e->anim, img);
    return e;
}

static Entity* GameEnts_AnimTemplate(Entity* from, int type, int flags, Anim anim) {
    Entity* e = GameEnts_Template(from, type, flags, nullptr);
    AnimPlay_SetAnim(&e->anim, anim);
    return e;
}

static void GameEnts_BuildSolids(Entity* base) {
    const int solid = EntityFlag_Collision | EntityFlag_Overlap;
    ent_player = GameEnts_Template(base, Ent_Player, solid | EntityFlag_Light, img_player_down);
    ent_player->radius = 16;
    ent_player->mass = 70;
    ent_player->fric_static = 0.5f;
    Entity_SetLight(ent_player, 0.4f, 0.4f, 0.4f, 96);
    ent_player->proc = player_proc;
    ent_player->collision = player_collision;

    ent_barrel = GameEnts_Template(base, Ent_Barrel, solid, img_barrel);
    ent_barrel->radius = 16;
    ent_barrel->mass = 100;
    ent_barrel->fric_static = 0.5f;
    ent_barrel->postproc = barrel_proc;       // after the collision passes: see barrel_proc
    GameLib_PostProcIdleAtRest(barrel_proc);  // a still barrel makes no sound

    // The faded column, rock and lamp inherit radius 12 and the base's mass of -1 from here; they
    // share the type Ent_Column, so checks by type cannot tell them apart.
    ent_column = GameEnts_Template(base, Ent_Column, EntityFlag_Collision, img_column);
    ent_column->radius = 12;
    ent_column_faded = GameEnts_Template(ent_column, Ent_Column, EntityFlag_Collision, img_column_faded);
    ent_rock = GameEnts_Template(ent_column, Ent_Column, EntityFlag_Collision, img_rock);
    ent_lamp = GameEnts_Template(ent_rock, Ent_Column, EntityFlag_Collision | EntityFlag_Light, img_lamp);
    Entity_SetLight(ent_lamp, 0.4f, 0.4f, 0.4f, 160);
}

static void GameEnts_BuildGround(Entity* base) {
    ent_floor = GameEnts_Template(base, Ent_Floor, 0, img_floor);
    ent_floor->zorder = -1;
    ent_floor_left = GameEnts_Template(ent_floor, Ent_Floor, 0, img_floor_left);
    ent_floor_right = GameEnts_Template(ent_floor, Ent_Floor, 0, img_floor_right);
    ent_floor_center = GameEnts_Template(ent_floor, Ent_Floor, 0, img_floor_center);

    ent_hole_spiked = GameEnts_Template(base, Ent_Hole_Spiked, EntityFlag_Overlap, img_hole_spiked);
    ent_hole_spiked->zorder = -1;
    ent_hole_spiked->radius = 18;
    ent_hole_spiked->overlap = hole_spiked_overlap;

    ent_hole_filled = GameEnts_Template(base, Ent_Hole_Filled, 0, img_barrel2);
    ent_hole_filled->zorder = -1;

    ent_hole_lava =
        GameEnts_AnimTemplate(base, Ent_Hole_Lava, EntityFlag_Overlap | EntityFlag_Light, anim_hole_lava);
    ent_hole_lava->zorder = -1;
    ent_hole_lava->radius = 18;
    Entity_SetLight(ent_hole_lava, 1, 0, 0, 128);
    ent_hole_lava->overlap = hole_lava_overlap;
}

static void GameEnts_BuildArrows(Entity* base) {
    const int flags = EntityFlag_Collision | EntityFlag_Light;
    // The up arrow is finished first, as the other three are copied from it and change only
    // picture and velocity. Y grows downwards, so up is -4.
    ent_arrow_up = GameEnts_Template(base, Ent_Arrow, flags, img_arrow_up);
    Entity_SetLight(ent_arrow_up, 0.2f, 0.2f, 0.2f, 64);
    ent_arrow_up->radius = 4;
    ent_arrow_up->mass = 0.1f;
    GameEnts_StepsLeft(ent_arrow_up) = 120;
    vec2_set(ent_arrow_up->vel, 0, -4);
    ent_arrow_up->collision = arrow_collision;
    ent_arrow_up->proc = timeoutent_proc;
    ent_arrow_down = GameEnts_Template(ent_arrow_up, Ent_Arrow, flags, img_arrow_down);
    vec2_set(ent_arrow_down->vel, 0, 4);
    ent_arrow_left = GameEnts_Template(ent_arrow_up, Ent_Arrow, flags, img_arrow_left);
    vec2_set(ent_arrow_left->vel, -4, 0);
    ent_arrow_right = GameEnts_Template(ent_arrow_up, Ent_Arrow, flags, img_arrow_right);
    vec2_set(ent_arrow_right->vel, 4, 0);

    // The shooters come after the arrows because `child` holds the arrow template each one fires;
    // a shooter copied from `up` would keep firing upwards if its child were not replaced.
    ent_arrowshooter_up =
        GameEnts_Template(base, Ent_ArrowShooter, EntityFlag_Collision, img_arrowshooter_up);
    ent_arrowshooter_up->radius = 15;
    ent_arrowshooter_up->child = ent_arrow_up;
    ent_arrowshooter_up->oncopy = arrowshooter_oncopy;
    ent_arrowshooter_up->proc = arrowshooter_proc;
    Entity* up = ent_arrowshooter_up;
    ent_arrowshooter_down =
        GameEnts_Template(up, Ent_ArrowShooter, EntityFlag_Collision, img_arrowshooter_down);
    ent_arrowshooter_down->child = ent_arrow_down;
    ent_arrowshooter_left =
        GameEnts_Template(up, Ent_ArrowShooter, EntityFlag_Collision, img_arrowshooter_left);
    ent_arrowshooter_left->child = ent_arrow_left;
    ent_arrowshooter_right =
        GameEnts_Template(up, Ent_ArrowShooter, EntityFlag_Collision, img_arrowshooter_right);
    ent_arrowshooter_right->child = ent_arrow_right;
}

static void GameEnts_BuildMarkers(Entity* base) {
    const int flags = EntityFlag_Overlap | EntityFlag_Light;
    ent_savepoint = GameEnts_Template(base, Ent_SavePoint, flags, img_savepoint);
    ent_savepoint->zorder = 0;
    ent_savepoint->radius = 20;
    Entity_SetLight(ent_savepoint, 0, 0, 0.5f, 64);
    ent_savepoint->overlap = savepoint_overlap;
    ent_savepoint->ondelete = savepoint_ondelete;

    ent_exitpoint = GameEnts_AnimTemplate(base, Ent_ExitPoint, flags, anim_exitpoint);
    Entity_SetLight(ent_exitpoint, 0.5f, 0.5f, 0.5f, 160);
    ent_exitpoint->radius = 20;
    ent_exitpoint->overlap = exitpoint_overlap;
    // The end point keeps the exit's type, light and radius; only its picture and overlap hook
    // differ, so the type alone does not separate them.
    ent_endpoint = GameEnts_Template(ent_exitpoint, Ent_ExitPoint, flags, img_endpoint);
    ent_endpoint->overlap = endpoint_overlap;

    ent_fire = GameEnts_AnimTemplate(base, Ent_Effect, EntityFlag_Light, anim_fire);
    Entity_SetLight(ent_fire, 1, 0, 0, 96);
    GameEnts_StepsLeft(ent_fire) = 60;
    ent_fire->proc = timeoutent_proc;
    ent_player_broken = GameEnts_Template(base, Ent_Effect, 0, img_player_broken);
}

// The pictures must be loaded before the builders run, since the templates store them. The
// settings must be loaded too, as the palette decides which file each picture comes from.
void GameEnts_Init() {
    GameEnts_LoadPictures();
    GameEnts_LoadSounds();
    Entity* base = Entity_New();
    base->mass = -1;
    base->flags = 0;
    Entity_SetLight(base, 0, 0, 0, 1);
    GameEnts_BuildSolids(base);
    GameEnts_BuildGround(base);
    GameEnts_BuildArrows(base);
    GameEnts_BuildMarkers(base);
}

// ---- shared helpers of the behaviours ----

static Entity* GameEnts_Spawn(Entity* tmpl, const Entity* at) {
    // The position is set before the copy joins the world. Callers also pass an `at` already given
    // to GameLib_DelEntity, so its record must stay readable until the hook is done.
    Entity* e = Entity_Copy(tmpl);
    vec2_copy(e->pos, at->pos);
    GameLib_AddEntity(e);
    return e;
}

static void GameEnts_Sound(AudioSnd snd, const Entity* at) {
    GameLib_PlaySound(snd, static_cast<int>(at->pos[0]), static_cast<int>(at->pos[1]));
}

// ---- player ----

static void player_toggle_walkthrough(Entity* e) {
    // The collision flag alone tells which state the figure is in, so both flags have to change
    // together.
    const int both = EntityFlag_Collision | EntityFlag_Overlap;
    if (e->flags & EntityFlag_Collision) {
        e->flags &= ~both;
        GameLib_EntitySetLight(e, 0.7f, 0.7f, 0.7f, 640);
    } else {
        e->flags |= both;
        GameLib_EntitySetLight(e, 0.4f, 0.4f, 0.4f, 160);
    }
}

static void player_steer(Entity* e, const vec2 dir) {
    // Y grows downwards, hence the sign. A tie goes to the vertical pictures: (0.7, 0.7) gives
    // updown -0.7 and the figure faces down.
    float updown = -dir[1];
    float leftright = dir[0];
    DrawImg img;
    if (std::fabs(updown) >= std::fabs(leftright)) {
        img = updown > 0 ? img_player_up : img_player_down;
    } else {
        img = leftright > 0 ? img_player_right : img_player_left;
    }
    AnimPlay_SetImg(&e->anim, img);
    Entity_AddVelLimit(e, dir, PLAYER_MAX_SPEED);
}

static void player_follow_view(Entity* e) {
    int pos[2], size[2];
    GameLib_GetPos(pos);
    GameLib_GetSize(size);
    size[0] /= 2;
    size[1] /= 2;
    pos[0] += size[0];
    pos[1] += size[1];
    int delta[2] = {static_cast<int>(e->pos[0] - pos[0]), static_cast<int>(e->pos[1] - pos[1])};
    pos[0] -= size[0];
    pos[1] -= size[1];
    // A tenth of the distance per call gives an easing follow. Integer division drops the rest: 45
    // pixels off moves the view by 4, and under 10 it stands still, leaving a small dead zone.
    pos[0] += delta[0] / 10;
    pos[1] += delta[1] / 10;
    GameLib_SetPos(pos);
}

void player_proc(Entity* e, int ft) {
    (void)ft;
    if (gamelib_debug && Input_GetKey(InputKey_Jump) == InputKey_Pressed) player_toggle_walkthrough(e);
    vec2 dir;
    if (Input_GetDir(dir)) player_steer(e, dir);
    player_follow_view(e);
}

// Decides how walking into a barrel works, from the cosine between the walking direction and `n`.
// With velocity (2, 0) and n = (0.95, 0.31) it is 0.95: the response is made here along (1, 0), so
// the barrel goes the way the figure walks and not off along the contact line, and 2 is returned.
// With n = (0.8, 0.6) it is only 0.8: the glance is noted and 1 returned, as for other entities.
int player_collision(Entity* e1, Entity* e2, float t, float* n) {
    if (e2->type != Ent_Barrel) return 1;
    float vlen = std::sqrt(vec2_dot(e1->vel, e1->vel));
    if (!(vlen > 0.0f)) return 1;
    vec2 vdir;
    vec2_scale(vdir, e1->vel, 1.0f / vlen);
    if (vec2_dot(vdir, n) > PLAYER_PUSH_COS) {
        Entity_CollisionResponse(e1, e2, t, vdir);
        return 2;
    }
    if (vec2_dot(vdir, n) > PLAYER_GLANCE_COS) {
        _glance_step = GameLib_WorldSteps();
        vec2_copy(_glance_pos, e2->pos);
    }
    return 1;
}

int64_t GameEnts_LastGlance(float* pos) {
    pos[0] = _glance_pos[0];
    pos[1] = _glance_pos[1];
    return _glance_step;
}

// ---- hazards and barrels ----

// Installed as the post-step hook, not the behaviour hook: a push is slower than the barrel's
// friction, so the motion stage zeroes its velocity in the very step it moves, and only here,
// after the collision passes and before that, is the push seen.
void barrel_proc(Entity* e, int ft) {
    (void)ft;
    if (!(vec2_dot(e->vel, e->vel) > 0.0f)) return;
    int tnow = GameLib_WorldTime();  // the world's clock, so that a rewound world replays exactly
    // At most one sound per 250 ms for each barrel: started at 1000, it is silent at 1250 and can
    // sound again from 1251 on while the barrel moves.
    if (GameEnts_DragSoundAt(e) < tnow - BARREL_DRAG_MS) {
        GameEnts_Sound(snd_drag, e);
        GameEnts_DragSoundAt(e) = tnow;
    }
}

// The player is killed where it stands, leaving `remains` there.
static void GameEnts_KillPlayer(Entity* player, Entity* remains) {
    GameEnts_Spawn(remains, player);
    GameEnts_Sound(snd_burn, player);
    GameLib_DelEntity(player);
    // This only records the death; the level is not rebuilt from inside the hook, while the world
    // is still being stepped.
    game_level_reset = GameReset_Dead;
}

// e1 is the hole, e2 what touches it. A barrel uses up both: the two are deleted and a filled hole
// takes the place of e1.
void hole_spiked_overlap(Entity* e1, Entity* e2) {
    if (e2->type == Ent_Barrel) {
        e1->overlap = nullptr;  // filled: a second barrel this stage finds nothing
        GameLib_DelEntity(e1);
        GameLib_DelEntity(e2);
        GameEnts_Spawn(ent_hole_filled, e1);
        GameEnts_Sound(snd_fillhole, e2);
    } else if (e2->type == Ent_Player) {
        GameEnts_KillPlayer(e2, ent_player_broken);
    }
}

// The lava is not used up: it burns each barrel that reaches it and stays open, so it cannot be
// filled the way a spiked hole can.
void hole_lava_overlap(Entity* e1, Entity* e2) {
    (void)e1;
    if (e2->type == Ent_Barrel) {
        GameLib_DelEntity(e2);
        GameEnts_Spawn(ent_fire, e2);
        GameEnts_Sound(snd_burn, e2);
    } else if (e2->type == Ent_Player) {
        GameLib_DelEntity(e2);
        game_level_reset = GameReset_Dead;
        GameEnts_Spawn(ent_fire, e2);
        GameEnts_Sound(snd_burn, e2);
    }
}

int arrow_collision(Entity* e1, Entity* e2, float t, float* n) {
    (void)t;
    (void)n;
    // An arrow starts at its shooter's own position and would otherwise hit it at once; arrows
    // also pass through one another.
    if (e2->type == Ent_ArrowShooter || e2->type == Ent_Arrow) return 0;
    if (e2->type == Ent_Player) GameEnts_KillPlayer(e2, ent_player_broken);
    GameLib_DelEntity(e1);
    GameEnts_Sound(snd_arrowhit, e1);
    return 0;
}

// A random wait of 0 to 29 lets the shooters of a room fire out of step with one another.
void arrowshooter_oncopy(Entity* e) { GameEnts_ShotIn(e) = rand() % 30; }

// After a shot the count goes from 60 to 0 in 60 calls and the call after that fires, so shots are
// 61 calls apart.
void arrowshooter_proc(Entity* e, int ft) {
    (void)ft;
    if (GameEnts_ShotIn(e) != 0) {
        GameEnts_ShotIn(e)--;
        return;
    }
    GameEnts_Spawn(e->child, e);
    GameEnts_Sound(snd_shootarrow, e);
    GameEnts_ShotIn(e) = SHOOTER_PERIOD;
}

void timeoutent_proc(Entity* e, int ft) {
    (void)ft;
    if (GameEnts_StepsLeft(e) == 0) {
        GameLib_DelEntity(e);
    } else {
        GameEnts_StepsLeft(e)--;
    }
}

// ---- save points and exits ----

void savepoint_overlap(Entity* e1, Entity* e2) {
    if (e2->type != Ent_Player) return;
    // The number and the lit entity are tested apart. A new level starts with point 1 already
    // current, so touching that point lights it below without a sound.
    if (GameEnts_PointNumber(e1) != game_level_point) {
        game_level_point = GameEnts_PointNumber(e1);
        GameEnts_Sound(snd_savepoint, e1);
    }
    if (e1 == _savepoint) return;
    AnimPlay_SetAnim(&e1->anim, anim_savepoint_active);
    GameLib_EntitySetLight(e1, 0, 0, 0.5f, 128);
    if (_savepoint) {
        AnimPlay_SetImg(&_savepoint->anim, img_savepoint);
        GameLib_EntitySetLight(_savepoint, 0, 0, 0.5f, 64);
    }
    _savepoint = e1;
}

Entity* GameEnts_SavePoint() { return _savepoint; }

// Moves the pointer only: pictures and lights are expected to match already, having come back with
// the world.
void GameEnts_SetSavePoint(Entity* e) { _savepoint = e; }

// Without this, the next save point touched would put out an entity that no longer exists.
void savepoint_ondelete(Entity* e) {
    if (e == _savepoint) _savepoint = nullptr;
}

void exitpoint_overlap(Entity* e1, Entity* e2) {
    if (e2->type != Ent_Player) return;
    // Adds one level on each run, so it must run once per exit; the player is deleted below.
    game_level++;
    game_level_point = 1;
    game_level_reset = GameReset_LevelDone;
    GameLib_DelEntity(e2);
    GameEnts_Sound(snd_exitpoint, e1);
}

void endpoint_overlap(Entity* e1, Entity* e2) {
    if (e2->type != Ent_Player) return;
    game_level_reset = GameReset_GameDone;
    GameLib_DelEntity(e2);
    GameEnts_Sound(snd_exitpoint, e1);
}
