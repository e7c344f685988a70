#!/usr/bin/env python3
"""Writes the game's sounds: every effect and voice line, plus their lists (the music is
tools/audio/make_music.py's).

Effects are synthesised here from seeded noise and oscillators (no samples), voice
lines are spoken by espeak-ng and roughened by sox into an arena announcer (lower pitch,
compression, a little reverb) or a robot (ring modulation and a flanger). Everything is
mono 22.05 kHz Ogg Vorbis. Writes, relative to the folder it runs in:
  content/audio/sfx/<id>.ogg, content/audio/voice/<id>.ogg,
  content/audio/sounds.json (the sound list), content/ids/SoundIds.json (the id list).
Needs sox (with Ogg Vorbis) and espeak-ng: tools/audio/install_tools.sh installs them.
The output is the same on every run (fixed seeds, sox -R).
Run from the repository root: python3 tools/audio/make_sounds.py
"""
import json
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

SR = 22050
SFX = os.path.join("content", "audio", "sfx")
VOICE = os.path.join("content", "audio", "voice")
LIST = os.path.join("content", "audio", "sounds.json")
IDS = os.path.join("content", "ids", "SoundIds.json")
QUALITY = "2"  # Vorbis quality: small files, plenty for effects on a phone speaker


# ---------------------------------------------------------------- synthesis helpers

def n(seconds):
    return int(round(seconds * SR))


def silence(seconds):
    return [0.0] * n(seconds)


def tone(freq, seconds, shape="sine", freq_end=None, phase=0.0):
    """An oscillator whose frequency glides (exponentially) from freq to freq_end."""
    out = []
    count = n(seconds)
    f_end = freq if freq_end is None else freq_end
    ph = phase
    for i in range(count):
        t = i / max(1, count - 1)
        f = freq * (f_end / freq) ** t if freq > 0 and f_end > 0 else freq + (f_end - freq) * t
        ph += f / SR
        x = ph - math.floor(ph)
        if shape == "sine":
            v = math.sin(2 * math.pi * x)
        elif shape == "square":
            v = 1.0 if x < 0.5 else -1.0
        elif shape == "saw":
            v = 2.0 * x - 1.0
        else:  # triangle
            v = 4.0 * abs(x - 0.5) - 1.0
        out.append(v)
    return out


def noise(seconds, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n(seconds))]


def lowpass(x, cutoff, cutoff_end=None):
    """One-pole low-pass, its cutoff gliding linearly when cutoff_end is given."""
    out = []
    y = 0.0
    c_end = cutoff if cutoff_end is None else cutoff_end
    count = len(x)
    for i, v in enumerate(x):
        c = cutoff + (c_end - cutoff) * (i / max(1, count - 1))
        a = 1.0 - math.exp(-2.0 * math.pi * c / SR)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, low)]


def bandpass(x, low, high):
    return lowpass(highpass(x, low), high)


def env(x, attack=0.005, decay=None, sustain=1.0, release=0.05):
    """Attack, then an exponential decay (time constant `decay`) or a hold, then a release."""
    count = len(x)
    a = max(1, n(attack))
    r = max(1, n(release))
    out = []
    for i, v in enumerate(x):
        if i < a:
            g = i / a
        elif decay is not None:
            g = math.exp(-(i - a) / (decay * SR))
        else:
            g = sustain
        if i > count - r:
            g *= max(0.0, (count - i) / r)
        out.append(v * g)
    return out


def gain(x, g):
    return [v * g for v in x]


def mix(*parts):
    length = max(len(p) for p in parts)
    out = [0.0] * length
    for p in parts:
        for i, v in enumerate(p):
            out[i] += v
    return out


def at(x, seconds, total=None):
    """x delayed by seconds (padded to total seconds when given)."""
    out = [0.0] * n(seconds) + list(x)
    if total is not None:
        out = (out + [0.0] * max(0, n(total) - len(out)))[:n(total)]
    return out


