// DrawBatch: the queue every sprite, text and rectangle of Draw goes through, and the large textures
// (pages) its pictures are also copied into. Quads are drawn in runs that share a texture, one draw
// call a run (one WebGL call in the browser instead of one a sprite); drawing from the pages lets the
// sprites of different pictures share a run. Draw queues its quads here and places its pictures;
// everyone else sets the tint, flushes before using GL directly, and switches the two on or off for
// tests. Main thread only: it owns the GL context's texture binding and vertex arrays.
#ifndef DRAWBATCH_H
#define DRAWBATCH_H

#include <GL/gl.h>
#include <SDL.h>

// The colour every quad queued afterwards is multiplied by and faded with, until the next call.
void Draw_SetColor(float r, float g, float b, float a);

// Sprites, text and rectangles are queued and drawn in runs that share a texture. Draw_Flush sends
// the queue to GL: anything else that reads or draws with GL (glReadPixels, a swap, glFinish) calls it
// first. Draw itself flushes before it clears, reads, switches mode or changes a texture.
void Draw_Flush();
// For tests: 0 draws every quad at once (one draw call each), 1 (the default) queues them; and the
// number of draw calls made so far.
void Draw_SetBatching(int on);
long Draw_DrawCalls();
// 1: pictures are drawn from the large textures they are also copied into, so that sprites of
// different pictures share a run; the same pixels, far fewer texture changes. 0 (the default): each
// from its own texture.
void Draw_SetPages(int on);

// ---- for Draw ----

// Where a picture's copy sits on a page, and the picture's size; page -1 when it has none.
struct DrawPageCopy {
    int page;
    int x, y;  // the copy's top-left texel
    int w, h;
};

// One screen-aligned quad in the current colour, counter-clockwise on screen so culling keeps it;
// texture 0 for none. The texture's columns u1 to u2 and rows t1 (top) to t2 cover it.
void Draw_Quad(GLuint tex, int x1, int y1, int x2, int y2, float u1, float u2, float t1, float t2);
// Copies the surface into a page where it fits (page -1 where none has room). Leaves another texture
// bound: the caller binds its own again.
void Draw_PutOnPage(DrawPageCopy* copy, SDL_Surface* surf);
void Draw_TakeOffPage(const DrawPageCopy* copy);
// The picture's columns c to c + w drawn from its page; 0 when pages are off, it has none or they are
// not all in the picture (past its edge only its own texture's clamp gives the edge column).
int Draw_QuadFromPage(const DrawPageCopy* copy, int x1, int y1, int x2, int y2, long long c, int w);

#endif
