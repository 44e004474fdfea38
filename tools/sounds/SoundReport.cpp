// sound-report FILE...: prints what a sound does, for ears that are not at hand.
// Per file: length, peak, RMS, the RMS of its loudest 100 ms and the end samples; then every
// 20 ms the level, the pitch from the zero-crossing rate, and energy per octave band
// (62 Hz .. 16 kHz) as shading. Last, how far apart the loudest 100 ms of the files lie.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Synth.h"

// Loads each named file whole into doubles that keep the 16-bit scale, prints its summary line,
// then walks the same samples in 20 ms frames and prints one row per frame. Each row combines the
// frame's RMS, a pitch guess from sign changes and a directly computed Fourier sum grouped into
// octaves. The loudest-window level of each file also feeds a running minimum and maximum, printed
// as a spread when two or more files are given.
static constexpr int kRate = 44100;
static constexpr int kFrame = kRate / 50;
static constexpr int kBands = 9;
static const char kShades[] = " .:-=+*#%@";

// The 44-byte header is skipped without being parsed, so the samples are taken to be 16-bit mono
// at kRate. A shorter file fails; one of exactly 44 bytes gives no samples.
static bool readPcm(const char* path, std::vector<double>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<std::uint8_t> b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    if (b.size() < 44) return false;
    for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
        // Low byte first; the narrowing restores the sign, so FF FF becomes 65535 and then -1.
        auto s = static_cast<std::int16_t>(b[i] | (b[i + 1] << 8));
        out.push_back(s);
    }
    return true;
}

static void bandPowers(const double* x, int n, double* bands) {
    std::fill(bands, bands + kBands, 0.0);
    const double pi = 3.14159265358979323846;
    // Bin k is k cycles per frame: a full frame of 882 samples puts the bins 50 Hz apart.
    for (int k = 1; k < n / 2; k++) {
        double hz = static_cast<double>(k) * kRate / n;
        // Each band starts at double the previous one's frequency: 1000 / 62.5 = 16, so 1000 Hz
        // falls in band 4, while the 50 Hz bin gives -1 and is dropped.
        int band = static_cast<int>(std::floor(std::log2(hz / 62.5)));
        if (band < 0 || band >= kBands) continue;
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; i++) {
            re += x[i] * std::cos(2.0 * pi * k * i / n);
            im -= x[i] * std::sin(2.0 * pi * k * i / n);
        }
        bands[band] += re * re + im * im;
    }
}

static int crossings(const double* x, int n) {
    int count = 0, last = 0;
    for (int i = 0; i < n; i++) {
        int sign = x[i] > 0.0 ? 1 : (x[i] < 0.0 ? -1 : 0);
        // Zeros leave the last sign standing, so 5, 0, -5 counts once and 5, 0, 5 not at all.
        if (sign != 0 && last != 0 && sign != last) count++;
        if (sign != 0) last = sign;
    }
    return count;
}

// The small offset keeps silence at -180 dB instead of minus infinity.
static double dbfs(double level) { return 20.0 * std::log10(level / 32768.0 + 1e-9); }

static void summary(const char* path, const std::vector<double>& x, double loud) {
    double peak = 0.0, power = 0.0;
    for (double s : x) {
        peak = std::max(peak, std::fabs(s));
        power += s * s;
    }
    double rms = x.empty() ? 0.0 : std::sqrt(power / x.size());
    std::printf(
        "%s: %.0f ms, peak %.0f, rms %.0f, loudest 100 ms rms %.0f (%.1f dBFS), first %.0f, last %.0f\n",
        path, 1000.0 * x.size() / kRate, peak, rms, loud, dbfs(loud), x.empty() ? 0.0 : x.front(),
        x.empty() ? 0.0 : x.back());
    std::printf("   ms    dB    zcrHz   |octave bands, 62 Hz to 16 kHz|\n");
}

static void frames(const std::vector<double>& x) {
    for (std::size_t at = 0; at < x.size(); at += kFrame) {
        int n = static_cast<int>(std::min<std::size_t>(kFrame, x.size() - at));
        double power = 0.0;
        for (int i = 0; i < n; i++) power += x[at + i] * x[at + i];
        double db = 20.0 * std::log10(std::sqrt(power / n) / 32768.0 + 1e-9);
        double bands[kBands];
        bandPowers(&x[at], n, bands);
        double top = *std::max_element(bands, bands + kBands) + 1e-9;
        char shade[kBands + 1] = {};
        for (int b = 0; b < kBands; b++) {
            double rel = 10.0 * std::log10(bands[b] / top + 1e-12);  // 0 dB = loudest band
            // Each shade spans 4 dB: a band 10 dB under the loudest gives 6.5, cut to 6, a '*'.
            int level = std::clamp(static_cast<int>(9.0 + rel / 4.0), 0, 9);
            shade[b] = kShades[level];
        }
        // A cycle crosses zero twice, hence the half: 17 crossings in a full frame read as 425 Hz.
        double zcr = crossings(&x[at], n) * 0.5 * kRate / n;
        std::printf("%5.0f %6.1f %8.0f   |%s|\n", 1000.0 * at / kRate, db, zcr, shade);
    }
}

int main(int argc, char** argv) {
    double quietest = 0.0, loudest = 0.0;
    for (int i = 1; i < argc; i++) {
        std::vector<double> x;
        if (!readPcm(argv[i], x)) {
            std::fprintf(stderr, "sound-report: cannot read %s\n", argv[i]);
            return 1;
        }
        double loud = Synth_LoudestRms(x);
        // The first file sets the minimum, as the initial 0 would otherwise win.
        quietest = i == 1 ? loud : std::min(quietest, loud);
        loudest = std::max(loudest, loud);
        summary(argv[i], x, loud);
        frames(x);
    }
    if (argc > 2)
        std::printf("loudest 100 ms of each: %.1f to %.1f dBFS, a spread of %.1f dB\n", dbfs(quietest),
                    dbfs(loudest), dbfs(loudest) - dbfs(quietest));
    return argc > 1 ? 0 : 2;
}
