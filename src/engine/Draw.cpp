#include "Draw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Bmp.h"
#include "Display.h"
#include "DrawBatch.h"
#include "FontData.h"
#include "Grow.h"
#include "Log.h"
#include "Platform.h"
#include "SafeFile.h"

SDL_Surface* _screen = nullptr;
int _width = 0, _height = 0;
int64_t _t_frame = 17000;

// The desktop as SDL saw it before the window opened, and how the picture sits in fullscreen: at
// (_view_x, _view_y), _view_k times larger, in a mode of the desktop's size (k 1 in a window).
static int _desktop_w = 0, _desktop_h = 0;
static int _fullscreen = 0;
static int _view_x = 0, _view_y = 0, _view_k = 1;
// Every texture made, so that a whole-factor fullscreen can sample them all crisply.
static GLuint* _textures = nullptr;
static int _n_textures = 0, _cap_textures = 0;
static GLint _tex_filter = GL_LINEAR;

// The colours live in the texture only; the alpha is kept beside it for Draw_GetAlpha (a quarter of
// the picture), since the level tools ask what each pixel covers.
struct DrawImage {
    int w, h;
    GLuint tex;
    int x, y;
    Uint8* alpha;       // w * h bytes, top row first; null when memory was short
    DrawPageCopy copy;  // the copy drawn from when pages are on
};

struct DrawFont {
    DrawImage img;  // first, so a font passes wherever an image is expected
    int w, h;
    int min, max;
};

// ---- window ----

static void Draw_SetAttributes() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Platform_NoSwapWait();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

