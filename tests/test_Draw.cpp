#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Draw.h"
#include "DrawLoop.h"
#include "Platform.h"
#include "test_support.h"

struct Rgba {
    int r, g, b, a;
};

// The pixel at window position (x, y), y counted from the top.
static Rgba ReadPixel(int x, int y) {
    unsigned char p[4];
    Draw_Flush();
    glReadPixels(x, _height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

static std::vector<uint8_t> Solid(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; i++) px.insert(px.end(), {b, g, r, a});
    return px;
}

class DrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenTestWindow();
        Draw_Clean(0, 0, 0);
        Draw_SetColor(1, 1, 1, 1);
    }
    // The pictures Load made are freed when the test ends, so a leak check sees only real leaks.
    void TearDown() override {
        for (DrawImg img : loaded) Draw_FreeImage(img);
    }
    DrawImg Load(const std::string& name, int w, int h, const std::vector<uint8_t>& px) {
        ScratchDir dir("draw-" + name);
        WriteFile("img.bmp", MakeBmp32(w, h, px));
        DrawImg img = Draw_LoadImage("img.bmp");
        if (img) loaded.push_back(img);
        return img;
    }
    std::vector<DrawImg> loaded;
};

TEST_F(DrawTest, image_with_offset_covers_exactly_its_rectangle) {
    DrawImg img = Load("offset", 6, 5, Solid(6, 5, 0, 0, 255, 255));
    ASSERT_NE(img, nullptr);
    Draw_SetOffset(img, -16, -48);
    Draw_DrawImg(img, 100, 100);
    for (int y = 50; y < 59; y++) {
        for (int x = 82; x < 92; x++) {
            bool inside = x >= 84 && x <= 89 && y >= 52 && y <= 56;
            EXPECT_EQ(ReadPixel(x, y).r, inside ? 255 : 0) << x << "," << y;
        }
    }
}

TEST_F(DrawTest, slice_one_of_a_strip_shows_its_right_half) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 64; x++) {
            if (x < 32)
                px.insert(px.end(), {0, 255, 0, 255});
            else
                px.insert(px.end(), {255, 0, 0, 255});
        }
    }
    DrawImg img = Load("slice", 64, 4, px);
    Draw_DrawImgPart(img, 10, 10, 32, 1);
    for (int x = 10; x < 42; x++) {
        Rgba p = ReadPixel(x, 11);
        EXPECT_EQ(p.b, 255) << x;
        EXPECT_EQ(p.g, 0) << x;
    }
    EXPECT_EQ(ReadPixel(42, 11).b, 0);
}

TEST_F(DrawTest, tint_multiplies_and_alpha_blends) {
    DrawImg img = Load("tint", 4, 4, Solid(4, 4, 255, 255, 255, 255));
    Draw_SetColor(0.5f, 1.0f, 0.25f, 1.0f);
    Draw_DrawImg(img, 0, 0);
    Rgba p = ReadPixel(1, 1);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.g, 255);
    EXPECT_NEAR(p.b, 64, 1);
    Draw_SetColor(1, 1, 1, 0.5f);
    Draw_DrawImg(img, 10, 0);
    EXPECT_NEAR(ReadPixel(11, 1).g, 128, 1);
}

TEST_F(DrawTest, bmp_bytes_become_red_green_blue_alpha_texels) {
    ScratchDir dir("draw-bytes");
    WriteFile("px.bmp", MakeBmp32(1, 1, {10, 20, 30, 40}));
    SDL_Surface* surf = Draw_LoadSurface("px.bmp");
    ASSERT_NE(surf, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(surf->pixels);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{30, 20, 10, 40}));
    SDL_FreeSurface(surf);
}

TEST_F(DrawTest, a_24_bit_bmp_is_drawn_opaque_instead_of_read_past_its_end) {
    ScratchDir dir("draw-24");
    std::string bmp = MakeBmp32(2, 1, {1, 2, 3, 0, 4, 5, 6, 0});
    // Rewrite as 24 bits: 6 bytes of pixels, padded to 8.
    std::string px24 = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8);
    std::string s = bmp.substr(0, 54) + px24;
    s[28] = 24;
    s[2] = static_cast<char>(s.size());
    WriteFile("rgb.bmp", s);
    SDL_Surface* surf = Draw_LoadSurface("rgb.bmp");
    ASSERT_NE(surf, nullptr);
    ASSERT_EQ(surf->format->BytesPerPixel, 4);
    const uint8_t* p = static_cast<const uint8_t*>(surf->pixels);
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{3, 2, 1, 255, 6, 5, 4, 255}));
    SDL_FreeSurface(surf);
}

