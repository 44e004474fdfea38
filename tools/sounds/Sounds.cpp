#include "Sounds.h"

using synth::Sound;
using synth::Voice;
using synth::Wave;

static Voice tone(Wave wave, double freq, double attack, double sustain, double decay) {
    Voice v;
    v.wave = wave;
    v.freq = freq;
    v.attack = attack;
    v.sustain = sustain;
    v.decay = decay;
    return v;
}

// An arrow hitting wood or stone: a short knock with a dull body under it.
static Sound arrowHit() {
    Voice body = tone(Wave::Square, 200.0, 0.001, 0.012, 0.08);
    body.slide = -4.0;
    body.decayPower = 2;
    body.lowpass = 1200.0;
    body.lowpassPoles = 2;
    Voice knock = tone(Wave::Noise, 6000.0, 0.001, 0.0, 0.04);
    knock.decayPower = 2;
    knock.lowpass = 2500.0;
    knock.gain = 0.6;
    knock.seed = 11;
    return {"Hit_Hurt10.wav", 3100, 1100, {body, knock}};
}

// A barrel dropping into a spiked hole and plugging it: a solid low thud with a wooden knock,
// and over it a bright two-note ring that says the way is open.
static Sound barrelDrop() {
    Voice thud = tone(Wave::Sine, 110.0, 0.002, 0.03, 0.24);
    thud.slide = -3.0;
    thud.minFreq = 45.0;
    thud.decayPower = 2;
    Voice knock = tone(Wave::Square, 170.0, 0.002, 0.01, 0.09);
    knock.slide = -2.0;
    knock.decayPower = 2;
    knock.lowpass = 900.0;
    knock.lowpassPoles = 2;
    knock.gain = 0.45;
    Voice crunch = tone(Wave::Noise, 44100.0, 0.001, 0.0, 0.05);
    crunch.decayPower = 2;
    crunch.lowpass = 3000.0;
    crunch.highpass = 300.0;
    crunch.gain = 0.5;
    crunch.seed = 16;
    Sound s{"Hit_Hurt16.wav", 4300, 1600, {thud, knock, crunch}};
    static const double kRing[][2] = {{1318.5, 0.03}, {1975.5, 0.09}};
    for (const auto& r : kRing) {
        Voice ring = tone(Wave::Sine, r[0], 0.002, 0.01, 0.3);
        ring.decayPower = 3;
        ring.delay = r[1];
        ring.gain = 0.5;
        Voice shimmer = ring;
        shimmer.freq = r[0] * 2.76;
        shimmer.decay = 0.12;
        shimmer.gain = 0.1;
        s.voices.push_back(ring);
        s.voices.push_back(shimmer);
    }
    return s;
}

// An arrow leaving a stone launcher: the catch clacks, the string twangs low and buzzing, and
// the arrow whooshes away, its air darkening as it goes.
static Sound shooterFire() {
    Voice clack = tone(Wave::Noise, 44100.0, 0.001, 0.0, 0.014);
    clack.decayPower = 2;
    clack.lowpass = 4000.0;
    clack.highpass = 700.0;
    clack.gain = 0.7;
    clack.seed = 41;
    Voice twang = tone(Wave::Square, 165.0, 0.001, 0.01, 0.15);
    twang.duty = 0.3;
    twang.slide = -1.2;
    twang.vibratoDepth = 0.012;
    twang.vibratoRate = 28.0;
    twang.decayPower = 2;
    twang.lowpass = 2800.0;
    twang.lowpassSlide = -5.0;
    twang.lowpassPoles = 2;
    twang.gain = 0.8;
    Voice buzz = twang;
    buzz.wave = Wave::Saw;
    buzz.freq = 2.0 * 165.0 * 1.004;
    buzz.gain = 0.3;
    Voice whoosh = tone(Wave::Noise, 44100.0, 0.03, 0.02, 0.13);
    whoosh.lowpass = 6000.0;
    whoosh.lowpassSlide = -4.0;
    whoosh.lowpassPoles = 2;
    whoosh.highpass = 700.0;
    whoosh.delay = 0.008;
    whoosh.gain = 1.6;
    whoosh.seed = 42;
    return {"Laser_Shoot2.wav", 2600, 900, {clack, twang, buzz, whoosh}};
}

