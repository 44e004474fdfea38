#include "Sounds.h"

static SynthVoice Sounds_Tone(SynthWave wave, double freq, double attack, double sustain, double decay) {
    SynthVoice v;
    v.wave = wave;
    v.freq = freq;
    v.attack = attack;
    v.sustain = sustain;
    v.decay = decay;
    return v;
}

// An arrow hitting wood or stone: a short knock with a dull body under it.
static SynthSound Sounds_ArrowHit() {
    SynthVoice body = Sounds_Tone(SynthWave_Square, 200.0, 0.001, 0.012, 0.08);
    body.slide = -4.0;
    body.decay_power = 2;
    body.lowpass = 1200.0;
    body.lowpass_poles = 2;
    SynthVoice knock = Sounds_Tone(SynthWave_Noise, 6000.0, 0.001, 0.0, 0.04);
    knock.decay_power = 2;
    knock.lowpass = 2500.0;
    knock.gain = 0.6;
    knock.seed = 11;
    return {"Hit_Hurt10.wav", 3100, 1100, {body, knock}};
}

// A barrel dropping into a spiked hole and plugging it: a solid low thud with a wooden knock,
// and over it a bright two-note ring that says the way is open.
static SynthSound Sounds_BarrelDrop() {
    SynthVoice thud = Sounds_Tone(SynthWave_Sine, 110.0, 0.002, 0.03, 0.24);
    thud.slide = -3.0;
    thud.min_freq = 45.0;
    thud.decay_power = 2;
    SynthVoice knock = Sounds_Tone(SynthWave_Square, 170.0, 0.002, 0.01, 0.09);
    knock.slide = -2.0;
    knock.decay_power = 2;
    knock.lowpass = 900.0;
    knock.lowpass_poles = 2;
    knock.gain = 0.45;
    SynthVoice crunch = Sounds_Tone(SynthWave_Noise, 44100.0, 0.001, 0.0, 0.05);
    crunch.decay_power = 2;
    crunch.lowpass = 3000.0;
    crunch.highpass = 300.0;
    crunch.gain = 0.5;
    crunch.seed = 16;
    SynthSound s{"Hit_Hurt16.wav", 4300, 1600, {thud, knock, crunch}};
    static const double rings[][2] = {{1318.5, 0.03}, {1975.5, 0.09}};
    for (const auto& r : rings) {
        SynthVoice ring = Sounds_Tone(SynthWave_Sine, r[0], 0.002, 0.01, 0.3);
        ring.decay_power = 3;
        ring.delay = r[1];
        ring.gain = 0.5;
        SynthVoice shimmer = ring;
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
static SynthSound Sounds_ShooterFire() {
    SynthVoice clack = Sounds_Tone(SynthWave_Noise, 44100.0, 0.001, 0.0, 0.014);
    clack.decay_power = 2;
    clack.lowpass = 4000.0;
    clack.highpass = 700.0;
    clack.gain = 0.7;
    clack.seed = 41;
    SynthVoice twang = Sounds_Tone(SynthWave_Square, 165.0, 0.001, 0.01, 0.15);
    twang.duty = 0.3;
    twang.slide = -1.2;
    twang.vibrato_depth = 0.012;
    twang.vibrato_rate = 28.0;
    twang.decay_power = 2;
    twang.lowpass = 2800.0;
    twang.lowpass_slide = -5.0;
    twang.lowpass_poles = 2;
    twang.gain = 0.8;
    SynthVoice buzz = twang;
    buzz.wave = SynthWave_Saw;
    buzz.freq = 2.0 * 165.0 * 1.004;
    buzz.gain = 0.3;
    SynthVoice whoosh = Sounds_Tone(SynthWave_Noise, 44100.0, 0.03, 0.02, 0.13);
    whoosh.lowpass = 6000.0;
    whoosh.lowpass_slide = -4.0;
    whoosh.lowpass_poles = 2;
    whoosh.highpass = 700.0;
    whoosh.delay = 0.008;
    whoosh.gain = 1.6;
    whoosh.seed = 42;
    return {"Laser_Shoot2.wav", 2600, 900, {clack, twang, buzz, whoosh}};
}

// Death or a barrel burning in lava: a noise burst that darkens, over a falling boom.
static SynthSound Sounds_Explosion() {
    SynthVoice blast = Sounds_Tone(SynthWave_Noise, 5000.0, 0.08, 0.04, 0.6);
    blast.slide = -2.0;
    blast.decay_power = 2;
    blast.lowpass = 3500.0;
    blast.lowpass_slide = -3.0;
    blast.lowpass_poles = 2;
    blast.seed = 2;
    SynthVoice rumble = Sounds_Tone(SynthWave_Noise, 300.0, 0.07, 0.04, 0.65);
    rumble.decay_power = 2;
    rumble.lowpass = 250.0;
    rumble.gain = 0.8;
    rumble.seed = 22;
    SynthVoice boom = Sounds_Tone(SynthWave_Sine, 70.0, 0.05, 0.04, 0.4);
    boom.slide = -1.5;
    boom.decay_power = 2;
    boom.gain = 0.6;
    return {"Explosion2.wav", 3700, 1300, {blast, rumble, boom}};
}

// A barrel being dragged, played four times a second: grainy low noise, soft at both ends
// so the repeats join without clicks.
static SynthSound Sounds_BarrelScrape() {
    SynthVoice grind = Sounds_Tone(SynthWave_Noise, 1800.0, 0.04, 0.09, 0.08);
    grind.vibrato_depth = 0.6;
    grind.vibrato_rate = 38.0;
    grind.lowpass = 1400.0;
    grind.lowpass_poles = 2;
    grind.highpass = 120.0;
    grind.seed = 7;
    SynthVoice drone = Sounds_Tone(SynthWave_Noise, 350.0, 0.04, 0.09, 0.08);
    drone.lowpass = 500.0;
    drone.highpass = 60.0;
    drone.gain = 0.5;
    drone.seed = 77;
    return {"Explosion16.wav", 3600, 1100, {grind, drone}};
}

// Reaching the exit: C-E-G-C climbing, the top note held with a little vibrato.
static SynthSound Sounds_ExitReached() {
    SynthVoice lead = Sounds_Tone(SynthWave_Square, 523.25, 0.005, 0.35, 0.5);
    lead.steps[0] = {0.1, 4.0};
    lead.steps[1] = {0.2, 7.0};
    lead.steps[2] = {0.3, 12.0};
    lead.slide = 0.1;
    lead.vibrato_depth = 0.008;
    lead.vibrato_rate = 6.0;
    lead.decay_power = 2;
    lead.lowpass = 6000.0;
    SynthVoice sparkle = lead;
    sparkle.freq = 2.0 * lead.freq;
    sparkle.duty = 0.25;
    sparkle.gain = 0.25;
    return {"Powerup10.wav", 4500, 1600, {lead, sparkle}};
}

// One struck note of the save chime: a sine with a bell-like overtone and a bright edge.
static void Sounds_ChimeNote(SynthSound* s, double freq, double at) {
    SynthVoice bell = Sounds_Tone(SynthWave_Sine, freq, 0.002, 0.01, 0.5);
    bell.decay_power = 3;
    bell.vibrato_depth = 0.004;
    bell.vibrato_rate = 5.0;
    bell.delay = at;
    SynthVoice ring = bell;
    ring.freq = freq * 2.76;
    ring.decay = 0.2;
    ring.gain = 0.25;
    SynthVoice edge = Sounds_Tone(SynthWave_Square, freq, 0.002, 0.0, 0.25);
    edge.duty = 0.125;
    edge.decay_power = 3;
    edge.lowpass = 5000.0;
    edge.gain = 0.15;
    edge.delay = at;
    s->voices.push_back(bell);
    s->voices.push_back(ring);
    s->voices.push_back(edge);
}

// Touching a save point: two quick high notes, a fourth apart, ringing out.
static SynthSound Sounds_SavePoint() {
    SynthSound s{"Powerup30.wav", 4500, 1450, {}};
    Sounds_ChimeNote(&s, 1568.0, 0.0);
    Sounds_ChimeNote(&s, 2093.0, 0.07);
    return s;
}

std::vector<SynthSound> Sounds_All() {
    return {Sounds_ArrowHit(),  Sounds_ExitReached(), Sounds_SavePoint(),   Sounds_ShooterFire(),
            Sounds_Explosion(), Sounds_BarrelDrop(),  Sounds_BarrelScrape()};
}