TEST_F(DrawTest, loader_failures_are_reported_and_harmless) {
    LogCapture cap;
    DrawImg img = Draw_LoadImage("no/such/picture.bmp");
    DrawFnt fnt = Draw_LoadFont("no/such/font.bmp", 32, 127);
    DrawFnt empty = Draw_LoadFont("no/such/font.bmp", 40, 40);
    std::string out = cap.Finish();
    EXPECT_EQ(img, nullptr);
    EXPECT_EQ(fnt, nullptr);
    EXPECT_EQ(empty, nullptr);
    EXPECT_NE(out.find("Draw_LoadImage: Failure Loading image: no/such/picture.bmp\n"
                       "Draw_LoadImage: SDL Error: "),
              std::string::npos)
        << out;
    Draw_DrawImg(nullptr, 10, 10);  // a picture that never loaded draws nothing
    EXPECT_EQ(ReadPixel(10, 10).r, 0);
}

// The 8 x 8 cell at (x, y) as the rows of a glyph, one bit a lit pixel.
static std::vector<int> ReadCell(int x, int y) {
    std::vector<int> rows;
    for (int r = 0; r < 8; r++) {
        int bits = 0;
        for (int k = 0; k < 8; k++) bits |= (ReadPixel(x + k, y + r).r > 127) << (7 - k);
        rows.push_back(bits);
    }
    return rows;
}

TEST_F(DrawTest, built_in_font_draws_its_glyphs_exactly_and_advances_by_eight) {
    DrawFnt f = Draw_DefaultFont(255, 255, 255, 255);
    Draw_DrawText(f, "A!g\x18\n\x80 A", 16, 16);
    const std::vector<int> A = {0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0, 0};
    const std::vector<int> blank(8, 0);
    EXPECT_EQ(ReadCell(16, 16), A);
    EXPECT_EQ(ReadCell(24, 16), (std::vector<int>{0x18, 0x18, 0x18, 0x18, 0x18, 0, 0x18, 0}));
    EXPECT_EQ(ReadCell(32, 16), (std::vector<int>{0, 0x3E, 0x66, 0x66, 0x3E, 0x06, 0x3C, 0}));
    EXPECT_EQ(ReadCell(40, 16), (std::vector<int>{0, 0, 0x10, 0x38, 0x7C, 0xFE, 0, 0}));
    EXPECT_EQ(ReadCell(48, 16), blank);  // newline: a blank cell, same line
    EXPECT_EQ(ReadCell(56, 16), blank);  // code 128
    EXPECT_EQ(ReadCell(64, 16), blank);  // space
    EXPECT_EQ(ReadCell(72, 16), A);
    EXPECT_EQ(ReadCell(16, 24), blank);  // nothing on the next line
}

TEST_F(DrawTest, text_takes_the_current_colour) {
    DrawFnt f = Draw_DefaultFont(255, 255, 255, 255);
    Draw_SetColor(1, 1, 0, 1);
    Draw_DrawText(f, "A", 0, 0);
    Rgba p = ReadPixel(2, 0);  // row 0 of A: 3C, pixels 2..5
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);
}

TEST_F(DrawTest, font_strip_from_a_file_divides_into_cells) {
    ScratchDir dir("draw-font");
    WriteFile("font.bmp", MakeBmp32(760, 8, Solid(760, 8, 255, 255, 255, 255)));
    DrawFnt f = Draw_LoadFont("font.bmp", 32, 127);
    ASSERT_NE(f, nullptr);
    Draw_DrawText(f,
                  "\x7F"
                  "A",
                  0, 0);  // 127 is past the strip: blank, but still advances
    EXPECT_EQ(ReadPixel(3, 3).r, 0);
    EXPECT_EQ(ReadPixel(8, 3).r, 255);
    EXPECT_EQ(ReadPixel(15, 3).r, 255);
    EXPECT_EQ(ReadPixel(16, 3).r, 0);
}

