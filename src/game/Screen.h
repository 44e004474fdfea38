// Screen: the screens that the screen sequence (Game) runs one after another, by name. Each of our
// own screens returns the one that follows it; the title and the game screen name theirs in `play`
// as well (TitleScreen), which only the sequence reads.
#ifndef SCREEN_H
#define SCREEN_H

enum Screen {
    Screen_Quit,      // the title left with Escape or a close request: the program ends
    Screen_Title,     // back to the title
    Screen_Game,      // the game screen
    Screen_Levels,    // the level list
    Screen_Settings,  // the settings screen
};

#endif