static void Draw_SetState() {
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

static void Draw_SetProjection(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void Draw_SetBlend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void Draw_SetupGL(int width, int height) {
    Draw_SetState();

    for (int i = 0; i < 3; i++) {
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapBuffers();
    }
    glClear(GL_COLOR_BUFFER_BIT);

    Log_Printf("\n*********************************\n");
    Log_Printf("*** Draw Info\n");
    Log_Printf(" Vendor: %s\n", glGetString(GL_VENDOR));
    Log_Printf(" Renderer: %s\n", glGetString(GL_RENDERER));
    Log_Printf(" Version: %s\n", glGetString(GL_VERSION));
    Log_Printf("*********************************\n");

    Draw_SetProjection(width, height);
    Draw_SetBlend();
}

// Without a display SDL falls back to drivers that draw nowhere; the game would then run unseen.
// Those drivers are for tests, which ask for them by name.
static int Draw_NoDisplay(char* driver, int size) {
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return 0;
    if (!SDL_VideoDriverName(driver, size)) return 0;
    return strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 || strcmp(driver, "evdev") == 0;
}

int Draw_Init(int width, int height, const char* title, int fps) {
    // No console to attach to here: our standard streams already reach the terminal that started us.
    Platform_BeforeVideo();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        Log_Printf("Draw_Init: Failure initializing SDL.\n");
        Log_Printf("Draw_Init: SDL Error: %s\n", SDL_GetError());
        return 0;
    }
    char driver[64];
    if (Draw_NoDisplay(driver, sizeof(driver))) {
        Log_Printf("Draw_Init: Failure initializing video mode.\n");
        Log_Printf("Draw_Init: SDL Error: No display to open a window on (only the \"%s\" driver).\n",
                   driver);
        return 0;
    }
    // Known before the first mode is set; afterwards SDL reports the window instead.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    _desktop_w = info ? info->current_w : 0;
    _desktop_h = info ? info->current_h : 0;
    Platform_BeforeVideoMode(_desktop_w, _desktop_h, width, height);
    Draw_SetAttributes();
    _screen = SDL_SetVideoMode(width, height, 32, SDL_HWSURFACE | SDL_OPENGL);
    if (!_screen) {
        Log_Printf("Draw_Init: Failure initializing video mode.\n");
        Log_Printf("Draw_Init: SDL Error: %s\n", SDL_GetError());
        return 0;
    }
    SDL_WM_SetCaption(title, nullptr);
    _t_frame = 1000000 / fps;
    _width = width;
    _height = height;
    Draw_SetupGL(width, height);
    return 1;
}

static void Draw_SetTextureFilter(GLint filter) {
    Draw_Flush();
    _tex_filter = filter;
    for (int i = 0; i < _n_textures; i++) {
        glBindTexture(GL_TEXTURE_2D, _textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }
}

static void Draw_RememberTexture(GLuint tex) {
    if (!GROW_RESERVE(_textures, _cap_textures, _n_textures + 1)) return;  // it stays smooth in fullscreen
    _textures[_n_textures++] = tex;
}

// Sets the mode and, in a whole-factor fullscreen, the viewport that scales the picture. The GL
// context and its textures survive a new mode in sdl12-compat; its state is set again all the same.
static int Draw_SetMode(int fullscreen) {
    Draw_Flush();
    DisplayFit fit = Display_FullscreenFit(_desktop_w, _desktop_h, _width, _height);
    int mode_w = _width, mode_h = _height;
    Uint32 flags = SDL_HWSURFACE | SDL_OPENGL;
    _view_x = _view_y = 0;
    _view_k = 1;
    if (fullscreen) {
        flags |= SDL_FULLSCREEN;
        // A mode of the desktop's size is shown one to one; otherwise sdl12-compat scales the
        // 640 x 480 mode to fit with its aspect kept.
        if (fit.k >= 1) {
            mode_w = _desktop_w;
            mode_h = _desktop_h;
            _view_x = fit.x;
            _view_y = fit.y;
            _view_k = fit.k;
        }
    }
    SDL_Surface* screen = SDL_SetVideoMode(mode_w, mode_h, 32, flags);
    if (!screen) {
        Log_Printf("Draw_SetMode: Cannot switch to %s.\n", fullscreen ? "fullscreen" : "a window");
        Log_Printf("Draw_SetMode: SDL Error: %s\n", SDL_GetError());
        _view_x = _view_y = 0;
        _view_k = 1;
        return 0;
    }
    _screen = screen;
    _fullscreen = fullscreen;
    Draw_SetState();
    Draw_SetProjection(_width, _height);
    Draw_SetBlend();
    glViewport(_view_x, _view_y, _width * _view_k, _height * _view_k);
    Draw_SetTextureFilter(_view_k > 1 ? GL_NEAREST : GL_LINEAR);
    glClear(GL_COLOR_BUFFER_BIT);
    return 1;
}

void Draw_ToggleFullscreen() {
    int want = !_fullscreen;
    // If the new mode is refused, the old one is set again so the game keeps a screen.
    if (!Draw_SetMode(want)) Draw_SetMode(!want);
}

int Draw_IsFullscreen() { return _fullscreen; }

void Draw_WindowToScreen(int* x, int* y) {
    if (_view_k <= 1) return;
    int top = _desktop_h - _height * _view_k - _view_y;  // GL counts _view_y from the bottom
    *x = (*x - _view_x) / _view_k;
    *y = (*y - top) / _view_k;
}

void Draw_Clean(unsigned char r, unsigned char g, unsigned char b) {
    Draw_Flush();
    glClearColor(r / 256.0f, g / 256.0f, b / 256.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A 32-bit surface in SDL's default layout (red in bits 16-23) with a real alpha byte on top.
static SDL_Surface* Draw_NewARGBSurface(int w, int h) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
}

static void Draw_SwapRedBlue(SDL_Surface* surf) {
    Uint8* p = static_cast<Uint8*>(surf->pixels);
    for (int row = 0; row < surf->h; row++) {
        Uint8* px = p + row * surf->pitch;
        for (int i = 0; i < surf->w; i++, px += 4) {
            Uint8 t = px[0];
            px[0] = px[2];
            px[2] = t;
        }
    }
}

static void Draw_FlipRows(SDL_Surface* surf) {
    int rowlen = surf->w * 4;
    Uint8* scratch = static_cast<Uint8*>(malloc(rowlen));
    if (!scratch) return;
    Uint8* p = static_cast<Uint8*>(surf->pixels);
    for (int i = 0; i < surf->h / 2; i++) {
        Uint8* a = p + i * surf->pitch;
        Uint8* b = p + (surf->h - 1 - i) * surf->pitch;
        memcpy(scratch, a, rowlen);
        memcpy(a, b, rowlen);
        memcpy(b, scratch, rowlen);
    }
    free(scratch);
}

// Encodes the surface as a BMP in memory; null when memory is out.
static Uint8* Draw_EncodeBmp(SDL_Surface* surf, size_t* size) {
    size_t cap = static_cast<size_t>(surf->pitch) * surf->h + 1024;  // the pixels and any header
    Uint8* buf = static_cast<Uint8*>(malloc(cap));
    if (!buf) return nullptr;
    SDL_RWops* rw = SDL_RWFromMem(buf, static_cast<int>(cap));
    if (!rw || SDL_SaveBMP_RW(surf, rw, 0) != 0) {
        if (rw) SDL_RWclose(rw);
        free(buf);
        return nullptr;
    }
    *size = static_cast<size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    return buf;
}

// Written to a new file beside the old one and renamed over it: a link in its place is replaced,
// never written through, and a full disk leaves the old picture (or none), never a cut one.
static int Draw_WriteShot(const char* filename, SDL_Surface* surf) {
    size_t size = 0;
    Uint8* bmp = Draw_EncodeBmp(surf, &size);
    if (!bmp) return 0;
    char tmp[4096];
    int fd = SafeFile_CreateTemp(filename, tmp, sizeof(tmp));
    int ok = fd >= 0 && SafeFile_WriteClose(fd, bmp, size) && rename(tmp, filename) == 0;
    if (!ok && fd >= 0) remove(tmp);
    free(bmp);
    return ok;
}

// In a whole-factor fullscreen every picture pixel is a k x k block: the shot keeps one of each,
// so it is the same 640 x 480 frame as in a window.
static void Draw_ReadScaled(SDL_Surface* surf) {
    int k = _view_k, w = _width * k, h = _height * k;
    Uint8* big = static_cast<Uint8*>(malloc(static_cast<size_t>(w) * h * 4));
    if (!big) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(_view_x, _view_y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, big);
    Uint8* out = static_cast<Uint8*>(surf->pixels);
    for (int y = 0; y < _height; y++) {
        for (int x = 0; x < _width; x++) {
            memcpy(out + y * surf->pitch + 4 * x, big + (static_cast<size_t>(y) * k * w + x * k) * 4, 4);
        }
    }
    free(big);
}

void Draw_SaveScreenshoot(const char* filename) {
    Draw_Flush();
    SDL_Surface* surf = Draw_NewARGBSurface(_width, _height);
    if (!surf) {
        Log_Printf("Draw_SaveScreenshoot: Out of memory; %s not written.\n", filename);
        return;
    }
    SDL_SetAlpha(surf, SDL_SRCALPHA, 255);
    SDL_LockSurface(surf);
    GLint align, rowlen;
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowlen);
    if (_view_k > 1) {
        Draw_ReadScaled(surf);
    } else {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, surf->pitch / 4);
        glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, surf->pixels);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, align);  // later reads expect GL's own defaults
    glPixelStorei(GL_PACK_ROW_LENGTH, rowlen);
    SDL_UnlockSurface(surf);
    Draw_FlipRows(surf);
    Draw_SwapRedBlue(surf);
    if (!Draw_WriteShot(filename, surf)) Log_Printf("Draw_SaveScreenshoot: Cannot write %s.\n", filename);
    SDL_FreeSurface(surf);
}