TEST_F(DrawTest, screenshot_is_top_row_first_in_file_byte_order) {
    ScratchDir dir("draw-shot");
    DrawImg red = Load("shot-red", 2, 1, Solid(2, 1, 0, 0, 255, 255));
    DrawImg green = Load("shot-green", 2, 1, Solid(2, 1, 0, 255, 0, 255));
    Draw_DrawImg(red, 0, 0);
    Draw_DrawImg(green, 0, _height - 1);
    Draw_SaveScreenshoot("shot.bmp");

    SDL_Surface* s = SDL_LoadBMP("shot.bmp");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 480);
    EXPECT_EQ(s->format->BitsPerPixel, 32);
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<Uint32*>(s->pixels)[0], s->format, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), (std::vector<int>{255, 0, 0}));
    SDL_GetRGB(static_cast<Uint32*>(s->pixels)[479 * s->pitch / 4], s->format, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), (std::vector<int>{0, 255, 0}));

    // The file itself stores blue, green, red, alpha; its last row is the window's top row.
    std::string file = ReadFile("shot.bmp");
    uint32_t off;
    memcpy(&off, &file[10], 4);
    size_t top_left = off + 479 * 640 * 4;
    const uint8_t* px = reinterpret_cast<const uint8_t*>(file.data()) + top_left;
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{0, 0, 255, 255}));
    SDL_FreeSurface(s);
}

// ---- frame-loop accounting ----

static int _steps;
static int _stop_after;
static int CountingProc() { return ++_steps < _stop_after; }

TEST(FrameLoop, runs_the_steps_its_accumulator_pays_for) {
    OpenTestWindow();
    struct Case {
        int64_t acc_before, elapsed;
        int steps;
        int64_t acc_after;
    } cases[] = {
        {0, 16666, 0, 16666},                           // exactly one period is not enough
        {0, 16667, 1, 1},                               // one microsecond more is
        {2000000, 0, 3, 2},                             // a stall is capped: three steps, 2 us left
        {0, 49998, 2, 16666}, {-100, 16766, 0, 16666},  // no lower bound
    };
    for (const Case& c : cases) {
        _steps = 0;
        _stop_after = 1000;
        int64_t acc = c.acc_before;
        int done = 0;
        Draw_LoopSteps(&acc, &done, c.elapsed, CountingProc);
        EXPECT_EQ(_steps, c.steps) << c.acc_before << "+" << c.elapsed;
        EXPECT_EQ(acc, c.acc_after);
        EXPECT_EQ(done, 0);
    }
}

TEST(FrameLoop, a_slower_game_runs_that_share_of_the_steps_in_the_same_real_time) {
    OpenTestWindow();
    struct Case {
        int speed, steps;  // in one second of frames 1/60 s apart
    } cases[] = {{100, 60}, {90, 54}, {70, 42}, {50, 30}};
    for (const Case& c : cases) {
        Draw_SetSpeed(c.speed);
        _steps = 0;
        _stop_after = 1000;
        int64_t acc = 0;
        int done = 0;
        for (int frame = 0; frame < 60; frame++) Draw_LoopSteps(&acc, &done, 16667, CountingProc);
        EXPECT_NEAR(_steps, c.steps, 1) << c.speed << "%";
        // A stall owes as many steps at most as at full speed.
        _steps = 0;
        acc = 0;
        Draw_LoopSteps(&acc, &done, 2000000, CountingProc);
        EXPECT_EQ(_steps, 3) << c.speed << "%";
    }
    Draw_SetSpeed(100);
}

TEST(FrameLoop, a_proc_that_ends_skips_the_rest_of_its_steps) {
    OpenTestWindow();
    _steps = 0;
    _stop_after = 1;
    int64_t acc = 50000;
    int done = 0;
    Draw_LoopSteps(&acc, &done, 0, CountingProc);
    EXPECT_EQ(_steps, 1);
    EXPECT_EQ(done, 1);
}

static int _draws, _draws_at_stop;
static int StopProc() {
    _steps++;
    _draws_at_stop = _draws;
    return 0;
}
static void CountingDraw() { _draws++; }

TEST(FrameLoop, ends_after_drawing_the_frame_in_which_proc_said_stop) {
    OpenTestWindow();
    _steps = _draws = 0;
    Draw_Loop(StopProc, CountingDraw);
    EXPECT_EQ(_steps, 1);
    EXPECT_EQ(_draws, _draws_at_stop + 1);
}

TEST(FrameLoop, a_close_request_runs_no_step_and_draws_once) {
    OpenTestWindow();
    _steps = _draws = 0;
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Draw_Loop(StopProc, CountingDraw);
    EXPECT_EQ(_steps, 0);
    EXPECT_EQ(_draws, 1);
}

