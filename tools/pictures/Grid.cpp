/*
 * Turns palette and sprite text into colours and images. parsePalette fills a table indexed by key
 * character, parseGrids collects named blocks of rows, and gridImage looks up each character of a
 * grid in that table. Parsing stops at the first problem, with false returned and the file or line
 * described in err. gridImage relies on finishGrid having refused empty and ragged grids.
 */
#include "Grid.h"

#include <sstream>

static std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Files with CRLF line ends would otherwise keep a '\r', which would make blank lines look
        // filled and rows one wider.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads s[at] and s[at + 1] unchecked; parseColour has already made sure of 6 or 8 digits.
static bool parseHexByte(const std::string& s, size_t at, uint8_t& out) {
    const int hi = hexDigit(s[at]);
    const int lo = hexDigit(s[at + 1]);
    if (hi < 0 || lo < 0) return false;
    out = static_cast<uint8_t>(hi * 16 + lo);
    return true;
}

static bool parseColour(const std::string& hex, Rgba& out) {
    if (hex.size() != 6 && hex.size() != 8) return false;
    // Six digits mean opaque; the last two of eight replace this value.
    out.a = 255;
    return parseHexByte(hex, 0, out.r) && parseHexByte(hex, 2, out.g) && parseHexByte(hex, 4, out.b) &&
           (hex.size() == 6 || parseHexByte(hex, 6, out.a));
}

// In "a FF0000 red" the space at index 8 ends the colour, so substr(2, 6) is taken and the name is
// ignored. The entry is stored only once the colour has parsed, and a repeated key is refused.
static bool paletteLine(const std::string& line, Palette& pal) {
    if (line.size() < 3 || line[1] != ' ' || static_cast<unsigned char>(line[0]) >= 128) return false;
    const unsigned key = static_cast<unsigned char>(line[0]);
    if (pal.known[key]) return false;
    const size_t end = line.find(' ', 2);
    Rgba c;
    if (!parseColour(line.substr(2, end == std::string::npos ? std::string::npos : end - 2), c)) return false;
    pal.colour[key] = c;
    pal.known[key] = true;
    return true;
}

bool parsePalette(const std::string& text, Palette& pal, std::string& err) {
    pal = Palette{};
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Comments are skipped before parsing, so '#' cannot be a palette key.
        if (line.empty() || line[0] == '#') continue;
        if (!paletteLine(line, pal)) {
            err = "palette line " + std::to_string(i + 1) + ": bad or repeated entry: " + line;
            return false;
        }
    }
    return true;
}

static bool finishGrid(Grid& grid, std::vector<Grid>& out, std::string& err) {
    if (grid.rows.empty()) {
        err = grid.file + ":" + std::to_string(grid.line) + ": grid '" + grid.name + "' has no rows";
        return false;
    }
    for (size_t r = 0; r < grid.rows.size(); ++r) {
        if (grid.rows[r].size() != grid.rows[0].size()) {
            err = grid.file + ":" + std::to_string(grid.line + 1 + static_cast<int>(r)) + ": row of grid '" +
                  grid.name + "' is " + std::to_string(grid.rows[r].size()) + " wide, expected " +
                  std::to_string(grid.rows[0].size());
            return false;
        }
    }
    out.push_back(grid);
    // Clears the rows, or the next grid would be appended to this one.
    grid = Grid{};
    return true;
}

bool parseGrids(const std::string& text, const std::string& file, std::vector<Grid>& out, std::string& err) {
    const std::vector<std::string> lines = splitLines(text);
    Grid grid;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Only a truly empty line ends a grid; one holding spaces is taken as a row.
        if (open && line.empty()) {
            open = false;
            if (!finishGrid(grid, out, err)) return false;
        } else if (line.size() > 2 && line[0] == '@' && line[1] == ' ') {
            // A new header also closes the grid before it, so a row cannot begin with "@ " and
            // more text.
            if (open && !finishGrid(grid, out, err)) return false;
            open = true;
            grid.name = line.substr(2);
            grid.file = file;
            grid.line = static_cast<int>(i + 1);
        } else if (open) {
            grid.rows.push_back(line);
        }
    }
    // The last grid may end with the text, without a blank line.
    return !open || finishGrid(grid, out, err);
}

bool gridImage(const Grid& grid, const Palette& pal, Image& out, std::string& err) {
    out = makeImage(static_cast<int>(grid.rows[0].size()), static_cast<int>(grid.rows.size()));
    for (int y = 0; y < out.h; ++y) {
        for (int x = 0; x < out.w; ++x) {
            // The unsigned cast keeps bytes of 128 and above from becoming negative indexes, and
            // the range test comes before the table is read.
            const unsigned key = static_cast<unsigned char>(grid.rows[y][x]);
            if (key >= 128 || !pal.known[key]) {
                err = grid.file + ":" + std::to_string(grid.line + 1 + y) + ": grid '" + grid.name +
                      "' uses '" + grid.rows[y][x] + "', which the palette lacks";
                return false;
            }
            setPixel(out, x, y, pal.colour[key]);
        }
    }
    return true;
}
