// Game: the program after its platform set-up. It reads the command line, opens the window, loads
// the pictures, the font, the catalogue and the save, and runs the screen sequence, the one reader
// of `play`, until the player leaves the title; the save is written on the way out. The command
// line may ask for one level file instead of the campaign: checked headless (--verify FILE), played
// alone (--play FILE), edited (--edit FILE), or shown from a link before the title (--link FILE).
#ifndef GAME_H
#define GAME_H

// Returns the program's exit status.
int Game_Main(int argc, char** argv);

#endif