TEST(FrameLoop, clear_divides_by_256) {
    OpenTestWindow();
    Draw_Clean(255, 255, 255);
    float c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[0], 0.99609375f);
    Draw_Clean(0, 0, 0);
}

// Files the fuzzer found troublesome: each loads as a 32-bit picture or is refused with the two lines.
TEST_F(DrawTest, damaged_pictures_found_by_fuzzing_load_or_are_refused) {
    std::string dir = std::string(GAME_SOURCE_DIR) + "/tests/regress/image/";
    struct Case {
        const char* name;
        bool refused;
    } cases[] = {{"huge-claimed-size.bmp", true},
                 // 25 bytes: a 12-byte header cut short, claiming 65535 x 65535 at 32 bits
                 {"os2-header-cut-short-65535-square.bmp", true},
                 // 64 bytes of RLE8 claiming 8192 x 8192
                 {"rle8-claims-8192-square.bmp", true}};
    for (const Case& c : cases) {
        const char* name = c.name;
        LogCapture cap;
        SDL_Surface* s = Draw_LoadSurface((dir + name).c_str());
        std::string out = cap.Finish();
        EXPECT_EQ(s == nullptr, c.refused) << name;
        if (s) {
            EXPECT_EQ(s->format->BytesPerPixel, 4) << name;
            SDL_FreeSurface(s);
        } else {
            EXPECT_NE(out.find("Draw_LoadImage: Failure Loading image: "), std::string::npos) << name;
            EXPECT_NE(out.find("Draw_LoadImage: SDL Error: "), std::string::npos) << name;
        }
    }
}

// Headers that disagree with each other or with the file are refused before anything is allocated;
// the largest picture allowed still loads.
TEST_F(DrawTest, pictures_whose_headers_do_not_match_the_file_are_refused) {
    auto with = [](std::string bmp, size_t at, uint32_t v, int bytes) {
        char le[4];
        for (int k = 0; k < bytes; k++) le[k] = static_cast<char>(v >> (8 * k));
        return bmp.replace(at, bytes, le, bytes);
    };
    std::string good = MakeBmp32(2, 2, Solid(2, 2, 1, 2, 3, 4));
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"good", good, true},
        {"pixels cut short", good.substr(0, good.size() - 1), false},
        {"unknown header size", with(good, 14, 41, 4), false},
        {"pixel data past the end", with(good, 10, 4000, 4), false},
        {"8 bits with bitfields", with(with(good, 28, 8, 2), 30, 3, 4), false},
        {"wider than 4096", with(good, 18, 4097, 4), false},
        {"more pixels than 2048 x 2048", with(with(good, 18, 2049, 4), 22, 2048, 4), false},
        {"4096 x 1, the widest", MakeBmp32(4096, 1, Solid(4096, 1, 0, 0, 0, 255)), true},
        {"header only", good.substr(0, 20), false},
    };
    for (const Case& c : cases) {
        ScratchDir dir("draw-headers");
        WriteFile("p.bmp", c.bytes);
        LogCapture cap;
        SDL_Surface* s = Draw_LoadSurface("p.bmp");
        std::string out = cap.Finish();
        EXPECT_EQ(s != nullptr, c.loads) << c.what << ": " << out;
        if (s) SDL_FreeSurface(s);
        if (!c.loads) {
            EXPECT_NE(out.find("Draw_LoadImage: SDL Error: "), std::string::npos) << c.what;
        }
    }
}

// SDL takes an all-zero alpha channel in a plain 32-bit file for none at all; ours is kept.
TEST_F(DrawTest, a_32_bit_picture_with_all_alpha_zero_draws_fully_transparent) {
    ScratchDir dir("draw-alpha0");
    WriteFile("clear.bmp", MakeBmp32(2, 2, Solid(2, 2, 255, 255, 255, 0)));
    SDL_Surface* surf = Draw_LoadSurface("clear.bmp");
    ASSERT_NE(surf, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(surf->pixels);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 255, 255, 0}));
    SDL_FreeSurface(surf);
    DrawImg img = Draw_LoadImage("clear.bmp");
    ASSERT_NE(img, nullptr);
    Draw_DrawImg(img, 20, 20);
    EXPECT_EQ(ReadPixel(20, 20).r, 0);
    EXPECT_EQ(ReadPixel(21, 21).g, 0);
    Draw_FreeImage(img);
}

