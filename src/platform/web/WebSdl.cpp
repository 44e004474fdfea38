// The parts of SDL 1.2 that the browser's SDL (Emscripten's library_sdl.js) lacks or does its own
// way, written here over plain memory so the game's modules call SDL as on the desktop:
// - SDL_SetError, SDL_GetError: the error text the readers below set;
// - SDL_CreateRGBSurface, SDL_FreeSurface, SDL_LockSurface, SDL_UnlockSurface, SDL_SetAlpha,
//   SDL_MapRGBA: software surfaces in memory (the browser's live in a canvas and lose the colour of
//   transparent pixels, which the game's pictures keep for their edges);
// - SDL_AllocRW, SDL_FreeRW, SDL_RWFromConstMem, SDL_RWFromMem, SDL_RWFromFile: streams over memory
//   and files, which the readers need;
// - SDL_LoadBMP_RW, SDL_SaveBMP_RW: its BMP reader only knows files the page decoded as pictures;
// - SDL_LoadWAV_RW, SDL_FreeWAV: it has no WAV reader at all;
// - SDL_QuitSubSystem: its own does nothing but print a line, at every look for a new gamepad.
// - SDL_GetKeyName: its own calls every key "unknown key", so a settings.ini could bind none;
//   these are the desktop's names, so one settings.ini means the same keys on both.
// The readers are tested under node by web/test_readers.cpp.
#include <SDL.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static char _sdl_error[256];

// ---- SDL errors ----

extern "C" void SDL_SetError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(_sdl_error, sizeof(_sdl_error), fmt, ap);
    va_end(ap);
}

extern "C" const char* SDL_GetError() { return _sdl_error; }

// The browser's SDL keeps its parts running and sees new gamepads without a restart.
extern "C" void SDL_QuitSubSystem(Uint32) {}

// ---- key names ----

struct WebSdlKeyName {
    SDL_Keycode sym;
    const char* name;
};

// The keys without a character of their own; the others are called by their character.
static const WebSdlKeyName _key_names[] = {
    {SDLK_BACKSPACE, "backspace"},
    {SDLK_TAB, "tab"},
    {SDLK_CLEAR, "clear"},
    {SDLK_RETURN, "return"},
    {SDLK_PAUSE, "pause"},
    {SDLK_ESCAPE, "escape"},
    {SDLK_SPACE, "space"},
    {SDLK_DELETE, "delete"},
    {SDLK_KP_0, "[0]"},
    {SDLK_KP_1, "[1]"},
    {SDLK_KP_2, "[2]"},
    {SDLK_KP_3, "[3]"},
    {SDLK_KP_4, "[4]"},
    {SDLK_KP_5, "[5]"},
    {SDLK_KP_6, "[6]"},
    {SDLK_KP_7, "[7]"},
    {SDLK_KP_8, "[8]"},
    {SDLK_KP_9, "[9]"},
    {SDLK_KP_PERIOD, "[.]"},
    {SDLK_KP_DIVIDE, "[/]"},
    {SDLK_KP_MULTIPLY, "[*]"},
    {SDLK_KP_MINUS, "[-]"},
    {SDLK_KP_PLUS, "[+]"},
    {SDLK_KP_ENTER, "enter"},
    {SDLK_KP_EQUALS, "equals"},
    {SDLK_UP, "up"},
    {SDLK_DOWN, "down"},
    {SDLK_RIGHT, "right"},
    {SDLK_LEFT, "left"},
    {SDLK_INSERT, "insert"},
    {SDLK_HOME, "home"},
    {SDLK_END, "end"},
    {SDLK_PAGEUP, "page up"},
    {SDLK_PAGEDOWN, "page down"},
    {SDLK_F1, "f1"},
    {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},
    {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},
    {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},
    {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},
    {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},
    {SDLK_F12, "f12"},
    {SDLK_F13, "f13"},
    {SDLK_F14, "f14"},
    {SDLK_F15, "f15"},
    {SDLK_NUMLOCKCLEAR, "numlock"},
    {SDLK_CAPSLOCK, "caps lock"},
    {SDLK_SCROLLLOCK, "scroll lock"},
    {SDLK_RSHIFT, "right shift"},
    {SDLK_LSHIFT, "left shift"},
    {SDLK_RCTRL, "right ctrl"},
    {SDLK_LCTRL, "left ctrl"},
    {SDLK_RALT, "right alt"},
    {SDLK_LALT, "left alt"},
    {SDLK_LGUI, "left super"},
    {SDLK_RGUI, "right super"},
    {SDLK_MODE, "alt gr"},
    {SDLK_HELP, "help"},
    {SDLK_PRINTSCREEN, "print screen"},
    {SDLK_SYSREQ, "sys req"},
    {SDLK_MENU, "menu"},
    {SDLK_POWER, "power"},
    {SDLK_UNDO, "undo"},
};