// ---- images ----

// Brings a surface of another depth to the red, green, blue, alpha bytes the upload reads,
// opaque, so that a 24-bit or paletted file draws instead of being read past its end.
static SDL_Surface* Draw_ConvertToRGBA(SDL_Surface* src) {
    SDL_Surface* dst = SDL_CreateRGBSurface(SDL_SWSURFACE, src->w, src->h, 32, 0x000000FF, 0x0000FF00,
                                            0x00FF0000, 0xFF000000);
    if (dst) {
        SDL_SetAlpha(src, 0, 255);
        SDL_BlitSurface(src, nullptr, dst, nullptr);
    }
    SDL_FreeSurface(src);
    return dst;
}

SDL_Surface* Draw_LoadSurfaceMem(const Uint8* data, size_t size) {
    BmpInfo bi;
    if (!Bmp_Check(data, size, &bi)) return nullptr;
    SDL_Surface* surf = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
    if (!surf) return nullptr;
    if (surf->format->BytesPerPixel != 4) return Draw_ConvertToRGBA(surf);
    SDL_LockSurface(surf);
    Bmp_RestoreAlpha(surf, data, &bi);
    Draw_SwapRedBlue(surf);
    SDL_UnlockSurface(surf);
    return surf;
}

SDL_Surface* Draw_LoadSurface(const char* filename) {
    char why[512];
    size_t size = 0;
    Uint8* data = SafeFile_ReadAll(filename, BMP_MAX_FILE, &size, nullptr, why, sizeof(why));
    SDL_Surface* surf = nullptr;
    if (!data) {
        SDL_SetError("%s", why);
    } else {
        surf = Draw_LoadSurfaceMem(data, size);
        free(data);
    }
    if (!surf) {
        Log_Printf("Draw_LoadImage: Failure Loading image: %s\n", filename);
        Log_Printf("Draw_LoadImage: SDL Error: %s\n", SDL_GetError());
    }
    return surf;
}