TEST_F(DrawTest, a_screenshot_leaves_the_pack_state_as_it_found_it) {
    ScratchDir dir("draw-pack");
    Draw_SaveScreenshoot("shot.bmp");
    GLint rowlen = -1, align = -1;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowlen);
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    EXPECT_EQ(rowlen, 0);
    EXPECT_EQ(align, 4);
}

// ---- batching ----

static std::vector<uint8_t> ReadWindow() {
    std::vector<uint8_t> px(static_cast<size_t>(_width) * _height * 4);
    Draw_Flush();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return px;
}

// Two pictures with graded alpha, text, rectangles and tints, overlapping so that the order across
// textures shows: whatever runs the batch merges, the picture is that of one quad at a time.
static void DrawMixed(DrawImg a, DrawImg b, DrawFnt f) {
    Draw_Clean(20, 40, 60);
    for (int i = 0; i < 12; i++) {
        Draw_SetColor(1.0f - i * 0.07f, 0.3f + i * 0.05f, 0.5f, 0.2f + i * 0.06f);
        Draw_DrawImg(i % 3 ? a : b, 10 + 9 * i, 20 + 3 * i);
        Draw_DrawImgPart(a, 200 + 5 * i, 30, 8, i % 2);
    }
    Draw_SetColor(0.9f, 0.1f, 0.4f, 0.45f);
    Draw_FillRect(15, 25, 90, 30);
    Draw_SetColor(1, 1, 0, 1);
    Draw_DrawText(f, "Level: 1.1", 30, 40);
    Draw_SetColor(0, 0, 0, 0.5f);
    Draw_DrawText(f, "Level: 1.1", 31, 41);
    Draw_DrawImg(b, 40, 36);
    Draw_SetColor(1, 1, 1, 0.3f);
    Draw_FillRect(0, 0, 640, 480);
    Draw_SetColor(1, 1, 1, 1);
}

TEST_F(DrawTest, batched_quads_draw_the_same_pixels_as_one_at_a_time) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            uint8_t v = static_cast<uint8_t>(16 * x);
            px.insert(px.end(), {v, static_cast<uint8_t>(255 - v), 200, static_cast<uint8_t>(16 * y + 15)});
        }
    }
    DrawImg a = Load("mixed-a", 16, 16, px);
    DrawImg b = Load("mixed-b", 12, 10, Solid(12, 10, 0, 255, 255, 140));
    DrawFnt f = Draw_DefaultFont(255, 255, 255, 255);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    Draw_SetBatching(0);
    long before = Draw_DrawCalls();
    DrawMixed(a, b, f);
    std::vector<uint8_t> one = ReadWindow();
    long single = Draw_DrawCalls() - before;
    Draw_SetBatching(1);
    before = Draw_DrawCalls();
    DrawMixed(a, b, f);
    std::vector<uint8_t> batched = ReadWindow();
    long merged = Draw_DrawCalls() - before;

    EXPECT_EQ(single, 12 * 2 + 1 + 20 + 1 + 1);  // every quad its own call
    // The sprites and slices run b a a a a a b ...: 8 runs, then the rectangle, both texts (one
    // font), b and the last rectangle.
    EXPECT_EQ(merged, 8 + 4);
    size_t differ = 0, first = one.size();
    for (size_t i = 0; i < one.size(); i++) {
        if (one[i] == batched[i]) continue;
        if (!differ++) first = i;
    }
    EXPECT_EQ(differ, 0u) << "first at pixel " << first / 4;
    // The picture is not empty: the tints and text give many colours.
    std::vector<uint32_t> colours;
    for (size_t i = 0; i < one.size(); i += 4) {
        uint32_t c;
        memcpy(&c, &one[i], 4);
        colours.push_back(c);
    }
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 40);
}

