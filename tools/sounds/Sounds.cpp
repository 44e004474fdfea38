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
    Voice body = tone(Wave::Square, 200.0, 0.001, 0.015, 0.12);
    body.slide = -4.0;
    body.decayPower = 2;
    body.lowpass = 1200.0;
    body.lowpassPoles = 2;
    Voice knock = tone(Wave::Noise, 6000.0, 0.001, 0.0, 0.04);
    knock.decayPower = 2;
    knock.lowpass = 2500.0;
    knock.gain = 0.6;
    knock.seed = 11;
    return {"Hit_Hurt10.wav", 13000, {body, knock}};
}

// A barrel dropping into a spiked hole: low boom, growl and crunch, longer than an arrow.
static Sound barrelDrop() {
    Voice boom = tone(Wave::Sine, 120.0, 0.003, 0.04, 0.3);
    boom.slide = -3.0;
    boom.minFreq = 40.0;
    boom.decayPower = 2;
    Voice growl = tone(Wave::Square, 90.0, 0.003, 0.02, 0.2);
    growl.duty = 0.3;
    growl.slide = -2.0;
    growl.lowpass = 600.0;
    growl.lowpassPoles = 2;
    growl.gain = 0.5;
    Voice crunch = tone(Wave::Noise, 4000.0, 0.002, 0.0, 0.12);
    crunch.decayPower = 2;
    crunch.lowpass = 1200.0;
    crunch.lowpassSlide = -3.0;
    crunch.gain = 0.7;
    crunch.seed = 16;
    return {"Hit_Hurt16.wav", 13500, {boom, growl, crunch}};
}

// An arrow shooter firing: a thin square falling fast, with a buzzy saw shadow.
static Sound shooterFire() {
    Voice zap = tone(Wave::Square, 1600.0, 0.002, 0.04, 0.16);
    zap.duty = 0.25;
    zap.dutySlide = 1.0;
    zap.slide = -10.0;
    zap.lowpass = 7000.0;
    Voice buzz = zap;
    buzz.wave = Wave::Saw;
    buzz.freq = 1600.0 * 1.01;
    buzz.gain = 0.3;
    return {"Laser_Shoot2.wav", 12500, {zap, buzz}};
}

// Death or a barrel burning in lava: a noise burst that darkens, over a falling boom.
static Sound explosion() {
    Voice blast = tone(Wave::Noise, 5000.0, 0.003, 0.08, 0.6);
    blast.slide = -2.0;
    blast.decayPower = 2;
    blast.lowpass = 3500.0;
    blast.lowpassSlide = -3.0;
    blast.lowpassPoles = 2;
    blast.seed = 2;
    Voice rumble = tone(Wave::Noise, 300.0, 0.005, 0.05, 0.7);
    rumble.decayPower = 2;
    rumble.lowpass = 250.0;
    rumble.gain = 0.8;
    rumble.seed = 22;
    Voice boom = tone(Wave::Sine, 70.0, 0.005, 0.05, 0.4);
    boom.slide = -1.5;
    boom.decayPower = 2;
    boom.gain = 0.6;
    return {"Explosion2.wav", 13500, {blast, rumble, boom}};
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
    return {"Explosion16.wav", 11000, {grind, drone}};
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
    return {"Powerup10.wav", 13000, {lead, sparkle}};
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
    Sound s{"Powerup30.wav", 12500, {}};
    chimeNote(s, 1568.0, 0.0);
    chimeNote(s, 2093.0, 0.07);
    return s;
}

std::vector<Sound> gameSounds() {
    return {arrowHit(), exitReached(), savePoint(), shooterFire(), explosion(), barrelDrop(), barrelScrape()};
}