def concat(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def am(x, rate, depth, shape="sine"):
    lfo = tone(rate, len(x) / SR, shape)
    return [v * (1.0 - depth * 0.5 * (1.0 + l)) for v, l in zip(x, lfo)]


def normalise(x, peak=0.89):
    m = max((abs(v) for v in x), default=0.0)
    return x if m <= 0 else [v * peak / m for v in x]


def loopable(x, fade_seconds=0.05):
    """Folds the end onto the start so the sound loops without a click."""
    f = n(fade_seconds)
    if len(x) <= 2 * f:
        return x
    body = list(x[:-f])
    tail = x[-f:]
    for i in range(f):
        w = i / f
        body[i] = body[i] * w + tail[i] * (1.0 - w)
    return body


# ---------------------------------------------------------------- effects

def hit(rng, seconds, thump_hz, bright, strength):
    body = env(lowpass(noise(seconds, rng), bright, bright * 0.2), 0.002, seconds * 0.22)
    thump = env(tone(thump_hz, seconds, "sine", thump_hz * 0.5), 0.002, seconds * 0.3)
    crunch = env(bandpass(noise(seconds, rng), 1500, 5000), 0.001, 0.03)
    return gain(mix(gain(body, 0.8), gain(thump, strength), gain(crunch, 0.4 * strength)), 1.0)


def explosion(rng, seconds, bright=3000):
    rumble = env(lowpass(noise(seconds, rng), bright, 150), 0.004, seconds * 0.3)
    boom = env(tone(90, seconds, "sine", 30), 0.003, seconds * 0.25)
    debris = []
    for k in range(12):
        debris.append(at(env(bandpass(noise(0.05, rng), 2000, 6000), 0.001, 0.01),
                         rng.uniform(0.05, seconds * 0.7), seconds))
    return mix(rumble, gain(boom, 1.2), gain(mix(*debris), 0.3))


def metal_ring(rng, seconds, base):
    parts = [env(tone(base * r, seconds), 0.001, seconds * d) for r, d in ((1, 0.3), (1.53, 0.2), (2.41, 0.15), (3.7, 0.1))]
    click = env(highpass(noise(0.02, rng), 2000), 0.0005, 0.005)
    return mix(*parts, gain(click, 0.6))


def beep(freq, seconds, shape="square"):
    return env(lowpass(tone(freq, seconds, shape), 4000), 0.003, None, 1.0, 0.03)


def arpeggio(freqs, step, shape="square", ring=0.25):
    notes = [at(env(lowpass(tone(f, ring, shape), 3500), 0.003, ring * 0.4), i * step) for i, f in enumerate(freqs)]
    return mix(*notes)


def whoosh(rng, seconds, lo, hi):
    return env(lowpass(noise(seconds, rng), lo, hi), seconds * 0.3, None, 1.0, seconds * 0.5)


def engine_loop(rng, f0, seconds, grit, rough):
    """A running engine at f0 Hz firing rate."""
    count = n(seconds)
    out = []
    ph = 0.0
    buzz = lowpass(noise(seconds, rng), 600)
    for i in range(count):
        ph += f0 / SR
        x = ph - math.floor(ph)
        # A firing pulse (sharp rise, decay) over a few harmonics.
        pulse = math.exp(-6.0 * x) * 2.0 - 0.33
        h = (math.sin(2 * math.pi * ph) + 0.5 * math.sin(4 * math.pi * ph) + 0.25 * math.sin(6 * math.pi * ph))
        out.append(0.5 * h + grit * pulse + rough * buzz[i] * 4.0)
    return lowpass(out, 1800)


def squeal(rng, seconds):
    count = n(seconds)
    out = []
    ph = 0.0
    wobble = lowpass(noise(seconds, rng), 8)
    for i in range(count):
        f = 1150 + 900 * wobble[i]
        ph += f / SR
        out.append(math.sin(2 * math.pi * ph) + 0.3 * math.sin(4 * math.pi * ph))
    return mix(gain(out, 0.6), gain(bandpass(noise(seconds, rng), 900, 3000), 0.8))


TMP = [None]  # the scratch folder of the run (the crowds speak into it)
STANDS = ["highpass", "120", "lowpass", "6500", "reverb", "55", "50", "90", "100", "15", "gain", "-n", "-1"]


def bell(freq, seconds):
    """A struck bell: a few inharmonic partials, each dying away at its own rate."""
    parts = [gain(env(tone(freq * r, seconds), 0.001, seconds * d), g)
             for r, d, g in ((1.0, 0.45, 1.0), (2.0, 0.3, 0.45), (2.76, 0.18, 0.3), (5.4, 0.08, 0.15))]
    return mix(*parts)


def countdown_tone(freqs, seconds):
    """A clean, rounded beep (sine and a soft octave) that cuts through engines."""
    parts = [env(mix(tone(f, seconds), gain(tone(f * 2, seconds), 0.25), gain(tone(f, seconds, "triangle"), 0.3)),
                 0.004, None, 1.0, seconds * 0.5) for f in freqs]
    return mix(*parts)


def effects():
    """Every effect id with its recipe; each gets its own seed so one change moves no other."""
    E = {}

    def fx(sid, volume=1.0, sources=2, loop=False, group="Effects", post=()):
        def register(fn):
            E[sid] = dict(fn=fn, volume=volume, sources=sources, loop=loop, group=group, post=list(post))
            return fn
        return register

    # car hits, by strength
    fx("impact1", sources=3)(lambda r: hit(r, 0.6, 70, 2500, 1.0))
    fx("impact2", sources=3)(lambda r: hit(r, 0.7, 60, 3500, 1.2))
    fx("impact-small1", sources=3)(lambda r: hit(r, 0.25, 140, 4000, 0.4))
    fx("impact-small2", sources=3)(lambda r: hit(r, 0.3, 120, 3000, 0.5))
    fx("impact-shield", sources=2)(lambda r: metal_ring(r, 0.6, 620))
    # explosions
    fx("explosion1", sources=3)(lambda r: explosion(r, 1.6))
    fx("explosion2", sources=3)(lambda r: explosion(r, 1.3, 4500))
    fx("mine_explode", sources=3)(lambda r: explosion(r, 1.2, 5000))
    # car
    fx("gear", sources=4)(lambda r: mix(hit(r, 0.12, 200, 1500, 0.6), at(whoosh(r, 0.2, 400, 1500), 0.05)))
    fx("ignition", sources=2)(lambda r: concat(
        am(lowpass(tone(70, 0.6, "saw"), 900), 11, 0.8),
        env(engine_loop(r, 40, 0.6, 0.6, 0.2), 0.01, 0.35)))
    fx("vroom", sources=1)(lambda r: env(engine_loop(r, 40, 1.2, 0.5, 0.15), 0.05, None, 1.0, 0.4))
    fx("startup", sources=1)(lambda r: env(concat(am(lowpass(tone(65, 0.5, "saw"), 800), 12, 0.8),
                                                  engine_loop(r, 45, 0.9, 0.6, 0.2)), 0.01, None, 1.0, 0.3))
    fx("horn1", volume=0.8, sources=2)(lambda r: env(lowpass(mix(tone(350, 0.5, "square"), tone(440, 0.5, "square")), 2500),
                                                  0.01, None, 1.0, 0.05))
    fx("drift", volume=1.0, sources=4, loop=True)(lambda r: loopable(squeal(r, 1.05)))
    for cls, f0, grit, rough in (("light", 40, 0.35, 0.08), ("medium", 30, 0.5, 0.12), ("heavy", 22, 0.7, 0.2)):
        # One second each, the end folded onto the start so the loop has no seam.
        fx("engine-%s-idle" % cls, sources=1, loop=True)(
            lambda r, f0=f0, grit=grit, rough=rough: loopable(engine_loop(r, f0 * 0.6, 1.05, grit, rough * 1.5)))
        fx("engine-%s-on" % cls, sources=1, loop=True)(
            lambda r, f0=f0, grit=grit, rough=rough: loopable(engine_loop(r, f0, 1.05, grit, rough)))
    # weapons and bonuses
    fx("bullet", volume=0.8, sources=6)(lambda r: mix(env(highpass(noise(0.12, r), 1200), 0.001, 0.025),
                                                    env(tone(300, 0.12, "square", 90), 0.001, 0.03)))
    fx("reload", sources=2)(lambda r: mix(metal_ring(r, 0.12, 1800), at(metal_ring(r, 0.15, 1400), 0.18)))
    fx("chains", sources=2)(lambda r: mix(*[at(metal_ring(r, 0.15, r.uniform(1500, 2600)), r.uniform(0, 0.6))
                                           for _ in range(9)]))
    fx("bassdrop", sources=2)(lambda r: env(tone(220, 1.0, "sine", 35), 0.005, 0.6))
    fx("shield-up", sources=2)(lambda r: mix(env(tone(300, 0.8, "triangle", 1200), 0.02, 0.4),
                                            gain(env(tone(605, 0.8, "sine", 2410), 0.05, 0.3), 0.5)))
    fx("thud", sources=3)(lambda r: mix(env(tone(80, 0.4, "sine", 40), 0.002, 0.12),
                                       gain(env(lowpass(noise(0.4, r), 900), 0.001, 0.05), 0.7)))
    fx("fire", sources=3)(lambda r: am(whoosh(r, 1.0, 300, 2500), 14, 0.5))
    fx("mine-drop", sources=3)(lambda r: mix(hit(r, 0.1, 300, 2000, 0.4), at(beep(1300, 0.08), 0.12)))
    fx("ice-wind", sources=2)(lambda r: am(whoosh(r, 1.2, 1500, 5000), 2.5, 0.6))
    fx("ice-freeze", sources=2)(lambda r: mix(
        *[at(env(highpass(noise(0.02, r), 3000), 0.0005, 0.006), r.uniform(0, 0.5)) for _ in range(30)],
        gain(env(tone(1800, 0.6, "sine", 3600), 0.02, 0.25), 0.4)))
    fx("ice-explode", sources=2)(lambda r: mix(explosion(r, 0.8, 7000),
                                              *[at(metal_ring(r, 0.3, r.uniform(2500, 4200)), r.uniform(0, 0.3))
                                                for _ in range(6)]))
    fx("repair", sources=2)(lambda r: arpeggio([523, 659, 784, 1047], 0.08))
    fx("bonus_pickup", sources=2)(lambda r: arpeggio([784, 988, 1175, 1568], 0.05, "triangle"))
    # interface
    fx("select", volume=0.7, sources=3)(lambda r: beep(1200, 0.05, "triangle"))
    fx("bang", sources=2)(lambda r: mix(hit(r, 0.35, 90, 5000, 1.0), gain(arpeggio([1047, 1568], 0.04, "triangle"), 0.4)))
    fx("spray", sources=1)(lambda r: env(bandpass(noise(0.7, r), 2500, 8000), 0.02, None, 1.0, 0.15))
    # The crowds: espeak-ng shouts and applause in the arena's hall.
    fx("cheer", sources=1, post=STANDS)(lambda r: crowd_cheer(r, 2.6, 22, TMP[0]))
    fx("cheer2", sources=1, post=STANDS)(lambda r: crowd_cheer(r, 1.6, 12, TMP[0]))
    # Race signs and laps: struck bells; the countdown: a soft tone for 3, 2, 1 and a bright one for go.
    fx("lap", sources=1)(lambda r: mix(bell(1047, 0.9), at(bell(1319, 0.9), 0.09), at(bell(1568, 1.0), 0.18)))
    fx("indication", sources=2)(lambda r: mix(bell(1175, 0.6), at(bell(880, 0.7), 0.13)))
    fx("bip1", sources=2)(lambda r: countdown_tone([880], 0.22))
    fx("bip2", sources=2)(lambda r: countdown_tone([1760, 2637], 0.7))
    fx("error", sources=2)(lambda r: arpeggio([392, 262], 0.09, "square", 0.35))
    fx("whistle", sources=1)(lambda r: env(am(tone(2600, 0.7, "sine"), 30, 0.5), 0.01, None, 1.0, 0.08))
    fx("foot-kick", sources=2)(lambda r: hit(r, 0.2, 160, 2500, 0.8))
    # the boss
    fx("alert", sources=1)(lambda r: concat(*[lowpass(tone(f, 0.3, "square"), 3000) for f in (620, 930, 620, 930)]))
    fx("rumble", sources=1)(lambda r: env(lowpass(noise(2.0, r), 90), 0.3, None, 1.0, 0.6))
    fx("launch", sources=2)(lambda r: mix(whoosh(r, 0.9, 300, 4000), gain(env(tone(120, 0.9, "saw", 400), 0.01, 0.5), 0.3)))
    fx("missiles", sources=2)(lambda r: mix(*[at(whoosh(r, 0.6, 400, 5000), i * 0.15) for i in range(4)]))
    fx("shockwave", sources=2)(lambda r: mix(explosion(r, 1.4, 1200), gain(env(tone(400, 1.2, "sine", 40), 0.01, 0.5), 0.7)))
    return E


# ---------------------------------------------------------------- voice lines

ANNOUNCER = {
    "s-skidlark": "Skid lark!", "s-ready": "Ready?", "s-one": "One!", "s-two": "Two!", "s-three": "Three!",
    "s-crash": "Crash!", "s-bonus": "Bonus!", "s-wow": "Wow!", "s-omg": "Oh my god!",
    "s-whatacrash": "What a crash!", "s-wipeout2": "Wipe out!", "s-wipeout3": "Total wipe out!",
    "s-yeehaa": "Yee haa!", "s-boomboom": "Boom boom!", "s-ko": "K. O.!", "s-wowowow": "Wo wo wow!",
    "s-totaldestruction": "Total destruction!",
}
ROBOT = {
    "r-enemy-detected": "Enemy detected.", "r-intruder-alert": "Intruder alert.", "r-engage": "Engage.",
    "r-reloading": "Reloading.", "r-low-fuel": "Low fuel.", "r-low-battery": "Low battery.",
}
# Announcer: a doubled voice, deeper, with a chest and presence lift, pressed by a compressor
# into a loud broadcast line, a touch of drive, the arena's slap-back and a short hall tail.
ANNOUNCER_FX = ["highpass", "80", "pitch", "-220", "bass", "+5", "140", "equalizer", "2800", "1.2q", "+5",
                "treble", "-3", "7500", "compand", "0.004,0.15", "6:-55,-55,-35,-14,-12,-7,0,-4", "-5", "-90", "0.01",
                "overdrive", "2", "12", "pad", "0", "0.6", "echo", "0.8", "0.85", "95", "0.22",
                "reverb", "35", "40", "70", "100", "10", "highpass", "100", "gain", "-n", "-1"]
# Robot: low and metallic.
ROBOT_FX = ["pitch", "-500", "flanger", "0", "2", "0", "90", "10", "sine", "25", "lin", "overdrive", "8", "gain", "-4",
            "pad", "0", "0.4", "reverb", "20", "norm", "-1"]


def speak(text, wav, voice="en-us+m3", speed="150", pitch="40"):
    subprocess.run(["espeak-ng", "-v", voice, "-s", speed, "-p", pitch, "-w", wav, text], check=True)


def announce(text, wav, tmp):
    """Two takes of the line a little apart in pitch, mixed: one fuller, less synthetic voice."""
    takes = []
    for k, (variant, pitch, speed) in enumerate((("en-us+m3", "42", "145"), ("en-us+m7", "36", "145"))):
        take = os.path.join(tmp, "take%d.wav" % k)
        speak(text, take, voice=variant, pitch=pitch, speed=speed)
        takes.append(take)
    subprocess.run(["sox", "-R", "-m", "-v", "0.6", takes[0], "-v", "0.5", takes[1], wav], check=True)


def read_wav(path):
    """Mono float samples of a 16-bit WAV (espeak-ng speaks at 22.05 kHz)."""
    with wave.open(path, "rb") as w:
        if w.getframerate() != SR or w.getsampwidth() != 2:
            raise ValueError("%s: not 16-bit at %d Hz" % (path, SR))
        data = w.readframes(w.getnframes())
        ch = w.getnchannels()
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    return [v / 32768.0 for v in values[::ch]]


SHOUTS = ["yeah!", "woo!", "wooo hoo!", "hey!", "yeah yeah!", "whoa!", "go go!", "yes!"]
VOICES = ["en-us+m1", "en-us+m2", "en-us+m3", "en-us+m4", "en-us+m5", "en-us+m6", "en-us+m7", "en-us+f1",
          "en-us+f2", "en-us+f3", "en-us+f4", "en+m3", "en+f2"]


def claps(rng, seconds, rate):
    """Applause: many short filtered noise bursts at random times, denser at the start."""
    parts = []
    count = int(seconds * rate)
    for _ in range(count):
        t = seconds * rng.random() ** 1.6
        lo = rng.uniform(700, 1400)
        parts.append((t, gain(env(bandpass(noise(0.03, rng), lo, lo * 3), 0.0008, 0.006), rng.uniform(0.2, 1.0))))
    out = [0.0] * n(seconds + 0.05)
    for t, x in parts:
        s0 = n(t)
        for i, v in enumerate(x):
            if s0 + i < len(out):
                out[s0 + i] += v
    return out


def crowd_cheer(rng, seconds, people, tmp):
    """A crowd shouting: people espeak-ng voices, each its own pitch, speed and moment, over applause."""
    voices = []
    for k in range(people):
        wav = os.path.join(tmp, "shout%d.wav" % k)
        speak(rng.choice(SHOUTS), wav, voice=rng.choice(VOICES), speed=str(rng.randint(150, 230)),
              pitch=str(rng.randint(35, 90)))
        x = read_wav(wav)
        voices.append(at(gain(x, rng.uniform(0.25, 0.7)), rng.uniform(0.0, seconds * 0.45), seconds))
    body = mix(*voices)
    hands = claps(rng, seconds, 220)
    total = mix(gain(body, 1.0), gain(hands[:n(seconds)], 0.35))
    fade = n(0.6)
    for i in range(fade):
        total[-1 - i] *= i / fade
    return total


# ---------------------------------------------------------------- output

def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        frames = bytearray()
        for v in samples:
            frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767))
        w.writeframes(bytes(frames))