TEST_F(DrawTest, a_run_breaks_only_where_the_texture_changes_or_the_queue_is_full) {
    DrawImg a = Load("runs-a", 2, 2, Solid(2, 2, 255, 255, 255, 255));
    DrawImg b = Load("runs-b", 2, 2, Solid(2, 2, 255, 255, 255, 255));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    struct Case {
        const char* seq;  // a, b: a sprite of each; r: a rectangle; c: a new colour
        long calls;
    } cases[] = {
        {"", 0},     {"a", 1},     {"aaaa", 1}, {"acacac", 1}, {"ab", 2},
        {"abab", 4}, {"aabba", 3}, {"rrcr", 1}, {"arar", 4},   {"aarbb", 3},
    };
    for (const Case& c : cases) {
        Draw_Clean(0, 0, 0);
        long before = Draw_DrawCalls();
        for (const char* p = c.seq; *p; p++) {
            if (*p == 'a') Draw_DrawImg(a, 0, 0);
            if (*p == 'b') Draw_DrawImg(b, 0, 0);
            if (*p == 'r') Draw_FillRect(0, 0, 2, 2);
            if (*p == 'c') Draw_SetColor(0.5f, 0.5f, 0.5f, 1.0f);
        }
        Draw_Flush();
        Draw_Flush();  // nothing left: no empty call
        EXPECT_EQ(Draw_DrawCalls() - before, c.calls) << c.seq;
        Draw_SetColor(1, 1, 1, 1);
    }
    // 5000 one-pixel rectangles: one full queue of 4096 and the rest, every pixel where it belongs.
    Draw_Clean(0, 0, 0);
    long before = Draw_DrawCalls();
    for (int i = 0; i < 5000; i++) {
        Draw_SetColor(i % 2 ? 1.0f : 0.0f, 1, 1, 1);
        Draw_FillRect(i % 100, i / 100, 1, 1);
    }
    Draw_Flush();
    EXPECT_EQ(Draw_DrawCalls() - before, 2);
    std::vector<uint8_t> px = ReadWindow();
    for (int i = 0; i < 5000; i++) {
        const uint8_t* p = &px[(static_cast<size_t>(_height - 1 - i / 100) * _width + i % 100) * 4];
        ASSERT_EQ(p[0], i % 2 ? 255 : 0) << i;
        ASSERT_EQ(p[1], 255) << i;
    }
    EXPECT_EQ(px[(static_cast<size_t>(_height - 1 - 50) * _width) * 4 + 1], 0);  // past the last row
    Draw_SetColor(1, 1, 1, 1);
}

// A clip keeps what is drawn inside it and leaves alone what was queued before it or after it ended,
// with the queue on and off; a clip of no size draws nothing.
TEST_F(DrawTest, a_clip_cuts_only_what_is_drawn_while_it_holds) {
    DrawImg img = Load("clip", 8, 8, Solid(8, 8, 255, 255, 255, 255));
    ASSERT_NE(img, nullptr);
    for (int batching : {1, 0}) {
        SCOPED_TRACE(batching);
        Draw_SetBatching(batching);
        Draw_Clean(0, 0, 0);
        Draw_SetColor(1, 0, 0, 1);
        Draw_DrawImg(img, 10, 10);  // before: whole
        Draw_Clip(22, 10, 4, 4);
        Draw_SetColor(0, 1, 0, 1);
        Draw_DrawImg(img, 20, 10);  // inside: only (22..25, 10..13)
        Draw_Unclip();
        Draw_Clip(40, 10, 0, 0);
        Draw_DrawImg(img, 40, 10);  // a clip of no size
        Draw_Unclip();
        Draw_SetColor(0, 0, 1, 1);
        Draw_DrawImg(img, 30, 10);  // after: whole
        for (int y = 8; y < 20; y++) {
            for (int x = 8; x < 50; x++) {
                Rgba p = ReadPixel(x, y);
                bool inY = y >= 10 && y < 18;
                EXPECT_EQ(p.r, inY && x >= 10 && x < 18 ? 255 : 0) << x << "," << y;
                EXPECT_EQ(p.g, x >= 22 && x < 26 && y >= 10 && y < 14 ? 255 : 0) << x << "," << y;
                EXPECT_EQ(p.b, inY && x >= 30 && x < 38 ? 255 : 0) << x << "," << y;
            }
        }
    }
    Draw_SetBatching(1);
}

// ---- pages ----

static DrawImg FromBytes(int w, int h, const std::vector<uint8_t>& px) {
    std::string bmp = MakeBmp32(w, h, px);
    return Draw_LoadImageMem(reinterpret_cast<const Uint8*>(bmp.data()), bmp.size());
}

// Blue-green-red-alpha bytes that differ from texel to texel, alpha graded from `a0` to 255.
static std::vector<uint8_t> Graded(int w, int h, int a0) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            int a = a0 + (255 - a0) * (x + y) / (w + h - 2 > 0 ? w + h - 2 : 1);
            px.insert(px.end(), {static_cast<uint8_t>(13 * x + 7 * y), static_cast<uint8_t>(255 - 11 * x),
                                 static_cast<uint8_t>(40 + 17 * y), static_cast<uint8_t>(a)});
        }
    }
    return px;
}

