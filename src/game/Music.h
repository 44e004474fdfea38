// Music: the game's loops (the scores of Tunes), rendered with the engine's synthesizer (Synth) while
// they play, so that the download holds only the scores. The title and the end share a calm
// loop; each act of the campaign has its own. Rendering runs a little at a time in the logic steps,
// a few seconds ahead of what the mixer has reached; a loop once rendered is kept.
#ifndef MUSIC_H
#define MUSIC_H

// Which loop plays.
enum MusicTune { MusicTune_Title, MusicTune_Learning, MusicTune_Combining, MusicTune_Puzzles };

// The loop of a level's act: the lessons, the combinations, the puzzles.
int Music_TuneOfLevel(int level);
// Starts `tune` from its beginning, unless it is already playing.
void Music_Play(int tune);
// Once a logic step: renders some more and sets the music's volume from the setting.
void Music_Step();
// The music's volume in percent, 0 to 100, as the setting holds it.
int Music_Volume();

#endif
