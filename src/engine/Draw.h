// Draw: the window with its OpenGL context, the screenshot, images, sprites and text. Every screen
// of the game is a logic/draw pair run by Draw_Loop (DrawLoop), which draws with it. Images are
// loaded once at start-up and live until the program ends. Their quads are queued in DrawBatch, whose
// tint and flush come with this header. Main thread only: it owns the GL context.
#ifndef DRAW_H
#define DRAW_H

#include <GL/gl.h>
#include <SDL.h>
#include <cstdint>

#include "DrawBatch.h"  // the tint and the flush every caller of Draw uses

extern SDL_Surface* _screen;
extern int _width, _height;
extern int64_t _t_frame;  // logic period in microseconds

// Handles to records private to this module; a font is no image, though it draws through one.
typedef struct DrawImage* DrawImg;
typedef struct DrawFont* DrawFnt;

// ---- window ----
int Draw_Init(int width, int height, const char* title, int fps);
void Draw_Clean(unsigned char r, unsigned char g, unsigned char b);
void Draw_SaveScreenshoot(const char* filename);

// F11 and Alt+Return: fullscreen, the picture scaled by a whole factor and centred where the
// desktop allows, and back to the window. Screenshots stay at the window's size.
void Draw_ToggleFullscreen();
int Draw_IsFullscreen();
// Turns a mouse position in the window into the 640 x 480 picture's pixels.
void Draw_WindowToScreen(int* x, int* y);

// ---- images ----
SDL_Surface* Draw_LoadSurface(const char* filename);
// The same from the bytes of a BMP file already in memory; null with SDL's error set, no line printed.
SDL_Surface* Draw_LoadSurfaceMem(const Uint8* data, size_t size);
GLuint Draw_UploadGLTexture(SDL_Surface* surf);
DrawImg Draw_LoadImage(const char* filename);
void Draw_GetSize(DrawImg img, int* w, int* h);
void Draw_SetOffset(DrawImg img, int x, int y);
void Draw_GetOffset(DrawImg img, int* x, int* y);
// The alpha of the image's pixel (x, y), counted from its top-left; 0 outside the image.
int Draw_GetAlpha(DrawImg img, int x, int y);
// For tools and the fuzzer: a picture from the bytes of a BMP file in memory (null, no line printed,
// when they are refused), and the release of one (the game's own pictures live until the end).
DrawImg Draw_LoadImageMem(const Uint8* data, size_t size);
void Draw_FreeImage(DrawImg img);
void Draw_DrawImg(DrawImg img, int x, int y);
void Draw_DrawImgPart(DrawImg img, int x, int y, int w, int i);
// A rectangle of window pixels in the current colour, blended by its opacity.
void Draw_FillRect(int x, int y, int w, int h);
// Keeps all drawing inside the rectangle (x, y, w, h) of window pixels until Draw_Unclip.
void Draw_Clip(int x, int y, int w, int h);
void Draw_Unclip();

// ---- fonts ----
SDL_Surface* Draw_DefaultFontSurface(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
DrawFnt Draw_DefaultFont(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// The same glyphs k times as large (each pixel a k x k block), advancing by 8k: the larger text.
DrawFnt Draw_DefaultFontScaled(int k, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
DrawFnt Draw_LoadFont(const char* fichero, int min, int max);
void Draw_DrawText(DrawFnt f, const char* text, int x, int y);
// Text is UTF-8: each character is one glyph, its code in the font's 256 (Latin-1, with the quotes
// U+201E, U+201C and U+201D at 0x84, 0x93 and 0x94). A byte that starts no valid sequence stands for
// itself, so older one-byte text still draws.
// The font code of the character at *text, which moves past it; -1 for one the font has no code for.
int Draw_NextGlyph(const char** text);
// A code point's font code, or -1.
int Draw_GlyphOf(unsigned int codepoint);
// How many glyphs the text draws as (its width in cells).
int Draw_TextLength(const char* text);

#endif