extern "C" const char* SDL_GetKeyName(SDL_Keycode sym) {
    static char chars[128][2];
    for (const WebSdlKeyName& k : _key_names) {
        if (k.sym == sym) return k.name;
    }
    // Keys make lower-case letters only; a capital is no key.
    if (sym > ' ' && sym < 127 && !(sym >= 'A' && sym <= 'Z')) {
        chars[sym][0] = static_cast<char>(sym);
        return chars[sym];
    }
    return "unknown key";
}

// ---- software surfaces in plain memory ----

static int WebSdl_MaskShift(Uint32 mask, Uint8* loss) {
    int shift = 0, bits = 0;
    if (mask) {
        while (!(mask & 1)) mask >>= 1, shift++;
        while (mask & 1) mask >>= 1, bits++;
    }
    *loss = static_cast<Uint8>(8 - (bits > 8 ? 8 : bits));
    return shift;
}

extern "C" SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int w, int h, int depth, Uint32 rmask,
                                             Uint32 gmask, Uint32 bmask, Uint32 amask) {
    if (w < 0 || h < 0 || (depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
        SDL_SetError("Surface of %d x %d at %d bits cannot be made", w, h, depth);
        return nullptr;
    }
    if (depth == 32 && !rmask && !gmask && !bmask) rmask = 0x00FF0000, gmask = 0x0000FF00, bmask = 0x000000FF;
    SDL_Surface* s = static_cast<SDL_Surface*>(calloc(1, sizeof(SDL_Surface)));
    SDL_PixelFormat* f = static_cast<SDL_PixelFormat*>(calloc(1, sizeof(SDL_PixelFormat)));
    int bpp = depth / 8;
    int pitch = (w * bpp + 3) & ~3;
    void* pixels = calloc(1, static_cast<size_t>(pitch) * h + 1);
    if (!s || !f || !pixels) {
        free(s), free(f), free(pixels);
        SDL_SetError("Out of memory for a %d x %d surface", w, h);
        return nullptr;
    }
    f->BitsPerPixel = static_cast<Uint8>(depth);
    f->BytesPerPixel = static_cast<Uint8>(bpp);
    f->Rmask = rmask, f->Gmask = gmask, f->Bmask = bmask, f->Amask = amask;
    f->Rshift = static_cast<Uint8>(WebSdl_MaskShift(rmask, &f->Rloss));
    f->Gshift = static_cast<Uint8>(WebSdl_MaskShift(gmask, &f->Gloss));
    f->Bshift = static_cast<Uint8>(WebSdl_MaskShift(bmask, &f->Bloss));
    f->Ashift = static_cast<Uint8>(WebSdl_MaskShift(amask, &f->Aloss));
    f->refcount = 1;
    s->flags = flags;
    s->format = f;
    s->w = w, s->h = h, s->pitch = pitch;
    s->pixels = pixels;
    s->clip_rect.w = w, s->clip_rect.h = h;
    s->refcount = 1;
    return s;
}

extern "C" void SDL_FreeSurface(SDL_Surface* s) {
    if (!s) return;
    free(s->pixels);
    free(s->format);
    free(s);
}

extern "C" int SDL_LockSurface(SDL_Surface*) { return 0; }

extern "C" void SDL_UnlockSurface(SDL_Surface*) {}

extern "C" int SDL_SetAlpha(SDL_Surface* s, Uint32 flag, Uint8) {
    s->flags = (s->flags & ~SDL_SRCALPHA) | (flag & SDL_SRCALPHA);
    return 0;
}

extern "C" Uint32 SDL_MapRGBA(const SDL_PixelFormat* f, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    return ((static_cast<Uint32>(r) >> f->Rloss << f->Rshift) & f->Rmask) |
           ((static_cast<Uint32>(g) >> f->Gloss << f->Gshift) & f->Gmask) |
           ((static_cast<Uint32>(b) >> f->Bloss << f->Bshift) & f->Bmask) |
           ((static_cast<Uint32>(a) >> f->Aloss << f->Ashift) & f->Amask);
}

// ---- streams over memory and files ----

static long WebSdl_MemSeek(SDL_RWops* rw, long offset, int whence) {
    Uint8* base = rw->hidden.mem.base;
    Uint8* at = whence == RW_SEEK_SET   ? base
                : whence == RW_SEEK_CUR ? rw->hidden.mem.here
                                        : rw->hidden.mem.stop;
    long size = static_cast<long>(rw->hidden.mem.stop - base);
    long pos = static_cast<long>(at - base) + offset;
    if (pos < 0) pos = 0;
    if (pos > size) pos = size;
    rw->hidden.mem.here = base + pos;
    return pos;
}

static size_t WebSdl_MemRead(SDL_RWops* rw, void* ptr, size_t size, size_t n) {
    if (!size) return 0;
    size_t left = static_cast<size_t>(rw->hidden.mem.stop - rw->hidden.mem.here);
    size_t count = left / size < n ? left / size : n;
    memcpy(ptr, rw->hidden.mem.here, count * size);
    rw->hidden.mem.here += count * size;
    return count;
}

static size_t WebSdl_MemWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t n) {
    if (!size) return 0;
    size_t left = static_cast<size_t>(rw->hidden.mem.stop - rw->hidden.mem.here);
    size_t count = left / size < n ? left / size : n;
    memcpy(rw->hidden.mem.here, ptr, count * size);
    rw->hidden.mem.here += count * size;
    return count;
}

