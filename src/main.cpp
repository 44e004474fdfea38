// The program entry: everything else is the game's library, which the tools and tests link too.
#include "Game.h"

int main(int argc, char** argv) { return Game_Main(argc, argv); }
