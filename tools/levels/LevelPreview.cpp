// level-preview: draws a whole level as the game shows it at the start, lit by its lamps, with the
// player on save point 1, into one picture.
//   level-preview N out.(bmp|png) [--scale K] [--root DIR]
// --scale K averages K by K pixels into one; --root plays from another tree holding data/.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LevelSim.h"
#include "Preview.h"

// Output paths are taken from where the tool was started, before it moves to the repository root.
static std::string LevelPreview_Absolute(const char* path) {
    if (path[0] == '/') return path;
    char buf[4096];
    return std::string(getcwd(buf, sizeof(buf)) ? buf : ".") + "/" + path;
}

int main(int argc, char** argv) {
    int scale = 1;
    const char* root = LEVELS_ROOT;
    std::vector<const char*> args;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.size() != 2 || scale < 1) {
        printf("usage: level-preview N out.(bmp|png) [--scale K] [--root DIR]\n");
        return 2;
    }
    int level = atoi(args[0]);
    std::string out = LevelPreview_Absolute(args[1]);
    int w, h;
    if (!LevelSim_Init(root, 0) || !Preview_LevelSize(level, &w, &h)) return 1;
    if (!LevelSim_Start(level, 1, LEVELSIM_SEED)) return 1;
    Picture pic = Preview_Render(w, h);
    if (scale > 1) pic = Picture_Shrink(pic, scale);
    return Picture_Save(out, pic) ? 0 : 1;
}