static size_t WebSdl_NoWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

static int WebSdl_FreeClose(SDL_RWops* rw) {
    free(rw);
    return 0;
}

extern "C" SDL_RWops* SDL_AllocRW() { return static_cast<SDL_RWops*>(calloc(1, sizeof(SDL_RWops))); }

extern "C" void SDL_FreeRW(SDL_RWops* rw) { free(rw); }

extern "C" SDL_RWops* SDL_RWFromConstMem(const void* mem, int size) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->seek = WebSdl_MemSeek;
    rw->read = WebSdl_MemRead;
    rw->write = WebSdl_NoWrite;
    rw->close = WebSdl_FreeClose;
    rw->hidden.mem.base = rw->hidden.mem.here = static_cast<Uint8*>(const_cast<void*>(mem));
    rw->hidden.mem.stop = rw->hidden.mem.base + (size > 0 ? size : 0);
    return rw;
}

extern "C" SDL_RWops* SDL_RWFromMem(void* mem, int size) {
    SDL_RWops* rw = SDL_RWFromConstMem(mem, size);
    if (rw) rw->write = WebSdl_MemWrite;
    return rw;
}

static FILE* WebSdl_File(SDL_RWops* rw) { return static_cast<FILE*>(rw->hidden.unknown.data1); }

static long WebSdl_FileSeek(SDL_RWops* rw, long offset, int whence) {
    int w = whence == RW_SEEK_SET ? SEEK_SET : whence == RW_SEEK_CUR ? SEEK_CUR : SEEK_END;
    if (fseek(WebSdl_File(rw), offset, w) != 0) return -1;
    return ftell(WebSdl_File(rw));
}

static size_t WebSdl_FileRead(SDL_RWops* rw, void* ptr, size_t size, size_t n) {
    return fread(ptr, size, n, WebSdl_File(rw));
}

static size_t WebSdl_FileWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t n) {
    return fwrite(ptr, size, n, WebSdl_File(rw));
}

static int WebSdl_FileClose(SDL_RWops* rw) {
    int r = fclose(WebSdl_File(rw)) == 0 ? 0 : -1;
    free(rw);
    return r;
}

extern "C" SDL_RWops* SDL_RWFromFile(const char* name, const char* mode) {
    FILE* f = fopen(name, mode);
    if (!f) {
        SDL_SetError("Couldn't open %s", name);
        return nullptr;
    }
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        fclose(f);
        return nullptr;
    }
    rw->seek = WebSdl_FileSeek;
    rw->read = WebSdl_FileRead;
    rw->write = WebSdl_FileWrite;
    rw->close = WebSdl_FileClose;
    rw->hidden.unknown.data1 = f;
    return rw;
}