GLuint Draw_UploadGLTexture(SDL_Surface* surf) {
    Draw_Flush();
    GLuint tex;
    glGenTextures(1, &tex);
    Draw_RememberTexture(tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _tex_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _tex_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surf->pitch / 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    SDL_LockSurface(surf);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surf->w, surf->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, surf->pixels);
    SDL_UnlockSurface(surf);
    return tex;
}

// Uploads the surface into a new image and frees it; null (surface freed too) when memory is out.
static DrawImage* Draw_NewImage(DrawImage* img, SDL_Surface* surf) {
    if (!img) {
        Log_Printf("Draw_LoadImage: Out of memory.\n");
        SDL_FreeSurface(surf);
        return nullptr;
    }
    img->w = surf->w;
    img->h = surf->h;
    img->tex = Draw_UploadGLTexture(surf);
    img->x = img->y = 0;
    img->alpha = static_cast<Uint8*>(malloc(static_cast<size_t>(surf->w) * surf->h));
    for (int row = 0; img->alpha && row < surf->h; row++) {
        const Uint8* px = static_cast<const Uint8*>(surf->pixels) + row * surf->pitch;
        for (int i = 0; i < surf->w; i++) img->alpha[row * surf->w + i] = px[4 * i + 3];
    }
    Draw_PutOnPage(&img->copy, surf);
    glBindTexture(GL_TEXTURE_2D, img->tex);  // as the upload left it
    SDL_FreeSurface(surf);
    return img;
}

DrawImg Draw_LoadImage(const char* filename) {
    SDL_Surface* surf = Draw_LoadSurface(filename);
    if (!surf) return nullptr;
    return Draw_NewImage(static_cast<DrawImage*>(malloc(sizeof(DrawImage))), surf);
}

DrawImg Draw_LoadImageMem(const Uint8* data, size_t size) {
    SDL_Surface* surf = Draw_LoadSurfaceMem(data, size);
    if (!surf) return nullptr;
    return Draw_NewImage(static_cast<DrawImage*>(malloc(sizeof(DrawImage))), surf);
}

void Draw_FreeImage(DrawImg img) {
    DrawImage* image = img;
    if (!image) return;
    Draw_Flush();
    for (int i = 0; i < _n_textures; i++) {
        if (_textures[i] != image->tex) continue;
        _textures[i] = _textures[--_n_textures];
        break;
    }
    glDeleteTextures(1, &image->tex);
    Draw_TakeOffPage(&image->copy);
    free(image->alpha);
    free(image);
}

