// The browser platform's own BMP and WAV readers and its BMP writer, run under node: the layouts the
// game's files use, the ones other painting programs write, and damaged files; and its key names.
#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Log.h"

static int _failures = 0;

#define CHECK(cond, what)                                                 \
    do {                                                                  \
        if (!(cond)) {                                                    \
            Log_Printf("FAIL %s: %s (line %d)\n", what, #cond, __LINE__); \
            _failures++;                                                  \
        }                                                                 \
    } while (0)

typedef std::vector<Uint8> Bytes;

static void Put(Bytes* b, size_t at, Uint32 v, int n) {
    if (b->size() < at + n) b->resize(at + n);
    for (int k = 0; k < n; k++) (*b)[at + k] = static_cast<Uint8>(v >> (8 * k));
}

// A BMP with a 40-byte header (or 108 with `v4`), bit fields when masks are given, rows as stored.
static Bytes Bmp(int w, int h, int bits, const Bytes& rows, const Uint32* masks = nullptr, int v4 = 0) {
    Bytes b;
    Uint32 hsize = v4 ? 108 : 40;
    Uint32 off = 14 + hsize + (masks && !v4 ? 12 : 0);
    Put(&b, 0, 'B' | 'M' << 8, 2);
    Put(&b, 2, off + static_cast<Uint32>(rows.size()), 4);
    Put(&b, 10, off, 4);
    Put(&b, 14, hsize, 4);
    Put(&b, 18, static_cast<Uint32>(w), 4);
    Put(&b, 22, static_cast<Uint32>(h), 4);
    Put(&b, 26, 1, 2);
    Put(&b, 28, bits, 2);
    Put(&b, 30, masks ? 3 : 0, 4);
    b.resize(off);
    if (masks) {
        for (int i = 0; i < (v4 ? 4 : 3); i++) Put(&b, 54 + 4 * i, masks[i], 4);
    }
    b.resize(off);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

static SDL_Surface* Load(const Bytes& b) {
    return SDL_LoadBMP_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1);
}

// The surface's bytes, row by row from the top, 4 a pixel.
static Bytes Pixels(SDL_Surface* s) {
    Bytes out;
    for (int y = 0; y < s->h; y++) {
        const Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        out.insert(out.end(), row, row + 4 * s->w);
    }
    return out;
}

static void TestBmp() {
    // 2 x 2, bottom row first in the file: the top row comes out first, each pixel's bytes as stored.
    Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 30, 40, 50, 60, 70, 0};
    SDL_Surface* s = Load(Bmp(2, 2, 32, rows));
    CHECK(s && s->w == 2 && s->h == 2 && s->format->BytesPerPixel == 4, "32-bit");
    if (s) CHECK(Pixels(s) == Bytes({10, 20, 30, 40, 50, 60, 70, 0, 1, 2, 3, 4, 5, 6, 7, 8}), "32-bit bytes");
    SDL_FreeSurface(s);

    s = Load(Bmp(2, -2, 32, rows));
    if (s) CHECK(Pixels(s) == rows, "top-down rows stay in order");
    CHECK(s, "top-down");
    SDL_FreeSurface(s);

    Bytes zero_alpha = {9, 9, 9, 0, 8, 8, 8, 0};
    s = Load(Bmp(2, 1, 32, zero_alpha));
    if (s) CHECK(Pixels(s) == zero_alpha, "alpha 0 everywhere stays 0");
    SDL_FreeSurface(s);

    // 24-bit rows are padded to 4 bytes; the pixels come out opaque.
    s = Load(Bmp(3, 1, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));
    if (s) CHECK(Pixels(s) == Bytes({1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}), "24-bit");
    CHECK(s, "24-bit loads");
    SDL_FreeSurface(s);

    // Bit fields: the game's own files (a 108-byte header, the usual masks), and red and blue
    // exchanged, which comes out as blue, green, red, alpha all the same.
    const Uint32 usual[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const Uint32 swapped[] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    Bytes px = {10, 20, 30, 40};
    s = Load(Bmp(1, 1, 32, px, usual, 1));
    if (s) CHECK(Pixels(s) == px, "v4 bit fields");
    SDL_FreeSurface(s);
    s = Load(Bmp(1, 1, 32, px, swapped, 1));
    if (s) CHECK(Pixels(s) == Bytes({30, 20, 10, 40}), "red and blue masks exchanged");
    SDL_FreeSurface(s);
    s = Load(Bmp(1, 1, 32, px, usual, 0));  // masks after a 40-byte header: no alpha mask there
    if (s) CHECK(Pixels(s) == Bytes({10, 20, 30, 255}), "40-byte header with three masks");
    SDL_FreeSurface(s);

    struct Bad {
        const char* what;
        Bytes file;
        const char* error;
    } bad[] = {
        {"cut short", Bmp(4, 4, 32, Bytes(20)), "damaged"},
        {"not a BMP",
         Bytes({'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "not a Windows BMP"},
        {"8 bits", Bmp(1, 1, 8, Bytes(4)), "not read here"},
        {"no width", Bmp(0, 1, 32, Bytes(4)), "damaged"},
        {"huge", Bmp(100000, 100000, 32, Bytes(4)), "damaged"},
        {"empty", Bytes(), "not a Windows BMP"},
    };
    for (const Bad& c : bad) {
        SDL_Surface* got = Load(c.file);
        CHECK(!got, c.what);
        CHECK(strstr(SDL_GetError(), c.error), c.what);
        SDL_FreeSurface(got);
    }

    // What the screenshot writes reads back the same, through a file or a block of memory; a block
    // too small takes what fits and the write fails.
    SDL_Surface* shot = SDL_CreateRGBSurface(0, 3, 2, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    for (int i = 0; i < 24; i++) static_cast<Uint8*>(shot->pixels)[i] = static_cast<Uint8>(i * 10);
    CHECK(SDL_SaveBMP_RW(shot, SDL_RWFromFile("/shot.bmp", "wb"), 1) == 0, "screenshot written");
    s = SDL_LoadBMP_RW(SDL_RWFromFile("/shot.bmp", "rb"), 1);
    CHECK(s && Pixels(s) == Pixels(shot), "screenshot reads back");
    SDL_FreeSurface(s);
    Bytes mem(200);
    SDL_RWops* rw = SDL_RWFromMem(mem.data(), static_cast<int>(mem.size()));
    CHECK(SDL_SaveBMP_RW(shot, rw, 0) == 0, "screenshot into memory");
    mem.resize(rw->seek(rw, 0, RW_SEEK_CUR));
    rw->close(rw);
    CHECK(mem.size() == 54 + 24, "screenshot's size");
    s = Load(mem);
    CHECK(s && Pixels(s) == Pixels(shot), "screenshot from memory reads back");
    SDL_FreeSurface(s);
    Bytes small(60);
    CHECK(SDL_SaveBMP_RW(shot, SDL_RWFromMem(small.data(), 60), 1) != 0, "screenshot into too little memory");
    SDL_FreeSurface(shot);
}

static Bytes Chunk(const char* id, const Bytes& body, Uint32 claim = 0) {
    Bytes b(id, id + 4);
    Put(&b, 4, claim ? claim : static_cast<Uint32>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}

static Bytes Fmt(int tag, int channels, Uint32 rate, int bits) {
    Bytes f;
    Put(&f, 0, tag, 2);
    Put(&f, 2, channels, 2);
    Put(&f, 4, rate, 4);
    Put(&f, 8, rate * channels * bits / 8, 4);
    Put(&f, 12, channels * bits / 8, 2);
    Put(&f, 14, bits, 2);
    return f;
}

static Bytes Riff(const Bytes& chunks) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    Put(&b, 4, static_cast<Uint32>(chunks.size() + 4), 4);
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

static Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

static int LoadWav(const Bytes& b, SDL_AudioSpec* spec, Bytes* samples) {
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1, spec, &buf, &len))
        return 0;
    samples->assign(buf, buf + len);
    SDL_FreeWAV(buf);
    return 1;
}

static void TestWav() {
    Bytes data = {1, 2, 3, 4, 5, 6};
    Bytes fmt = Chunk("fmt ", Fmt(1, 1, 44100, 16));
    SDL_AudioSpec spec;
    Bytes got;
    // A chunk the reader does not know comes first: it is stepped over, odd length and all.
    CHECK(LoadWav(Riff(Cat(Cat(Chunk("LIST", {7, 7, 7}), fmt), Chunk("data", data))), &spec, &got), "PCM");
    CHECK(spec.freq == 44100 && spec.channels == 1 && spec.format == AUDIO_S16LSB, "PCM format");
    CHECK(got == data, "PCM samples");

    Bytes bare = Cat(Bytes({'W', 'A', 'V', 'E'}), Cat(fmt, Chunk("data", data)));
    CHECK(LoadWav(bare, &spec, &got) && got == data, "no RIFF header");

    Bytes stereo8 = Riff(Cat(Chunk("fmt ", Fmt(1, 2, 22050, 8)), Chunk("data", data)));
    CHECK(LoadWav(stereo8, &spec, &got), "8-bit stereo loads");
    CHECK(spec.freq == 22050 && spec.channels == 2 && spec.format == AUDIO_U8,
          "8-bit stereo, as the file says");

    // A data chunk claiming more than the file holds gives what is there.
    Bytes cut = Riff(Cat(fmt, Chunk("data", data, 1000)));
    CHECK(LoadWav(cut, &spec, &got) && got == data, "claim cut to the file");

    struct Bad {
        const char* what;
        Bytes file;
        const char* error;
    } bad[] = {
        {"no data", Riff(fmt), "No data chunk"},
        {"no fmt", Riff(Chunk("data", data)), "No fmt chunk"},
        {"float", Riff(Cat(Chunk("fmt ", Fmt(3, 1, 44100, 32)), Chunk("data", data))),
         "Unknown WAVE data format"},
        {"not a WAV", Bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}), "not WAVE"},
        {"empty", Bytes(), "not WAVE"},
    };
    for (const Bad& c : bad) {
        CHECK(!LoadWav(c.file, &spec, &got), c.what);
        CHECK(strstr(SDL_GetError(), c.error), c.what);
    }
}

// The desktop's names (a settings.ini means the same keys on both), and none for what is no key.
static void TestKeyNames() {
    struct Name {
        SDL_Keycode sym;
        const char* name;
    } names[] = {
        {SDLK_UP, "up"},
        {SDLK_LEFT, "left"},
        {SDLK_SPACE, "space"},
        {SDLK_RETURN, "return"},
        {SDLK_BACKSPACE, "backspace"},
        {SDLK_DELETE, "delete"},
        {SDLK_KP_ENTER, "enter"},
        {SDLK_KP_0, "[0]"},
        {SDLK_KP_MINUS, "[-]"},
        {SDLK_F12, "f12"},
        {SDLK_PAGEDOWN, "page down"},
        {SDLK_LSHIFT, "left shift"},
        {SDLK_RALT, "right alt"},
        {SDLK_a, "a"},
        {SDLK_z, "z"},
        {SDLK_0, "0"},
        {SDLK_COMMA, ","},
        {SDLK_BACKQUOTE, "`"},
        {0, "unknown key"},
        {'A', "unknown key"},
        {-5, "unknown key"},
        {SDLK_UNKNOWN | SDLK_SCANCODE_MASK, "unknown key"},
    };
    for (const Name& n : names) {
        const char* got = SDL_GetKeyName(n.sym);
        if (!got || strcmp(got, n.name) != 0) {
            Log_Printf("FAIL key %d is called \"%s\", not \"%s\"\n", n.sym, got ? got : "(null)", n.name);
            _failures++;
        }
    }
    // A name stays as it was when another key is named after it.
    const char* a = SDL_GetKeyName(SDLK_a);
    SDL_GetKeyName(SDLK_b);
    CHECK(strcmp(a, "a") == 0, "a character's name is its own");
}

int main() {
    TestBmp();
    TestWav();
    TestKeyNames();
    Log_Printf("%s: %d failures\n", _failures ? "FAIL" : "ok", _failures);
    return _failures ? 1 : 0;
}