// The whole rest of a stream in one block (closed when asked); null with the error set.
static Uint8* WebSdl_ReadAll(SDL_RWops* rw, int freesrc, long* size) {
    if (!rw) return nullptr;
    long start = rw->seek(rw, 0, RW_SEEK_CUR);
    long end = rw->seek(rw, 0, RW_SEEK_END);
    Uint8* buf = nullptr;
    *size = end - start;
    if (start < 0 || *size < 0) {
        SDL_SetError("Stream cannot be measured");
    } else if (rw->seek(rw, start, RW_SEEK_SET) == start && (buf = static_cast<Uint8*>(malloc(*size + 1)))) {
        *size = static_cast<long>(rw->read(rw, buf, 1, *size));
    }
    if (freesrc) rw->close(rw);
    return buf;
}

static Uint32 WebSdl_LE(const Uint8* p, int n) {
    Uint32 v = 0;
    for (int k = n - 1; k >= 0; k--) v = v << 8 | p[k];
    return v;
}

// ---- BMP ----

// The byte of a pixel word under `mask`, widened to 8 bits; `none` when the file has no such mask.
static Uint8 WebSdl_Channel(Uint32 px, Uint32 mask, Uint8 none) {
    if (!mask) return none;
    Uint8 loss;
    int shift = WebSdl_MaskShift(mask, &loss);
    Uint32 v = (px & mask) >> shift;
    int bits = 8 - loss;
    return static_cast<Uint8>(bits >= 8 ? v : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

// 24- and 32-bit files, uncompressed or with bit fields, either row order. The surface holds each
// pixel's bytes as a 32-bit file stores them (blue, green, red, alpha; red in bits 16-23 of the
// word), the fourth byte as the file has it; 24-bit pictures come out opaque.
extern "C" SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* src, int freesrc) {
    long size = 0;
    Uint8* file = WebSdl_ReadAll(src, freesrc, &size);
    if (!file) return nullptr;
    SDL_Surface* surf = nullptr;
    Uint32 hsize = size >= 18 ? WebSdl_LE(file + 14, 4) : 0;
    if (size < 26 || file[0] != 'B' || file[1] != 'M' || (hsize != 12 && hsize < 40) ||
        14 + hsize > 0x7FFFFFFF) {
        SDL_SetError("File is not a Windows BMP file");
    } else {
        int core = hsize == 12;
        Uint32 offset = WebSdl_LE(file + 10, 4);
        long w = core ? WebSdl_LE(file + 18, 2) : static_cast<Sint32>(WebSdl_LE(file + 18, 4));
        long h = core ? WebSdl_LE(file + 20, 2) : static_cast<Sint32>(WebSdl_LE(file + 22, 4));
        int bits = core ? WebSdl_LE(file + 24, 2) : (size >= 30 ? WebSdl_LE(file + 28, 2) : 0);
        Uint32 comp = !core && size >= 34 ? WebSdl_LE(file + 30, 4) : 0;
        int topdown = h < 0;
        if (topdown) h = -h;
        Uint32 rm = 0x00FF0000, gm = 0x0000FF00, bm = 0x000000FF, am = bits == 32 ? 0xFF000000 : 0;
        if (comp == 3 || comp == 6) {  // bit fields: after a 40-byte header, else inside the header
            long at = 14 + 40;
            if (at + (comp == 6 ? 16 : 12) <= size) {
                rm = WebSdl_LE(file + at, 4), gm = WebSdl_LE(file + at + 4, 4),
                bm = WebSdl_LE(file + at + 8, 4);
                am = (comp == 6 || hsize >= 56) && at + 16 <= size ? WebSdl_LE(file + at + 12, 4) : 0;
            }
        }
        long stride = ((w * bits + 31) / 32) * 4;
        if ((bits != 24 && bits != 32) || (comp != 0 && comp != 3 && comp != 6) ||
            (bits == 24 && comp != 0)) {
            SDL_SetError("BMP of %d bits, compression %u, is not read here", bits, comp);
        } else if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || offset > static_cast<Uint32>(size) ||
                   (size - static_cast<long>(offset)) / stride < h) {
            SDL_SetError("BMP of %ld x %ld pixels is damaged or cut short", w, h);
        } else if ((surf =
                        SDL_CreateRGBSurface(0, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))) {
            for (long y = 0; y < h; y++) {
                const Uint8* in = file + offset + (topdown ? y : h - 1 - y) * stride;
                Uint8* out = static_cast<Uint8*>(surf->pixels) + y * surf->pitch;
                for (long x = 0; x < w; x++, out += 4) {
                    if (bits == 24) {
                        out[0] = in[3 * x], out[1] = in[3 * x + 1], out[2] = in[3 * x + 2], out[3] = 255;
                    } else if (comp == 0) {
                        memcpy(out, in + 4 * x, 4);
                    } else {
                        Uint32 px = WebSdl_LE(in + 4 * x, 4);
                        out[0] = WebSdl_Channel(px, bm, 0), out[1] = WebSdl_Channel(px, gm, 0);
                        out[2] = WebSdl_Channel(px, rm, 0), out[3] = WebSdl_Channel(px, am, 255);
                    }
                }
            }
        }
    }
    free(file);
    return surf;
}