void Draw_GetSize(DrawImg img, int* w, int* h) {
    DrawImage* image = img;
    *w = image->w;
    *h = image->h;
}

void Draw_SetOffset(DrawImg img, int x, int y) {
    DrawImage* image = img;
    image->x = x;
    image->y = y;
}

void Draw_GetOffset(DrawImg img, int* x, int* y) {
    DrawImage* image = img;
    *x = image->x;
    *y = image->y;
}

int Draw_GetAlpha(DrawImg img, int x, int y) {
    DrawImage* image = img;
    if (!image || !image->alpha || x < 0 || y < 0 || x >= image->w || y >= image->h) return 0;
    return image->alpha[y * image->w + x];
}

void Draw_DrawImg(DrawImg img, int x, int y) {
    DrawImage* image = img;
    if (!image) return;  // a picture that failed to load shows nothing
    int x1 = x + image->x;
    int x2 = x1 + image->w;
    int y1 = _height - (y + image->y);
    int y2 = _height - (y + image->y + image->h);
    if (Draw_QuadFromPage(&image->copy, x1, y1, x2, y2, 0, image->w)) return;
    Draw_Quad(image->tex, x1, y1, x2, y2, 0.0f, 1.0f, 0.0f, 1.0f);
}

void Draw_DrawImgPart(DrawImg img, int x, int y, int w, int i) {
    DrawImage* image = img;
    if (!image) return;
    int x1 = x + image->x;
    int x2 = x1 + w;
    int y1 = _height - (y + image->y);
    int y2 = _height - (y + image->y + image->h);
    if (Draw_QuadFromPage(&image->copy, x1, y1, x2, y2, static_cast<long long>(i) * w, w)) return;
    float us = 1.0f / image->w;
    float u1 = i * us * w;
    float u2 = u1 + w * us;
    Draw_Quad(image->tex, x1, y1, x2, y2, u1, u2, 0.0f, 1.0f);
}

// The queue is flushed on both sides, as the scissor applies when quads reach GL. In window pixels
// from the top-left, as everything here; GL's scissor counts in screen pixels from
// the bottom-left, scaled and placed as the viewport is in a whole-factor fullscreen.
void Draw_Clip(int x, int y, int w, int h) {
    Draw_Flush();  // what was queued before was drawn unclipped
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    glEnable(GL_SCISSOR_TEST);
    glScissor(_view_x + x * _view_k, _view_y + (_height - y - h) * _view_k, w * _view_k, h * _view_k);
}

void Draw_Unclip() {
    Draw_Flush();  // what was queued since Draw_Clip is drawn clipped
    glDisable(GL_SCISSOR_TEST);
}

void Draw_FillRect(int x, int y, int w, int h) {
    Draw_Quad(0, x, _height - y, x + w, _height - (y + h), 0.0f, 0.0f, 0.0f, 0.0f);
}

// ---- fonts ----

SDL_Surface* Draw_DefaultFontSurface(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    SDL_Surface* surf = Draw_NewARGBSurface(8 * 256, 8);
    if (!surf) return nullptr;
    SDL_SetAlpha(surf, SDL_SRCALPHA, 255);
    // Red and blue swapped so each pixel's bytes read red, green, blue, alpha for the upload.
    Uint32 color = SDL_MapRGBA(surf->format, b, g, r, a);
    Uint32 color2 = SDL_MapRGBA(surf->format, b, g, r, 0);
    SDL_LockSurface(surf);
    Uint8* pixels = static_cast<Uint8*>(surf->pixels);
    for (int n = 0; n < 256; n++) {
        for (int row = 0; row < 8; row++) {
            Uint32* line = reinterpret_cast<Uint32*>(pixels + row * surf->pitch) + 8 * n;
            unsigned char bits = fontdata_8x8[8 * n + row];
            for (int k = 0; k < 8; k++) line[k] = (bits & (0x80 >> k)) ? color : color2;
        }
    }
    SDL_UnlockSurface(surf);
    return surf;
}