static size_t Differ(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t* first) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (a[i] != b[i] && !n++) *first = i / 4;
    }
    return n + (a.size() != b.size());
}

// Each case drawn from the pictures' own textures and then from the pages: the same bytes, alpha
// included. The pictures are loaded one after another, so they lie side by side on the page and a
// texel taken from a neighbour would show.
struct PagePictures {
    DrawImg a, thin, b, wide;
    DrawFnt f;
};

TEST_F(DrawTest, pages_draw_the_same_bytes_as_each_pictures_own_texture) {
    PagePictures pics = {FromBytes(16, 16, Graded(16, 16, 0)),
                         FromBytes(1, 16, Solid(1, 16, 255, 255, 255, 255)),
                         FromBytes(12, 10, Graded(12, 10, 140)),
                         FromBytes(2100, 3, Graded(2100, 3, 255)),  // wider than a page: its own texture
                         Draw_DefaultFont(255, 255, 255, 255)};
    ASSERT_TRUE(pics.a && pics.thin && pics.b && pics.wide && pics.f);
    struct Case {
        const char* what;
        void (*draw)(const PagePictures& p);
    } cases[] = {
        {"mixed tints, translucent texels, text and rectangles",
         [](const PagePictures& p) { DrawMixed(p.a, p.b, p.f); }},
        {"translucent colours over the neighbours",
         [](const PagePictures& p) {
             for (int i = 0; i < 8; i++) {
                 Draw_SetColor(0.2f + 0.1f * i, 1.0f - 0.1f * i, 0.7f, 0.1f + 0.11f * i);
                 Draw_DrawImg(i % 2 ? p.a : p.b, 50 + 7 * i, 60 + 5 * i);
                 Draw_DrawImg(p.thin, 40 + 3 * i, 60);
             }
         }},
        {"slices inside, past the strip's end and before its start",
         [](const PagePictures& p) {
             for (int i = -2; i < 4; i++) Draw_DrawImgPart(p.a, 100 + 20 * i, 100, 8, i);
             Draw_DrawImgPart(p.a, 300, 100, 12, 1);  // half of it past the edge
             Draw_DrawImgPart(p.a, 320, 100, 5, 3);
         }},
        {"partly outside the window",
         [](const PagePictures& p) {
             Draw_DrawImg(p.a, -5, -7);
             Draw_DrawImg(p.b, 634, 475);
             Draw_DrawImg(p.a, 630, -3);
         }},
        {"a picture that has no page among those that do",
         [](const PagePictures& p) {
             Draw_DrawImg(p.a, 10, 200);
             Draw_DrawImg(p.wide, -700, 220);
             Draw_DrawImg(p.a, 14, 202);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> frame[2];
        for (int pages : {0, 1}) {
            Draw_SetPages(pages);
            Draw_Clean(20, 40, 60);
            c.draw(pics);
            frame[pages] = ReadWindow();
        }
        Draw_SetPages(0);
        size_t first = 0;
        EXPECT_EQ(Differ(frame[0], frame[1], &first), 0u) << "first at pixel " << first;
        Draw_Clean(20, 40, 60);
        EXPECT_NE(Differ(frame[0], ReadWindow(), &first), 0u) << "the case drew nothing";
    }
    for (DrawImg img : {pics.a, pics.thin, pics.b, pics.wide}) Draw_FreeImage(img);
}

// From the pages a run breaks only for a rectangle, a picture without a page, or a full queue.
TEST_F(DrawTest, from_the_pages_pictures_and_text_share_one_run) {
    DrawImg a = FromBytes(2, 2, Solid(2, 2, 255, 255, 255, 255));
    DrawImg b = FromBytes(3, 2, Solid(3, 2, 255, 255, 255, 255));
    DrawImg wide = FromBytes(2100, 2, Solid(2100, 2, 255, 255, 255, 255));
    DrawFnt f = Draw_DefaultFont(255, 255, 255, 255);
    ASSERT_TRUE(a && b && wide && f);
    struct Case {
        const char* seq;  // a, b: a sprite of each; s: a slice of b; t: text; r: a rectangle; w: wide
        long calls;
    } cases[] = {
        {"ab", 1}, {"abab", 1}, {"atbsa", 1}, {"arar", 4}, {"aarbb", 3}, {"awa", 3}, {"ssbt", 1},
    };
    Draw_SetPages(1);
    for (const Case& c : cases) {
        Draw_Clean(0, 0, 0);
        long before = Draw_DrawCalls();
        for (const char* p = c.seq; *p; p++) {
            if (*p == 'a') Draw_DrawImg(a, 0, 0);
            if (*p == 'b') Draw_DrawImg(b, 0, 0);
            if (*p == 's') Draw_DrawImgPart(b, 0, 0, 1, 2);
            if (*p == 't') Draw_DrawText(f, "ok", 0, 0);
            if (*p == 'r') Draw_FillRect(0, 0, 2, 2);
            if (*p == 'w') Draw_DrawImg(wide, 0, 0);
        }
        Draw_Flush();
        EXPECT_EQ(Draw_DrawCalls() - before, c.calls) << c.seq;
    }
    Draw_SetPages(0);
    for (DrawImg img : {a, b, wide}) Draw_FreeImage(img);
}

// Pictures loaded and freed again and again (the tools and the fuzzer do) give their place back:
// a picture loaded after far more than the pages could hold at once still gets one, and shows its
// own texels there, not those of the picture freed before it.
TEST_F(DrawTest, freed_pictures_give_their_place_on_the_pages_back) {
    for (int round = 0; round < 6; round++) {
        std::vector<DrawImg> held;
        for (int i = 0; i < 40; i++) held.push_back(FromBytes(256, 256, Solid(256, 256, 0, 0, 255, 255)));
        for (DrawImg img : held) Draw_FreeImage(img);
    }
    DrawImg a = FromBytes(16, 16, Graded(16, 16, 0));
    DrawImg b = FromBytes(12, 10, Graded(12, 10, 90));
    ASSERT_TRUE(a && b);
    std::vector<uint8_t> frame[2];
    for (int pages : {0, 1}) {
        Draw_SetPages(pages);
        Draw_Clean(0, 0, 0);
        long before = Draw_DrawCalls();
        Draw_DrawImg(a, 5, 5);
        Draw_DrawImg(b, 30, 5);
        Draw_Flush();
        EXPECT_EQ(Draw_DrawCalls() - before, pages ? 1 : 2);
        frame[pages] = ReadWindow();
    }
    Draw_SetPages(0);
    size_t first = 0;
    EXPECT_EQ(Differ(frame[0], frame[1], &first), 0u) << "first at pixel " << first;
    Draw_FreeImage(a);
    Draw_FreeImage(b);
}

// ---- the software renderer's threads ----

static int RasterThreads() {
    int n = 0;
    DIR* dir = opendir("/proc/self/task");
    for (struct dirent* t = dir ? readdir(dir) : nullptr; t; t = readdir(dir)) {
        char comm[64] = "";
        FILE* f = fopen(("/proc/self/task/" + std::string(t->d_name) + "/comm").c_str(), "r");
        if (!f) continue;
        n += fgets(comm, sizeof(comm), f) && strncmp(comm, "llvmpipe", 8) == 0;
        fclose(f);
    }
    if (dir) closedir(dir);
    return n;
}

// Mesa's llvmpipe rasterizes with a few threads unless the player chose a number: the variable is set
// before the window opens, early enough to count, and never over the player's.
TEST_F(DrawTest, the_software_renderer_draws_with_a_few_threads_unless_the_player_chose) {
    const char* set = getenv("LP_NUM_THREADS");
    ASSERT_NE(set, nullptr);
    std::string chosen = set, ours = std::to_string(Platform_RasterThreads());
    EXPECT_GE(Platform_RasterThreads(), 1);
    EXPECT_LE(Platform_RasterThreads(), 4);
    if (strstr(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), "llvmpipe") && chosen == ours) {
        EXPECT_EQ(RasterThreads(), Platform_RasterThreads());
    }
    unsetenv("LP_NUM_THREADS");
    Platform_BeforeVideo();
    EXPECT_STREQ(getenv("LP_NUM_THREADS"), ours.c_str());
    setenv("LP_NUM_THREADS", "6", 1);
    Platform_BeforeVideo();
    EXPECT_STREQ(getenv("LP_NUM_THREADS"), "6");
    setenv("LP_NUM_THREADS", chosen.c_str(), 1);
}
