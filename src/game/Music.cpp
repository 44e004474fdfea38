#include "Music.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Audio.h"
#include "Settings.h"
#include "Synth.h"
#include "Time.h"
#include "Tunes.h"

static constexpr int MUSIC_TUNES = TuneId_Count;
static_assert(MusicTune_Puzzles + 1 == TuneId_Count, "a loop for every MusicTune, in its order");
static constexpr uint32_t MUSIC_AHEAD = 3 * SYNTH_RATE;  // rendered ahead of the mixer
static constexpr uint32_t MUSIC_LOW = SYNTH_RATE;        // less ahead than this, it hurries
static constexpr int64_t MUSIC_BUDGET_US = 1000;         // of every step's 16 667 of real time
static constexpr int64_t MUSIC_STEP_US = 16667;

static TuneRender _renders[MUSIC_TUNES];
static AudioSnd _waves[MUSIC_TUNES] = {};
static int _started[MUSIC_TUNES] = {};
static int _playing = -1;
static std::vector<int16_t> _part;
static int64_t _credit = 0;     // us of rendering still allowed
static int64_t _credit_at = 0;  // when it was last topped up

int Music_TuneOfLevel(int level) {
    if (level < 9) return MusicTune_Learning;
    if (level < 18) return MusicTune_Combining;
    return MusicTune_Puzzles;
}

int Music_Volume() {
    int v = Settings_Int("music_volume");
    return v < 0 ? 100 : v;
}

static int Music_Start(int tune) {
    if (_started[tune]) return _waves[tune] != nullptr;
    _started[tune] = 1;
    const Tune* t = &Tunes_All()[tune];
    _waves[tune] = Audio_NewSound(Tunes_Samples(t));
    if (_waves[tune]) Tunes_Begin(&_renders[tune], t);
    return _waves[tune] != nullptr;
}

// One note more of `tune`; 0 once it is all rendered.
static int Music_RenderNote(int tune) {
    uint32_t at = 0;
    if (!Tunes_Step(&_renders[tune], &_part, &at)) return 0;
    if (!_part.empty()) Audio_WriteSound(_waves[tune], at, _part.data(), static_cast<uint32_t>(_part.size()));
    return 1;
}

void Music_Play(int tune) {
    if (tune < 0 || tune >= MUSIC_TUNES || tune == _playing) return;
    if (!Music_Start(tune)) return;
    _playing = tune;
    Audio_PlayMusic(_waves[tune]);
}

// The budget is real time, not steps: the steps a frame catches up on after a slow one share one
// step's budget instead of each taking its own, which would make the next frame slower still.
// Rendering runs about seventy times faster than the music plays (a phone's processor, four times
// slower, still keeps up with a millisecond of every step's time), about a quarter of a ms a step.
void Music_Step() {
    Audio_SetMusicVolume(Music_Volume() / 100.0f);
    if (_playing < 0) return;
    const TuneRender* r = &_renders[_playing];
    uint32_t pos = Audio_MusicPos();
    int64_t budget = r->done < pos + MUSIC_LOW ? 2 * MUSIC_BUDGET_US : MUSIC_BUDGET_US;
    int64_t now = Time_GetTime();
    int64_t since = std::min(now - _credit_at, MUSIC_STEP_US);
    _credit = std::min(_credit + since * budget / MUSIC_STEP_US, budget);
    _credit_at = now;
    int64_t until = now + _credit;
    while (!r->finished && r->done < pos + MUSIC_AHEAD && Time_GetTime() < until) {
        if (!Music_RenderNote(_playing)) break;
    }
    _credit -= Time_GetTime() - now;  // a piece that ran over is paid back from the next steps
}
