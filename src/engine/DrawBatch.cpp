#include "DrawBatch.h"

#include <cstring>

// The quads drawn since the last flush, all with one texture (0: none, a filled rectangle), each
// vertex with its own colour, so that a run of sprites costs one draw call (one WebGL call in the
// browser instead of one per sprite). Any other state change flushes first.
struct DrawVertex {
    GLfloat x, y, u, v, r, g, b, a;
};
static constexpr int DRAW_BATCH_QUADS = 4096;  // well inside the browser's 16-bit quad indexes
static DrawVertex _batch[4 * DRAW_BATCH_QUADS];
static int _n_batch = 0;  // vertices
static GLuint _batch_tex = 0;
static GLfloat _color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
static int _batching = 1;
static long _draw_calls = 0;
// Every picture that fits is also copied into one of a few large textures (pages), side by side on
// shelves, so that the sprites of a frame share one texture and run together. llvmpipe stores its
// whole sampling state (about 60 KB) into the frame for each texture change: with a texture per
// picture that cost more than the drawing. Pages are sampled nearest: every quad is drawn one texel
// to one pixel at whole pixels, where linear filtering gives the texel itself too. Drawing from them
// is for the game to switch on (Draw_SetPages); pictures are placed in any case.
struct DrawShelf {
    int y, h, x;  // top, height, first free column
};
static constexpr int DRAW_SHELVES = 64;
struct DrawPage {
    GLuint tex;
    int live;  // pictures placed here and not freed; none left empties the page
    int used_h, n_shelves;
    DrawShelf shelves[DRAW_SHELVES];
};
static constexpr int DRAW_MAX_PAGES = 8;
static DrawPage _pages[DRAW_MAX_PAGES];
static int _n_pages = 0;
static int _page_w = 0, _page_h = 0;  // powers of two, so texel edges are exact in floats
static int _use_pages = 0;

// ---- the queue ----

void Draw_SetColor(float r, float g, float b, float a) {
    _color[0] = r;
    _color[1] = g;
    _color[2] = b;
    _color[3] = a;
}

void Draw_Flush() {
    if (!_n_batch) return;
    if (_batch_tex) {
        glBindTexture(GL_TEXTURE_2D, _batch_tex);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glVertexPointer(2, GL_FLOAT, sizeof(DrawVertex), &_batch[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(DrawVertex), &_batch[0].u);
    glColorPointer(4, GL_FLOAT, sizeof(DrawVertex), &_batch[0].r);
    glDrawArrays(GL_QUADS, 0, _n_batch);
    if (!_batch_tex) glEnable(GL_TEXTURE_2D);
    _n_batch = 0;
    _draw_calls++;
}

void Draw_SetBatching(int on) {
    Draw_Flush();
    _batching = on;
}

long Draw_DrawCalls() { return _draw_calls; }

static void Draw_Vertex(DrawVertex* v, int x, int y, float u, float t) {
    v->x = static_cast<GLfloat>(x);
    v->y = static_cast<GLfloat>(y);
    v->u = u;
    v->v = t;
    v->r = _color[0];
    v->g = _color[1];
    v->b = _color[2];
    v->a = _color[3];
}

void Draw_Quad(GLuint tex, int x1, int y1, int x2, int y2, float u1, float u2, float t1, float t2) {
    if (_n_batch && (tex != _batch_tex || _n_batch == 4 * DRAW_BATCH_QUADS)) Draw_Flush();
    _batch_tex = tex;
    DrawVertex* v = &_batch[_n_batch];
    Draw_Vertex(v, x2, y1, u2, t1);
    Draw_Vertex(v + 1, x1, y1, u1, t1);
    Draw_Vertex(v + 2, x1, y2, u1, t2);
    Draw_Vertex(v + 3, x2, y2, u2, t2);
    _n_batch += 4;
    if (!_batching) Draw_Flush();
}

int Draw_QuadFromPage(const DrawPageCopy* copy, int x1, int y1, int x2, int y2, long long c, int w) {
    if (!_use_pages || copy->page < 0 || c < 0 || w <= 0 || c + w > copy->w) return 0;
    float pw = static_cast<float>(_page_w), ph = static_cast<float>(_page_h);
    float u1 = (copy->x + static_cast<int>(c)) / pw, u2 = (copy->x + static_cast<int>(c) + w) / pw;
    float t1 = copy->y / ph, t2 = (copy->y + copy->h) / ph;
    Draw_Quad(_pages[copy->page].tex, x1, y1, x2, y2, u1, u2, t1, t2);
    return 1;
}

// ---- pages ----

// 2048 x 512 texels (4 MB) hold every picture and font of the game; none where GL's textures are
// smaller.
static int Draw_PageSize() {
    if (!_page_w) {
        GLint max = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
        _page_w = max >= 2048 ? 2048 : -1;
        _page_h = 512;
    }
    return _page_w > 0;
}

static int Draw_NewPage() {
    if (!Draw_PageSize() || _n_pages == DRAW_MAX_PAGES) return -1;
    DrawPage* page = &_pages[_n_pages];
    memset(page, 0, sizeof(*page));
    glGenTextures(1, &page->tex);
    glBindTexture(GL_TEXTURE_2D, page->tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, _page_w, _page_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return _n_pages++;
}

// A place for w x h texels on a shelf at least as tall and at most twice as tall, or a new shelf
// under the last; 0 when this page has none.
static int Draw_PlaceOnPage(DrawPage* page, int w, int h, int* x, int* y) {
    for (int i = 0; i < page->n_shelves; i++) {
        DrawShelf* shelf = &page->shelves[i];
        if (shelf->x + w > _page_w || h > shelf->h || 2 * h < shelf->h) continue;
        *x = shelf->x;
        *y = shelf->y;
        shelf->x += w;
        return 1;
    }
    if (page->n_shelves == DRAW_SHELVES || page->used_h + h > _page_h) return 0;
    page->shelves[page->n_shelves++] = {page->used_h, h, w};
    *x = 0;
    *y = page->used_h;
    page->used_h += h;
    return 1;
}

void Draw_PutOnPage(DrawPageCopy* copy, SDL_Surface* surf) {
    copy->page = -1;
    copy->w = surf->w;
    copy->h = surf->h;
    if (!Draw_PageSize() || copy->w <= 0 || copy->h <= 0 || copy->w > _page_w || copy->h > _page_h) return;
    int x = 0, y = 0, k = 0;
    while (k < _n_pages && !Draw_PlaceOnPage(&_pages[k], copy->w, copy->h, &x, &y)) k++;
    if (k == _n_pages && (Draw_NewPage() < 0 || !Draw_PlaceOnPage(&_pages[k], copy->w, copy->h, &x, &y))) {
        return;
    }
    copy->page = k;
    copy->x = x;
    copy->y = y;
    _pages[k].live++;
    glBindTexture(GL_TEXTURE_2D, _pages[k].tex);
    SDL_LockSurface(surf);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, surf->w, surf->h, GL_RGBA, GL_UNSIGNED_BYTE, surf->pixels);
    SDL_UnlockSurface(surf);
}

void Draw_TakeOffPage(const DrawPageCopy* copy) {
    if (copy->page < 0) return;
    DrawPage* page = &_pages[copy->page];
    if (--page->live > 0) return;
    page->used_h = page->n_shelves = 0;  // its texels are garbage now, but nothing samples them
}

void Draw_SetPages(int on) {
    Draw_Flush();
    _use_pages = on;
}