// Death or a barrel burning in lava: a noise burst that darkens, over a falling boom.
static Sound explosion() {
    Voice blast = tone(Wave::Noise, 5000.0, 0.08, 0.04, 0.6);
    blast.slide = -2.0;
    blast.decayPower = 2;
    blast.lowpass = 3500.0;
    blast.lowpassSlide = -3.0;
    blast.lowpassPoles = 2;
    blast.seed = 2;
    Voice rumble = tone(Wave::Noise, 300.0, 0.07, 0.04, 0.65);
    rumble.decayPower = 2;
    rumble.lowpass = 250.0;
    rumble.gain = 0.8;
    rumble.seed = 22;
    Voice boom = tone(Wave::Sine, 70.0, 0.05, 0.04, 0.4);
    boom.slide = -1.5;
    boom.decayPower = 2;
    boom.gain = 0.6;
    return {"Explosion2.wav", 3700, 1300, {blast, rumble, boom}};
}

// A barrel being dragged, played four times a second: grainy low noise, soft at both ends
// so the repeats join without clicks.
static Sound barrelScrape() {
    Voice grind = tone(Wave::Noise, 1800.0, 0.04, 0.09, 0.08);
    grind.vibratoDepth = 0.6;
    grind.vibratoRate = 38.0;
    grind.lowpass = 1400.0;
    grind.lowpassPoles = 2;
    grind.highpass = 120.0;
    grind.seed = 7;
    Voice drone = tone(Wave::Noise, 350.0, 0.04, 0.09, 0.08);
    drone.lowpass = 500.0;
    drone.highpass = 60.0;
    drone.gain = 0.5;
    drone.seed = 77;
    return {"Explosion16.wav", 3600, 1100, {grind, drone}};
}

// Reaching the exit: C-E-G-C climbing, the top note held with a little vibrato.
static Sound exitReached() {
    Voice lead = tone(Wave::Square, 523.25, 0.005, 0.35, 0.5);
    lead.steps[0] = {0.1, 4.0};
    lead.steps[1] = {0.2, 7.0};
    lead.steps[2] = {0.3, 12.0};
    lead.slide = 0.1;
    lead.vibratoDepth = 0.008;
    lead.vibratoRate = 6.0;
    lead.decayPower = 2;
    lead.lowpass = 6000.0;
    Voice sparkle = lead;
    sparkle.freq = 2.0 * lead.freq;
    sparkle.duty = 0.25;
    sparkle.gain = 0.25;
    return {"Powerup10.wav", 4500, 1600, {lead, sparkle}};
}

// One struck note of the save chime: a sine with a bell-like overtone and a bright edge.
static void chimeNote(Sound& s, double freq, double at) {
    Voice bell = tone(Wave::Sine, freq, 0.002, 0.01, 0.5);
    bell.decayPower = 3;
    bell.vibratoDepth = 0.004;
    bell.vibratoRate = 5.0;
    bell.delay = at;
    Voice ring = bell;
    ring.freq = freq * 2.76;
    ring.decay = 0.2;
    ring.gain = 0.25;
    Voice edge = tone(Wave::Square, freq, 0.002, 0.0, 0.25);
    edge.duty = 0.125;
    edge.decayPower = 3;
    edge.lowpass = 5000.0;
    edge.gain = 0.15;
    edge.delay = at;
    s.voices.push_back(bell);
    s.voices.push_back(ring);
    s.voices.push_back(edge);
}

// Touching a save point: two quick high notes, a fourth apart, ringing out.
static Sound savePoint() {
    Sound s{"Powerup30.wav", 4500, 1450, {}};
    chimeNote(s, 1568.0, 0.0);
    chimeNote(s, 2093.0, 0.07);
    return s;
}

std::vector<Sound> gameSounds() {
    return {arrowHit(), exitReached(), savePoint(), shooterFire(), explosion(), barrelDrop(), barrelScrape()};
}
