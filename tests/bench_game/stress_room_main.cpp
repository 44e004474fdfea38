// Writes a generated stress room to standard output, for the benchmark of the real game:
// `stress-room W H > data/level_00.txt`.
#include <cstdio>
#include <cstdlib>

#include "stress_room.h"

int main(int argc, char** argv) {
    int w = argc > 2 ? atoi(argv[1]) : 0, h = argc > 2 ? atoi(argv[2]) : 0;
    if (w < 3 || h < 3) {
        printf("stress-room: usage: stress-room W H (each at least 3)\n");
        return 2;
    }
    fputs(StressRoom_Text(w, h).c_str(), stdout);
    return 0;
}
