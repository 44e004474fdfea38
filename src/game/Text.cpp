/*
 * Lays text out on a grid of square cells, 8 pixels times the scale, and draws it. Lengths are
 * counted in characters while cuts are made at the byte offsets Text_Bytes finds, so no UTF-8
 * letter is split. Text_Init fills the table of fonts and has to run before a line is drawn.
 * Measuring and drawing both read the shared scale, so a layout measured at one scale must be
 * drawn at the same one.
 */
#include "Text.h"

#include <cstring>

DrawFnt font = nullptr;

static DrawFnt _fonts[TEXT_MAX_SCALE + 1];  // by scale; [1] is `font`
static int _scale = 1;
static void (*_seen)(const char* text, int x, int y, int w, int h) = nullptr;

void Text_Init() {
    font = Draw_DefaultFont(255, 255, 255, 255);
    _fonts[1] = font;
    for (int k = 2; k <= TEXT_MAX_SCALE; k++) _fonts[k] = Draw_DefaultFontScaled(k, 255, 255, 255, 255);
}

// The clamp also keeps _scale a valid index into _fonts.
void Text_SetScale(int k) { _scale = k < 1 ? 1 : k > TEXT_MAX_SCALE ? TEXT_MAX_SCALE : k; }

int Text_Scale() { return _scale; }

// ---- measures ----

int Text_Height() { return 8 * _scale; }

int Text_Width(const char* text) { return 8 * _scale * Draw_TextLength(text); }

// Whole cells only: 100 pixels hold 12 characters at scale 1 and 6 at scale 2.
int Text_Columns(int width) { return width < 0 ? 0 : width / (8 * _scale); }

// The bytes of the text's first `glyphs` characters (a character may take several bytes of UTF-8).
static size_t Text_Bytes(const char* text, int glyphs) {
    const char* p = text;
    // Stops at the terminator, so asking for more characters than there are gives the whole
    // length.
    for (int i = 0; i < glyphs && *p; i++) Draw_NextGlyph(&p);
    return static_cast<size_t>(p - text);
}

static int Text_Length(const std::string& s) { return Draw_TextLength(s.c_str()); }

std::vector<std::string> Text_Wrap(const char* text, int columns) {
    std::vector<std::string> lines;
    if (columns < 1) return lines;
    std::string line, word;
    // The terminator is handled like a space, which flushes the last word before the loop breaks.
    // Repeated spaces leave `word` empty and add nothing.
    for (const char* p = text;; p++) {
        if (*p && *p != ' ') {
            word += *p;
            continue;
        }
        // With 5 columns "abcdefgh" gives the line "abcde", and "fgh" stays in `word` to share a
        // line with what follows. The pending line goes out first to keep the order.
        while (Text_Length(word) > columns) {  // a word no line holds is cut
            if (!line.empty()) lines.push_back(line), line.clear();
            size_t cut = Text_Bytes(word.c_str(), columns);
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        if (!word.empty()) {
            if (!line.empty() && Text_Length(line) + 1 + Text_Length(word) > columns) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            word.clear();
        }
        if (!*p) break;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> Text_Pack(const char* const* parts, int n, int columns) {
    std::vector<std::string> lines;
    std::string line;
    for (int i = 0; i < n && columns > 0; i++) {
        // Cut before the test below, so that a part always fits on a line of its own.
        std::string part(parts[i], Text_Bytes(parts[i], columns));
        if (!line.empty() && Text_Length(line) + 2 + Text_Length(part) > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : "  ") + part;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Text_Cut(const char* text, int width) {
    return std::string(text, Text_Bytes(text, Text_Columns(width)));
}

std::string Text_First(const char* text, int glyphs) { return std::string(text, Text_Bytes(text, glyphs)); }

std::string Text_Fit(const char* text, int columns) {
    std::string s(text, Text_Bytes(text, columns));
    for (int n = Text_Length(s); n < columns; n++) s += ' ';
    return s;
}

int Text_X(const char* text, int x) { return _scale == 1 ? x : (_width - Text_Width(text)) / 2; }

int Text_Step() { return Text_Height() + 4; }

// ---- drawing ----

static void Text_Ink(const char* text, int x, int y) {
    DrawFnt f = _fonts[_scale] ? _fonts[_scale] : font;
    Draw_DrawText(f, text, x, y);
}

void Text_Draw(const char* text, int x, int y) {
    // The watcher is told here and not in Text_Ink, which is why a shadow goes unreported.
    if (_seen) _seen(text, x, y, Text_Width(text), Text_Height());
    Text_Ink(text, x, y);
}

void Text_Centred(const char* text, int width, int y) {
    std::string cut = Text_Cut(text, width);
    Text_Draw(cut.c_str(), (width - Text_Width(cut.c_str())) / 2, y);
}

int Text_Footer(const char* const* parts, int n, int draw) {
    std::vector<std::string> lines = Text_Pack(parts, n, Text_Columns(_width - 16));
    // Three lines at scale 1 start at _height - 40: 8 of margin, 8 for the last glyph and two
    // steps of 12. The size is cast before the subtraction so that no lines gives -1, not a huge
    // unsigned number.
    int top = _height - 8 - Text_Height() - Text_Step() * (static_cast<int>(lines.size()) - 1);
    for (size_t i = 0; draw && i < lines.size(); i++)
        Text_Centred(lines[i].c_str(), _width, top + Text_Step() * static_cast<int>(i));
    return top;
}

void Text_Shadowed(const char* text, int x, int y, float r, float g, float b) {
    Draw_SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    // Drawn first so that the ink covers it; the offset of _scale is one glyph pixel.
    Text_Ink(text, x + _scale, y + _scale);
    Draw_SetColor(r, g, b, 1.0f);
    Text_Draw(text, x, y);
}

void Text_Watch(void (*seen)(const char* text, int x, int y, int w, int h)) { _seen = seen; }
