#!/usr/bin/env python3
"""Writes the game's music: four pieces composed here as notes, saved as Standard MIDI files
and rendered through FluidSynth with the General MIDI sound font, then encoded by sox.

  menu    the menus, the stage select and the results (one seamless loop)
  fight   the arenas' matches: an intro played once, then a loop
  race    the races: intro, then loop
  boss    the boss fight: intro, then loop

Writes, relative to the folder it runs in:
  tools/audio/scores/<piece>.mid      the scores (General MIDI, format 1; open them in any editor)
  content/music/<piece>.ogg           the menu piece
  content/music/<piece>_intro.ogg     and <piece>_loop.ogg for the others
The Ogg files are stereo 44.1 kHz Vorbis. A loop is cut from the middle of a render that plays
it twice, so the notes and the reverb that ring past its end are heard at its start: it repeats
without a seam. The same score, FluidSynth and sound font give the same bytes on every run.
Needs fluidsynth, fluid-soundfont-gm and sox with Ogg Vorbis (tools/audio/install_tools.sh).
Run from the repository root: python3 tools/audio/make_music.py
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

RATE = 44100
PPQ = 480
SCORES = os.path.join("tools", "audio", "scores")
MUSIC = os.path.join("content", "music")
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
QUALITY = "1"  # Vorbis quality 1: about 80-90 kbit/s in stereo, small enough for the web build
DRUMS = 9      # the General MIDI percussion channel

# General MIDI percussion keys
KICK, SNARE, CLAP, RIM, HAT, HAT_OPEN, PEDAL, CRASH, RIDE, TOM_LO, TOM_MID, TOM_HI, TAMB, SHAKER, COWBELL = (
    36, 38, 39, 37, 42, 46, 44, 49, 51, 45, 47, 50, 54, 70, 56)


# ------------------------------------------------------------------ Standard MIDI file

def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    def __init__(self, name):
        self.name = name
        self.events = []  # (tick, order, bytes): offs sort before ons on the same tick

    def add(self, tick, data, order=1):
        self.events.append((int(round(tick)), order, bytes(data)))

    def note(self, ch, tick, length, key, vel):
        if not 0 <= key <= 127:
            raise ValueError("note %d out of range in %s" % (key, self.name))
        vel = max(1, min(127, int(vel)))
        self.add(tick, [0x90 | ch, key, vel], 2)
        self.add(tick + max(1, length), [0x80 | ch, key, 0], 0)

    def encode(self):
        body = bytearray(b"\x00\xff\x03" + vlq(len(self.name)) + self.name.encode())
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1], e[2])):
            body += vlq(tick - last) + data
            last = tick
        body += b"\x00\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def write_midi(path, bpm, tracks):
    tempo = Track("tempo")
    tempo.add(0, b"\xff\x51\x03" + struct.pack(">I", int(round(60000000 / bpm)))[1:])
    tempo.add(0, b"\xff\x58\x04\x04\x02\x18\x08")
    data = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks) + 1, PPQ) + tempo.encode()
    data += b"".join(t.encode() for t in tracks)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ------------------------------------------------------------------ harmony

SCALES = {"major": [0, 2, 4, 5, 7, 9, 11], "minor": [0, 2, 3, 5, 7, 8, 10], "harmonic": [0, 2, 3, 5, 7, 8, 11]}
CHORDS = {"maj": [0, 4, 7], "min": [0, 3, 7], "sus": [0, 5, 7], "5": [0, 7, 12], "7": [0, 4, 7, 10],
          "m7": [0, 3, 7, 10], "maj7": [0, 4, 7, 11], "dim": [0, 3, 6], "add9": [0, 4, 7, 14]}
NAMES = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5, "F#": 6, "Gb": 6, "G": 7,
         "G#": 8, "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}


def chord(symbol):
    """"Am", "F#m7", "Bb", "E5", "Dsus" -> (root pitch class, intervals)."""
    root = symbol[:2] if len(symbol) > 1 and symbol[1] in "#b" else symbol[:1]
    kind = symbol[len(root):] or "maj"
    kind = {"m": "min"}.get(kind, kind)
    return NAMES[root], CHORDS[kind]


def near(pc, around):
    """The pitch of class pc nearest to the pitch around."""
    base = around - ((around - pc) % 12)
    return base if around - base <= 6 else base + 12


class Song:
    """A piece: a key, a tempo, a list of sections (name, bars, chords per bar) and parts."""

    def __init__(self, name, bpm, key, scale, seed):
        self.name, self.bpm, self.key, self.scale = name, bpm, NAMES[key], SCALES[scale]
        self.rng = random.Random("skidlark-music:" + name + ":" + str(seed))
        self.tracks = {}
        self.bars = []  # per bar: (section name, chord symbols of the bar, index in the section)

    def track(self, name, ch, program, volume, pan=64, reverb=40, chorus=0):
        t = Track(name)
        t.add(0, [0xB0 | ch, 0, 0])
        t.add(0, [0xC0 | ch, program])
        t.add(0, [0xB0 | ch, 7, volume])
        t.add(0, [0xB0 | ch, 10, pan])
        t.add(0, [0xB0 | ch, 91, reverb])
        t.add(0, [0xB0 | ch, 93, chorus])
        self.tracks[name] = (t, ch)
        return t

    def section(self, name, chords, repeat=1):
        """chords: one string of bar chords ("Am F C G"; "Am/G" splits a bar in halves)."""
        bars = chords.split()
        for _ in range(repeat):
            for i, b in enumerate(bars):
                self.bars.append((name, b.split("/"), i, len(bars)))

    def n(self, part, beat, beats, key, vel):
        t, ch = self.tracks[part]
        t.note(ch, beat * PPQ, beats * PPQ * 0.95, key, vel + self.rng.randint(-6, 6))

    def hit(self, beat, key, vel, beats=0.25):
        t, ch = self.tracks["drums"]
        t.note(ch, beat * PPQ, beats * PPQ, key, vel + self.rng.randint(-8, 4))

    def chord_at(self, bar, beat_in_bar):
        symbols = self.bars[bar][1]
        return chord(symbols[min(len(symbols) - 1, int(beat_in_bar * len(symbols) / 4))])

    def degree(self, d, octave_base):
        """Scale degree d (0 = the key's tonic, 7 = an octave up) above octave_base."""
        o, s = divmod(d, 7)
        return octave_base + self.key + 12 * o + self.scale[s]

    def write(self, path):
        write_midi(path, self.bpm, [t for t, _ in self.tracks.values()])


# ------------------------------------------------------------------ parts

def drums(song, bar, style, fill=False, crash=False, sparse=False):
    b0 = bar * 4
    if crash:
        song.hit(b0, CRASH, 110, 1)
    if style == "pop":
        for b in range(4):
            if b in (0, 2) or (b == 3 and bar % 2):
                song.hit(b0 + b + (0.5 if b == 3 else 0), KICK, 108)
            if b in (1, 3):
                song.hit(b0 + b, SNARE, 100)
            for h in (0, 0.5):
                song.hit(b0 + b + h, HAT if not sparse else RIM, 70 if h else 84)
        if not sparse:
            song.hit(b0 + 1.5, TAMB, 50)
            song.hit(b0 + 3.5, TAMB, 50)
    elif style == "rock":
        for b in range(4):
            song.hit(b0 + b, KICK if b in (0, 2) else SNARE, 115 if b in (0, 2) else 110)
            song.hit(b0 + b, RIDE if not sparse else HAT, 80)
            song.hit(b0 + b + 0.5, HAT, 70)
        song.hit(b0 + 2.5, KICK, 100)
        if bar % 2:
            song.hit(b0 + 3.75, KICK, 90)
    elif style == "drive":  # four on the floor with sixteenth hats
        for b in range(4):
            song.hit(b0 + b, KICK, 112)
            if b in (1, 3):
                song.hit(b0 + b, CLAP, 100)
                song.hit(b0 + b, SNARE, 80)
            for s in range(4):
                song.hit(b0 + b + s * 0.25, HAT_OPEN if s == 2 else HAT, (72, 55, 80, 55)[s])
    elif style == "march":  # the boss: heavy, half-time, toms
        for b in range(4):
            if b in (0, 2):
                song.hit(b0 + b, KICK, 120)
                song.hit(b0 + b + 0.75, KICK, 95)
            if b in (1, 3):
                song.hit(b0 + b, SNARE, 118)
            song.hit(b0 + b, HAT if sparse else RIDE, 82)
            song.hit(b0 + b + 0.5, HAT, 64)
    if fill:
        for s in range(8):
            song.hit(b0 + 2 + s * 0.25, (TOM_HI, TOM_HI, TOM_MID, TOM_MID, TOM_LO, TOM_LO, SNARE, SNARE)[s],
                     80 + s * 5)


def bass(song, bar, style, octave=36):
    b0 = bar * 4
    for b in range(4):
        root, _ = song.chord_at(bar, b)
        r = near(root, octave + 4)
        if style == "pop":  # root, octave pop, passing note
            song.n("bass", b0 + b, 0.5, r, 100)
            song.n("bass", b0 + b + 0.5, 0.25, r + (12 if b % 2 else 7), 80)
            if b == 3:
                song.n("bass", b0 + b + 0.75, 0.25, r - 2, 84)
        elif style == "eighths":
            for e in range(2):
                song.n("bass", b0 + b + e * 0.5, 0.45, r + (12 if (b == 3 and e == 1) else 0), 104 - e * 10)
        elif style == "octaves":
            for s in range(4):
                song.n("bass", b0 + b + s * 0.25, 0.22, r + (12 if s % 2 else 0), 100 - (s % 2) * 18)
        elif style == "long":
            if b == 0:
                song.n("bass", b0, 3.8, r, 96)


def comp(song, part, bar, style, octave=60, vel=80):
    """The chords: pop stabs, rock power chords, a held pad, or sixteenth arpeggios."""
    b0 = bar * 4
    if style == "pad":
        for half in range(len(song.bars[bar][1])):
            root, iv = song.chord_at(bar, half * 4 / len(song.bars[bar][1]))
            beats = 4 / len(song.bars[bar][1])
            for i in iv[:4]:
                song.n(part, b0 + half * beats, beats, near(root, octave) + i, vel)
        return
    for b in range(4):
        root, iv = song.chord_at(bar, b)
        r = near(root, octave)
        if style == "stabs":  # off-beat keyboard chords
            for i in iv:
                song.n(part, b0 + b + 0.5, 0.4, r + i, vel)
            if b == 0:
                for i in iv:
                    song.n(part, b0, 0.4, r + i, vel - 10)
        elif style == "power":  # palm-muted eighths on root and fifth, open on the one
            for e in range(2):
                for i in (0, 7, 12):
                    song.n(part, b0 + b + e * 0.5, 0.42 if (b or e) else 0.9, r + i, vel + (10 if e == 0 else 0))
        elif style == "arp":
            order = [0, 1, 2, 3, 2, 1, 0, 1]
            tones = [r + i for i in iv[:3]] + [r + 12]
            for s in range(4):
                song.n(part, b0 + b + s * 0.25, 0.2, tones[order[(b * 4 + s) % 8] % len(tones)], vel - (s % 2) * 14)
        elif style == "ostinato":  # strings: driving eighths of root and third
            for e in range(2):
                song.n(part, b0 + b + e * 0.5, 0.45, r + (iv[1] if (b + e) % 3 == 2 else 0), vel)


def melody(song, part, bar, phrase, octave, vel, transpose=0):
    """phrase: "degree:beats ..." over the bar's 4 beats (degree "-" is a rest, "5+" a sharp)."""
    beat = bar * 4
    for tok in phrase.split():
        d, length = tok.split(":")
        length = float(length)
        if d != "-":
            sharp = d.endswith("+")
            key = song.degree(int(d.rstrip("+")) + transpose, octave) + (1 if sharp else 0)
            song.n(part, beat, length * 0.92, key, vel)
        beat += length
    if abs(beat - (bar + 1) * 4) > 1e-6:
        raise ValueError("%s: a phrase of bar %d lasts %.2f beats" % (song.name, bar, beat - bar * 4))


# ------------------------------------------------------------------ the pieces

def menu():
    """Bright, easy pop-funk in D major: a tune to browse cars to."""
    s = Song("menu", 112, "D", "major", 1)
    s.track("drums", DRUMS, 0, 92, reverb=30)
    s.track("bass", 1, 33, 100, pan=60, reverb=10)
    s.track("keys", 2, 4, 80, pan=40, reverb=50, chorus=40)
    s.track("pad", 3, 89, 62, pan=80, reverb=70)
    s.track("lead", 4, 11, 100, pan=70, reverb=60)
    s.track("guitar", 5, 27, 70, pan=96, reverb=40, chorus=30)
    s.section("A", "D Bm G A D Bm G A")
    s.section("B", "G A F#m Bm G A D D")
    s.section("A2", "D Bm G A D Bm G A")
    s.section("C", "Em F#m G A")
    s.section("B", "G A F#m Bm G A D D")
    hook = ["2:1 4:0.5 2:0.5 1:1 0:1", "-:0.5 0:0.5 1:0.5 2:0.5 4:2", "4:1 5:0.5 4:0.5 2:1 0:1",
            "1:1.5 2:0.5 1:1 -:1"]
    answer = ["2:1 4:0.5 2:0.5 1:1 0:1", "-:0.5 0:0.5 1:0.5 2:0.5 4:1 7:1", "7:1 5:0.5 4:0.5 3:1 4:1",
              "2:3 -:1"]
    bridge = ["5:1.5 4:0.5 3:1 4:1", "2:1.5 1:0.5 2:1 -:1", "2:1 4:1 5:1 7:1", "6:2 4:2",
              "8:1.5 7:0.5 4:1 7:1", "5:1.5 4:0.5 5:1 -:1", "4:1 5:0.5 4:0.5 2:1 4:1", "0:3 -:1"]
    for bar, (sec, _, i, count) in enumerate(s.bars):
        drums(s, bar, "pop", fill=(i == count - 1), crash=(i == 0), sparse=(sec == "C"))
        bass(s, bar, "pop" if sec != "C" else "long")
        comp(s, "keys", bar, "stabs", 62, 70)
        comp(s, "pad", bar, "pad", 57, 60)
        if sec in ("A", "A2"):
            melody(s, "lead", bar, (hook if i < 4 else answer)[i % 4], 72, 96)
            if sec == "A2":
                melody(s, "guitar", bar, (hook if i < 4 else answer)[i % 4], 60, 60)
        elif sec == "B":
            melody(s, "lead", bar, bridge[i], 72, 96)
        else:
            comp(s, "guitar", bar, "arp", 64, 70)
    return s, 0


def fight():
    """Punchy arcade rock in E minor: power chords, a saw lead, a brass break."""
    s = Song("fight", 140, "E", "minor", 2)
    s.track("drums", DRUMS, 16, 100, reverb=25)
    s.track("bass", 1, 34, 104, reverb=10)
    s.track("guitar", 2, 30, 84, pan=34, reverb=30)
    s.track("guitar2", 3, 29, 70, pan=94, reverb=30)
    s.track("lead", 4, 81, 92, pan=64, reverb=55, chorus=30)
    s.track("brass", 5, 61, 88, pan=76, reverb=50)
    s.track("pad", 6, 50, 60, pan=50, reverb=70)
    s.section("intro", "Em Em C D Em Em C D/B")
    s.section("A", "Em C D Em Em C D B")
    s.section("A", "Em C D Em Em C D B")
    s.section("B", "Am C D Em Am C B B")
    s.section("C", "C D Em Em C D B B")
    s.section("A", "Em C D Em Em C D B")
    s.section("B", "Am C D Em Am C B B")
    riff = ["0:0.5 0:0.5 2:0.5 3:1 4:0.5 3:0.5 2:0.5", "0:1.5 -:0.5 4:0.5 3:0.5 2:0.5 3:0.5",
            "1:0.5 1:0.5 3:0.5 4:1 5:0.5 4:0.5 3:0.5", "4:2 -:1 7:1",
            "7:0.5 7:0.5 6:0.5 4:1 3:0.5 4:0.5 6:0.5", "7:1.5 -:0.5 9:0.5 7:0.5 6:0.5 4:0.5",
            "5:0.5 6:0.5 5:0.5 4:1 3:0.5 4:0.5 5:0.5", "6+:3 -:1"]
    chorus = ["5:1 4:1 5:1 7:1", "7:2 6:1 4:1", "5:1 4:1 5:1 6:1", "4:3 -:1",
              "5:1 4:1 5:1 7:1", "9:2 7:1 6:1", "5:1 4:1 2:1 4:1", "6+:3 -:1"]
    intro_bars = 8
    for bar, (sec, _, i, count) in enumerate(s.bars):
        last = i == count - 1
        if sec == "intro":
            if i >= 4:
                drums(s, bar, "rock", fill=last, sparse=True)
            else:
                s.hit(bar * 4, KICK, 110)
                s.hit(bar * 4 + 2, KICK, 110)
                for b in range(4):
                    s.hit(bar * 4 + b, HAT, 70)
            comp(s, "guitar", bar, "power", 40, 78 if i < 4 else 90)
            if i >= 4:
                bass(s, bar, "eighths", 28)
            comp(s, "pad", bar, "pad", 52, 50)
            continue
        drums(s, bar, "rock", fill=last, crash=(i == 0), sparse=(sec == "C"))
        bass(s, bar, "eighths", 28)
        comp(s, "guitar", bar, "power", 40, 90)
        if sec == "A":
            melody(s, "lead", bar, riff[i], 60, 100)
        elif sec == "B":
            melody(s, "lead", bar, chorus[i], 60, 104)
            melody(s, "guitar2", bar, chorus[i], 48, 70)
            comp(s, "pad", bar, "pad", 55, 64)
        else:
            comp(s, "brass", bar, "stabs", 55, 96)
            comp(s, "pad", bar, "pad", 59, 70)
    return s, intro_bars


def race():
    """Driving synth pop in A minor at 150 beats a minute: arpeggios, octave bass, a saw hook."""
    s = Song("race", 150, "A", "minor", 3)
    s.track("drums", DRUMS, 25, 96, reverb=20)
    s.track("bass", 1, 38, 100, reverb=10)
    s.track("arp", 2, 80, 66, pan=40, reverb=45)
    s.track("pad", 3, 90, 70, pan=88, reverb=70, chorus=50)
    s.track("lead", 4, 81, 94, reverb=50, chorus=30)
    s.track("bell", 5, 98, 70, pan=84, reverb=70)
    s.section("intro", "Am Am F G Am Am F G")
    s.section("A", "Am F C G Am F C G")
    s.section("B", "Dm F Am G Dm F E E")
    s.section("A", "Am F C G Am F C G")
    s.section("C", "F G Am Am F G E E")
    s.section("B", "Dm F Am G Dm F E E")
    s.section("A", "Am F C G Am F C G")
    hook = ["4:0.5 4:0.5 7:0.5 4:0.5 6:1 4:1", "5:1.5 4:0.5 2:2", "2:0.5 2:0.5 4:0.5 2:0.5 6:1 4:1",
            "4:2 -:1 2:0.5 3:0.5", "4:0.5 4:0.5 7:0.5 4:0.5 9:1 8:1", "7:1.5 5:0.5 4:2",
            "2:0.5 4:0.5 6:0.5 4:0.5 6:1 7:1", "6:2 -:2"]
    rise = ["3:1 5:1 7:2", "7:1 8:1 7:2", "7:1 6:1 4:2", "4:1 6:1 7:1 -:1",
            "3:1 5:1 7:2", "7:1 8:1 9:2", "8:1 7:1 6+:2", "6+:2 -:2"]
    bridge = ["0:1 2:1 4:2", "1:1 3:1 6:2", "2:1 4:1 7:2", "7:2 4:2", "0:1 2:1 4:2", "1:1 3:1 6:2",
              "4:1 6+:1 8:2", "6+:2 -:2"]
    for bar, (sec, _, i, count) in enumerate(s.bars):
        last = i == count - 1
        if sec == "intro":
            comp(s, "arp", bar, "arp", 57, 80)
            comp(s, "pad", bar, "pad", 57, 70)
            if i >= 2:
                for b in range(4):
                    s.hit(bar * 4 + b, KICK, 100)
            if i >= 4:
                bass(s, bar, "octaves", 33)
                for b in range(8):
                    s.hit(bar * 4 + b * 0.5, HAT, 64)
            if last:
                for k in range(8):
                    s.hit(bar * 4 + 2 + k * 0.25, SNARE, 70 + k * 6)
            continue
        drums(s, bar, "drive", fill=last and sec != "A", crash=(i == 0))
        bass(s, bar, "octaves", 33)
        comp(s, "arp", bar, "arp", 57, 76)
        comp(s, "pad", bar, "pad", 57, 64)
        if sec == "A":
            melody(s, "lead", bar, hook[i], 60, 100)
        elif sec == "B":
            melody(s, "lead", bar, rise[i], 60, 100)
            melody(s, "bell", bar, rise[i], 72, 70)
        else:
            melody(s, "bell", bar, bridge[i], 72, 80)
    return s, 8


def boss():
    """A heavy orchestral-metal march in C minor for the robot: strings, brass, choir, timpani."""
    s = Song("boss", 132, "C", "harmonic", 4)
    s.track("drums", DRUMS, 16, 100, reverb=40)
    s.track("bass", 1, 33, 100, reverb=15)
    s.track("strings", 2, 48, 92, pan=44, reverb=60)
    s.track("brass", 3, 61, 96, pan=84, reverb=60)
    s.track("choir", 4, 52, 78, pan=64, reverb=80)
    s.track("guitar", 5, 30, 76, pan=20, reverb=30)
    s.track("timpani", 6, 47, 104, pan=64, reverb=60)
    s.track("hits", 7, 55, 90, pan=64, reverb=70)
    s.section("intro", "Cm Cm Ab G")
    s.section("A", "Cm Ab Bb G Cm Ab Fm G")
    s.section("B", "Fm Cm Ab G Fm Cm Db G")
    s.section("C", "Cm Db Cm Db Ab Bb G G")
    s.section("A", "Cm Ab Bb G Cm Ab Fm G")
    s.section("B", "Fm Cm Ab G Fm Cm Db G")
    theme = ["0:1 0:0.5 0:0.5 2:1 3:1", "4:2 3:1 2:1", "3:1 3:0.5 3:0.5 4:1 5:1", "4:3 -:1",
             "0:1 0:0.5 0:0.5 2:1 3:1", "5:2 4:1 3:1", "3:1 2:1 3:1 1:1", "4:3 -:1"]
    high = ["3:2 4:1 5:1", "7:3 5:1", "5:2 4:1 3:1", "4:3 -:1", "3:2 4:1 5:1", "7:2 8:1 7:1", "5:2 3:1 5:1",
            "6:3 -:1"]
    for bar, (sec, _, i, count) in enumerate(s.bars):
        b0 = bar * 4
        root, _ = s.chord_at(bar, 0)
        if sec == "intro":
            for k in range(16 if i < 3 else 8):
                s.n("timpani", b0 + k * 0.25, 0.25, near(root, 41), 60 + k * 3)
            s.n("hits", b0, 1, near(root, 60), 110)
            comp(s, "choir", bar, "pad", 60, 90)
            comp(s, "strings", bar, "ostinato", 48, 96)
            if i == 3:
                for k in range(8):
                    s.hit(b0 + 2 + k * 0.25, SNARE, 80 + k * 5)
            continue
        drums(s, bar, "march", fill=(i == count - 1), crash=(i == 0), sparse=(sec == "C"))
        bass(s, bar, "eighths", 24)
        comp(s, "strings", bar, "ostinato", 48, 96)
        comp(s, "guitar", bar, "power", 36, 92)
        s.n("timpani", b0, 1, near(root, 41), 112)
        if i % 4 == 0:
            s.n("hits", b0, 1, near(root, 60), 100)
        if sec == "A":
            melody(s, "brass", bar, theme[i], 60, 108)
        elif sec == "B":
            melody(s, "brass", bar, high[i], 60, 112)
            comp(s, "choir", bar, "pad", 60, 96)
        else:
            comp(s, "choir", bar, "pad", 64, 100)
            comp(s, "brass", bar, "stabs", 55, 100)
    return s, 4


PIECES = [menu, fight, race, boss]


# ------------------------------------------------------------------ rendering

def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


TARGET_RMS = -17.0  # dBFS, the loudness every piece is brought to


def levels(wav):
    """(peak, RMS) of a sound file in dBFS, as sox measures them."""
    out = subprocess.run(["sox", wav, "-n", "stats"], check=True, capture_output=True, text=True).stderr
    found = {}
    for line in out.splitlines():
        for key in ("Pk lev dB", "RMS lev dB"):
            if line.startswith(key):
                found[key] = float(line[len(key):].split()[0])
    return found["Pk lev dB"], found["RMS lev dB"]


def render(song, intro_bars, tmp):
    """Writes the score, renders it with the loop played twice, cuts intro and loop."""
    mid = os.path.join(SCORES, song.name + ".mid")
    song.write(mid)
    # The render plays the loop a second time (and a bar of silence for the tails).
    loop_bars = len(song.bars) - intro_bars
    twice = Song(song.name, song.bpm, "C", "major", 0)
    for name, (t, ch) in song.tracks.items():
        copy = Track(name)
        copy.events = list(t.events)
        for tick, order, data in t.events:
            if tick >= intro_bars * 4 * PPQ and data[0] & 0xF0 in (0x80, 0x90):
                copy.events.append((tick + loop_bars * 4 * PPQ, order, data))
        twice.tracks[name] = (copy, ch)
    work = os.path.join(tmp, song.name + ".twice.mid")
    twice.write(work)
    raw = os.path.join(tmp, song.name + ".wav")
    run(["fluidsynth", "-ni", "-q", "-g", "0.25", "-r", str(RATE), "-R", "1", "-C", "1", "-T", "wav", "-O", "float",
         "-F", raw, SOUNDFONT, work])
    norm = os.path.join(tmp, song.name + ".norm.wav")
    # One gain for the whole render, so intro and loop join at the same level: the pieces are
    # brought to the same loudness, never closer than 1.5 dB to full scale.
    peak, rms = levels(raw)
    run(["sox", "-R", raw, "-b", "16", norm, "gain", "%.2f" % min(TARGET_RMS - rms, -1.5 - peak)])
    bar = RATE * 240.0 / song.bpm
    intro_end = int(round(intro_bars * bar))
    loop_start = int(round((intro_bars + loop_bars) * bar))
    loop_len = int(round((intro_bars + 2 * loop_bars) * bar)) - loop_start
    outputs = []
    if intro_bars:
        outputs.append((song.name + "_intro", ["trim", "0s", "%ds" % intro_end]))
        outputs.append((song.name + "_loop", ["trim", "%ds" % loop_start, "%ds" % loop_len]))
    else:
        outputs.append((song.name, ["trim", "%ds" % loop_start, "%ds" % loop_len]))
    for name, trim in outputs:
        run(["sox", "-R", norm, "-r", str(RATE), "-c", "2", "-C", QUALITY, os.path.join(MUSIC, name + ".ogg")] + trim)
    return [(name, (int(t[-1][:-1]) if len(t) == 3 else 0)) for name, t in outputs]


def main():
    for tool in ("fluidsynth", "sox"):
        if not shutil.which(tool):
            print("make_music: %s is missing (tools/audio/install_tools.sh)" % tool, file=sys.stderr)
            return 1
    if not os.path.isfile(SOUNDFONT):
        print("make_music: the sound font %s is missing (fluid-soundfont-gm)" % SOUNDFONT, file=sys.stderr)
        return 1
    os.makedirs(MUSIC, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="skidlark-music-")
    try:
        for piece in PIECES:
            song, intro = piece()
            for name, samples in render(song, intro, tmp):
                print("%-12s %6.1f s" % (name, samples / RATE))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