// A 32-bit file, bottom row first, the surface's bytes as they are.
extern "C" int SDL_SaveBMP_RW(SDL_Surface* surf, SDL_RWops* dst, int freedst) {
    if (!dst) return -1;
    Uint8 head[54] = {'B', 'M'};
    Uint32 data = static_cast<Uint32>(surf->w) * surf->h * 4;
    Uint32 fields[][2] = {{2, 54 + data},
                          {10, 54},
                          {14, 40},
                          {18, static_cast<Uint32>(surf->w)},
                          {22, static_cast<Uint32>(surf->h)},
                          {34, data}};
    for (auto& fld : fields) {
        for (int k = 0; k < 4; k++) head[fld[0] + k] = static_cast<Uint8>(fld[1] >> (8 * k));
    }
    head[26] = 1, head[28] = 32;
    int ok = dst->write(dst, head, sizeof(head), 1) == 1;
    for (int y = surf->h - 1; ok && y >= 0; y--) {
        ok = dst->write(dst, static_cast<Uint8*>(surf->pixels) + y * surf->pitch, surf->w * 4, 1) == 1;
    }
    if (freedst) dst->close(dst);
    return ok ? 0 : -1;
}

// ---- WAV ----

// Uncompressed PCM: the format as the file states it and a copy of its samples.
extern "C" SDL_AudioSpec* SDL_LoadWAV_RW(SDL_RWops* src, int freesrc, SDL_AudioSpec* spec, Uint8** buf,
                                         Uint32* len) {
    long size = 0;
    Uint8* file = WebSdl_ReadAll(src, freesrc, &size);
    if (!file) return nullptr;
    long pos = size >= 12 && !memcmp(file, "RIFF", 4) && !memcmp(file + 8, "WAVE", 4) ? 12
               : size >= 4 && !memcmp(file, "WAVE", 4)                                ? 4
                                                                                      : -1;
    const Uint8* fmt = nullptr;
    const Uint8* data = nullptr;
    Uint32 datalen = 0;
    while (pos >= 0 && pos + 8 <= size) {
        Uint32 clen = WebSdl_LE(file + pos + 4, 4);
        if (clen > static_cast<Uint32>(size - pos - 8)) clen = static_cast<Uint32>(size - pos - 8);
        if (!memcmp(file + pos, "fmt ", 4) && clen >= 16) fmt = file + pos + 8;
        if (!memcmp(file + pos, "data", 4) && !data) data = file + pos + 8, datalen = clen;
        pos += 8 + clen + (clen & 1);
    }
    SDL_AudioSpec* result = nullptr;
    if (pos < 0) {
        SDL_SetError("Unrecognized file type (not WAVE)");
    } else if (!fmt || !data) {
        SDL_SetError(fmt ? "No data chunk in WAVE file" : "No fmt chunk in WAVE file");
    } else if (WebSdl_LE(fmt, 2) != 1) {
        SDL_SetError("Unknown WAVE data format: 0x%.4x", WebSdl_LE(fmt, 2));
    } else if (!(*buf = static_cast<Uint8*>(malloc(datalen + 1)))) {
        SDL_SetError("Out of memory");
    } else {
        int bits = WebSdl_LE(fmt + 14, 2);
        memset(spec, 0, sizeof(*spec));
        spec->freq = static_cast<int>(WebSdl_LE(fmt + 4, 4));
        spec->channels = static_cast<Uint8>(WebSdl_LE(fmt + 2, 2));
        spec->format = bits == 16 ? AUDIO_S16LSB : bits == 8 ? AUDIO_U8 : 0;
        spec->samples = 4096;
        memcpy(*buf, data, datalen);
        *len = datalen;
        result = spec;
    }
    free(file);
    return result;
}

extern "C" void SDL_FreeWAV(Uint8* buf) { free(buf); }
