// sound-levels [--no-music] [--wav DIR] [--keys FILE] [--seed S] [N ...]: plays every level's proof
// (or levels N ..., or FILE's keys on them, in the proofs' format; under seed S the shooters keep
// other phases and a proof may die, which is heard too) with its
// sound through the game's mixer and the level's music, and prints per level the length, the peak,
// the RMS and the samples at the mixer's clamp; with --wav, each level's output as a stereo WAV in
// DIR (sox reads them). Exits 1 when any sample reached the clamp.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LevelSim.h"
#include "Log.h"
#include "Replay.h"
#include "SoundPlay.h"
#include "Verify.h"

static double SoundLevels_Db(double x) { return 20.0 * std::log10(x / 32768.0 + 1e-12); }

// A canonical stereo 16-bit 44.1 kHz WAV.
static int SoundLevels_Write(const std::string& path, const std::vector<int16_t>& x) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    uint32_t data = static_cast<uint32_t>(x.size() * 2);
    uint8_t h[44] = {'R',  'I',  'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                     't',  ' ',  16,  0,   0, 0, 1,  0, 2,   0,   0x44, 0xAC, 0,   0,
                     0x10, 0xB1, 2,   0,   4, 0, 16, 0, 'd', 'a', 't',  'a'};
    for (int k = 0; k < 4; k++) {
        h[4 + k] = static_cast<uint8_t>((36 + data) >> (8 * k));
        h[40 + k] = static_cast<uint8_t>(data >> (8 * k));
    }
    int ok = fwrite(h, 1, 44, f) == 44 && fwrite(x.data(), 2, x.size(), f) == x.size();
    return fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
    int music = 1;
    const char* wavdir = nullptr;
    const char* keys = nullptr;
    unsigned seed = LEVELSIM_SEED;
    std::vector<int> levels;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--no-music") == 0) {
            music = 0;
        } else if (strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<unsigned>(strtoul(argv[++i], nullptr, 10));
        } else if (strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
            keys = argv[++i];
        } else if (strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
            wavdir = argv[++i];
        } else if (argv[i][0] >= '0' && argv[i][0] <= '9') {
            levels.push_back(atoi(argv[i]));
        } else {
            Log_Printf("usage: sound-levels [--no-music] [--wav DIR] [--keys FILE] [--seed S] [N ...]\n");
            return 2;
        }
    }
    if (!LevelSim_Init(LEVELS_ROOT, 1)) return 1;
    if (levels.empty()) {
        for (int n = 0; n < LevelSim_CountLevels(); n++) levels.push_back(n);
    }
    long clamped = 0, frames = 0;
    double power = 0.0;
    int peak = 0;
    for (int level : levels) {
        std::vector<uint8_t> steps;
        std::string why;
        SoundPlayStats st;
        std::vector<int16_t> out;
        if (!Replay_Load(keys ? std::string(keys) : Verify_ProofPath(level), &steps, &why) ||
            !SoundPlay_Level(level, seed, steps, music, &st, wavdir ? &out : nullptr)) {
            Log_Printf("level_%02d cannot be played (%s)\n", level,
                       why.empty() ? "no level file" : why.c_str());
            return 1;
        }
        Log_Printf(
            "level_%02d %6.1f s  peak %5d (%6.2f dBFS) at %6.2f s  rms %6.1f dBFS  at clamp %5ld  sounds "
            "%d%s\n",
            level, st.frames / 44100.0, st.peak, SoundLevels_Db(st.peak), st.loudest_frame / 44100.0,
            SoundLevels_Db(st.rms), st.clamped, st.most_sounds, st.died ? "  (died)" : "");
        if (wavdir) {
            char name[64];
            snprintf(name, sizeof(name), "/level_%02d.wav", level);
            if (!SoundLevels_Write(wavdir + std::string(name), out))
                Log_Printf("sound-levels: cannot write %s\n", name);
        }
        clamped += st.clamped;
        frames += st.frames;
        power += st.rms * st.rms * 2.0 * st.frames;
        if (st.peak > peak) peak = st.peak;
    }
    double rms = frames ? std::sqrt(power / (2.0 * frames)) : 0.0;
    Log_Printf("all    %6.1f s  peak %5d (%6.2f dBFS)  rms %6.1f dBFS  at clamp %ld: %s\n", frames / 44100.0,
               peak, SoundLevels_Db(peak), SoundLevels_Db(rms), clamped, clamped ? "FAIL" : "PASS");
    return clamped ? 1 : 0;
}
