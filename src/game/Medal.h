// Medal: something to aim for once a campaign level is won. Each level's par is the length of its
// proof (data/proofs, the run the solution shows); a time within 1.25 times par earns gold, within
// twice par silver, and any finish bronze. The level list shows the medal of the best time, and
// "Level Complete." the one just earned. Main thread only.
#ifndef MEDAL_H
#define MEDAL_H

enum MedalKind { Medal_None, Medal_Bronze, Medal_Silver, Medal_Gold };

// Steps of the level's proof, read once; 0 when it has none (no medal is then given).
int Medal_Par(int level);
// The medal a finish in `steps` earns on the level (Medal_None for no finish or no par).
MedalKind Medal_For(int level, int steps);
// "gold", "silver", "bronze", or "" for none.
const char* Medal_Name(MedalKind medal);
// The line under "Level Complete.": the medal, the time and the par ("Gold  0:03.5  par 0:03.5").
void Medal_Line(int level, int steps, char* out, int size);

#endif