def to_ogg(wav, ogg, effects=()):
    # -R: repeatable output (fixed stream serial and dither seed).
    # -G guards the plain conversions against clipping; the voice chains end in their own norm.
    guard = [] if effects else ["-G"]
    subprocess.run(["sox", "-R"] + guard + [wav, "-r", str(SR), "-c", "1", "-C", QUALITY, ogg] + list(effects),
                   check=True)


def main():
    for tool in ("sox", "espeak-ng"):
        if not shutil.which(tool):
            print("make_sounds: %s is missing (tools/audio/install_tools.sh)" % tool, file=sys.stderr)
            return 1
    for d in (SFX, VOICE, os.path.dirname(IDS)):
        os.makedirs(d, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="skidlark-sounds-")
    TMP[0] = tmp
    sounds = []
    try:
        for i, (sid, e) in enumerate(sorted(effects().items())):
            rng = random.Random("skidlark:" + sid)
            samples = normalise(e["fn"](rng))
            wav = os.path.join(tmp, sid + ".wav")
            write_wav(wav, samples)
            to_ogg(wav, os.path.join(SFX, sid + ".ogg"), e["post"])
            sounds.append({"id": sid, "clip": "audio/sfx/" + sid, "volume": e["volume"], "maxSources": e["sources"],
                           "loop": e["loop"], "soundGroup": e["group"]})
        for table, fx, voice, pitch in ((ANNOUNCER, ANNOUNCER_FX, "en-us+m3", "45"), (ROBOT, ROBOT_FX, "en+m1", "20")):
            for sid, text in sorted(table.items()):
                raw = os.path.join(tmp, sid + ".raw.wav")
                if table is ANNOUNCER:
                    announce(text, raw, tmp)
                else:
                    speak(text, raw, voice=voice, pitch=pitch, speed="130")
                to_ogg(raw, os.path.join(VOICE, sid + ".ogg"), fx)
                sounds.append({"id": sid, "clip": "audio/voice/" + sid, "volume": 1.0, "maxSources": 2,
                               "loop": False, "soundGroup": "Voices"})
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    sounds.sort(key=lambda s: s["id"])
    with open(LIST, "w") as f:
        f.write('{"_comment": "Generated by tools/audio/make_sounds.py; do not edit.",\n "Sounds": [\n')
        f.write(",\n".join("  " + json.dumps(s) for s in sounds))
        f.write("\n]}\n")
    with open(IDS, "w") as f:
        f.write('{"_comment": "Generated by tools/audio/make_sounds.py; do not edit.",\n "Ids": [\n')
        f.write(",\n".join("  " + json.dumps(s["id"]) for s in sounds))
        f.write("\n]}\n")
    print("wrote %d sounds" % len(sounds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