static DrawFont* Draw_NewFont(SDL_Surface* surf, int w, int min, int max) {
    DrawFont* font = static_cast<DrawFont*>(malloc(sizeof(DrawFont)));
    if (!Draw_NewImage(font ? &font->img : nullptr, surf)) {
        free(font);
        return nullptr;
    }
    font->w = w;
    font->h = font->img.h;
    font->min = min;
    font->max = max;
    return font;
}

DrawFnt Draw_DefaultFont(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    SDL_Surface* surf = Draw_DefaultFontSurface(r, g, b, a);
    if (!surf) return nullptr;
    return Draw_NewFont(surf, 8, 0, 256);
}

DrawFnt Draw_DefaultFontScaled(int k, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    if (k < 1) return nullptr;
    SDL_Surface* small = Draw_DefaultFontSurface(r, g, b, a);
    SDL_Surface* surf = small ? Draw_NewARGBSurface(8 * 256 * k, 8 * k) : nullptr;
    if (!surf) {
        if (small) SDL_FreeSurface(small);
        return nullptr;
    }
    SDL_SetAlpha(surf, SDL_SRCALPHA, 255);
    SDL_LockSurface(small);
    SDL_LockSurface(surf);
    // Each glyph pixel becomes a k x k block, so the large letters keep the small ones' exact shape.
    for (int y = 0; y < surf->h; y++) {
        const Uint32* from =
            reinterpret_cast<const Uint32*>(static_cast<Uint8*>(small->pixels) + (y / k) * small->pitch);
        Uint32* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + y * surf->pitch);
        for (int x = 0; x < surf->w; x++) to[x] = from[x / k];
    }
    SDL_UnlockSurface(surf);
    SDL_UnlockSurface(small);
    SDL_FreeSurface(small);
    return Draw_NewFont(surf, 8 * k, 0, 256);
}

DrawFnt Draw_LoadFont(const char* fichero, int min, int max) {
    if (max <= min) {
        Log_Printf("Draw_LoadFont: Empty code range %d to %d: %s\n", min, max, fichero);
        return nullptr;
    }
    SDL_Surface* surf = Draw_LoadSurface(fichero);
    if (!surf) return nullptr;
    return Draw_NewFont(surf, surf->w / (max - min), min, max);
}

void Draw_DrawText(DrawFnt f, const char* text, int x, int y) {
    DrawFont* font = f;
    while (*text) {
        int code = Draw_NextGlyph(&text);
        // Codes below the strip's first cell have no glyph: blank, like those past its end.
        if (code < font->max && code >= font->min)
            Draw_DrawImgPart(&font->img, x, y, font->w, code - font->min);
        x += font->w;
    }
}

int Draw_GlyphOf(unsigned int codepoint) {
    if (codepoint < 0x80 || (codepoint >= 0xA0 && codepoint <= 0xFF)) return static_cast<int>(codepoint);
    if (codepoint == 0x201E) return 0x84;
    if (codepoint == 0x201C) return 0x93;
    if (codepoint == 0x201D) return 0x94;
    return -1;
}

int Draw_NextGlyph(const char** text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*text);
    int more = p[0] >= 0xF0 && p[0] < 0xF8 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC2 ? 1 : 0;
    if (p[0] >= 0xF8) more = 0;
    unsigned int cp = p[0] & (0x3F >> more);
    for (int i = 1; i <= more; i++) {
        if ((p[i] & 0xC0) != 0x80) {  // not a sequence: the byte alone, as Latin-1
            *text += 1;
            return p[0];
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    *text += 1 + more;
    return more ? Draw_GlyphOf(cp) : p[0];
}

int Draw_TextLength(const char* text) {
    int n = 0;
    while (*text) Draw_NextGlyph(&text), n++;
    return n;
}
