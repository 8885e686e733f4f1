#!/usr/bin/python3
"""Synthesises the game's sound effects and its music loop, encodes them to OGG Vorbis with
ffmpeg, and writes sounds.json, the list the mixer reads (file, volume, variation per sound).

Everything is made here from sine, saw and noise generators, envelopes and simple filters (Python
standard library only), so nothing recorded or copied ships and no binary audio is committed.
The build runs this; it skips the work when the folder already holds what this version of the
script makes.

usage: tools/make_sounds.py [OUT_DIR]   (default content/sounds)
       tools/make_sounds.py --wav DIR    (also keep the raw WAV files there, for listening)
"""
import hashlib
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

RATE = 22050
TAU = 2 * math.pi


# ---------------------------------------------------------------- building blocks

def silence(seconds):
    return [0.0] * int(seconds * RATE)


def add(dst, src, at=0.0, gain=1.0, wrap=False):
    """Mix src into dst starting at `at` seconds; with wrap, what runs past the end comes in at
    the start (a seamless loop)."""
    start = int(at * RATE)
    n = len(dst)
    for i, v in enumerate(src):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dst[j] += v * gain


def env_ad(n, attack, decay_rate):
    """Attack in seconds, then an exponential decay (per second)."""
    a = max(1, int(attack * RATE))
    return [i / a if i < a else math.exp(-(i - a) / RATE * decay_rate) for i in range(n)]


def tone(freq, seconds, shape="sine", freq_end=None, vibrato=0.0, phase=0.0):
    """One oscillator; the frequency glides exponentially to freq_end when given."""
    n = int(seconds * RATE)
    out = []
    ph = phase
    for i in range(n):
        t = i / n
        f = freq * ((freq_end / freq) ** t) if freq_end else freq
        if vibrato:
            f *= 1 + 0.012 * math.sin(TAU * vibrato * i / RATE)
        ph += f / RATE
        x = ph % 1.0
        if shape == "sine":
            out.append(math.sin(TAU * x))
        elif shape == "saw":
            out.append(2 * x - 1)
        elif shape == "square":
            out.append(1.0 if x < 0.5 else -1.0)
        else:  # triangle
            out.append(4 * abs(x - 0.5) - 1)
    return out


def noise(seconds, rng):
    return [rng.uniform(-1, 1) for _ in range(int(seconds * RATE))]


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def lowpass(sig, cutoff):
    """One-pole low-pass; cutoff in Hz, or a list of cutoffs per sample."""
    out, y = [], 0.0
    for i, x in enumerate(sig):
        c = cutoff[i] if isinstance(cutoff, list) else cutoff
        k = 1 - math.exp(-TAU * c / RATE)
        y += k * (x - y)
        out.append(y)
    return out


def bandpass(sig, centre, q=2.0):
    """State-variable band-pass; centre in Hz or a list per sample."""
    out, low, band = [], 0.0, 0.0
    for i, x in enumerate(sig):
        c = centre[i] if isinstance(centre, list) else centre
        f = 2 * math.sin(math.pi * min(c, RATE / 6) / RATE)
        high = x - low - band / q
        band += f * high
        low += f * band
        out.append(band)
    return out


def fade_ends(sig, fade_in=0.002, fade_out=0.01):
    a, b = int(fade_in * RATE), int(fade_out * RATE)
    n = len(sig)
    for i in range(min(a, n)):
        sig[i] *= i / a
    for i in range(min(b, n)):
        sig[n - 1 - i] *= i / b
    return sig


def normalise(sig, peak):
    top = max(1e-9, max(abs(v) for v in sig))
    return [v * peak / top for v in sig]


def soft_limit(sig, drive=2.0):
    """Rounds off the few drum hits that stand far above the rest, so the mix can sit at an even
    level instead of being scaled down to its loudest instant."""
    sig = normalise(sig, 1.0)
    k = math.tanh(drive)
    return [math.tanh(drive * v) / k for v in sig]


def note_hz(name):
    """'C4', 'F#3', 'Bb4' to Hz."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    n = steps[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        n, rest = n + 1, rest[1:]
    elif rest[0] == "b":
        n, rest = n - 1, rest[1:]
    return 440.0 * 2 ** ((n + 12 * (int(rest) - 4)) / 12)


def bell(freq, seconds, decay=9.0):
    """A small bell: a few inharmonic partials, the high ones dying first."""
    n = int(seconds * RATE)
    out = [0.0] * n
    for ratio, gain, d in ((1.0, 1.0, 1.0), (2.76, 0.45, 1.8), (5.4, 0.25, 3.0), (8.9, 0.1, 4.5)):
        part = mul(tone(freq * ratio, seconds), env_ad(n, 0.001, decay * d))
        add(out, part, gain=gain)
    return out


# ---------------------------------------------------------------- the effects

def belt_zip(rng):
    # A webbing strap pulled off its reel: a train of tiny noise ticks whose rate and brightness
    # rise as the pull speeds up, over a faint rising whirr.
    d = 0.34
    out = silence(d)
    t, rate = 0.0, 70.0
    while t < d - 0.01:
        tick = mul(noise(0.006, rng), env_ad(int(0.006 * RATE), 0.0005, 700))
        add(out, bandpass(tick, 2500 + 5000 * t / d, 1.5), t, 0.9)
        rate = min(rate * 1.06, 420.0)  # teeth per second, levelling off as the pull peaks
        t += 1 / rate
    whirr = mul(tone(300, d, "saw", 700), env_ad(int(d * RATE), 0.05, 6))
    add(out, lowpass(whirr, 1800), 0, 0.25)
    return fade_ends(out)


def buckle_click(rng):
    # Latch tongue into buckle: two bright metallic clicks 28 ms apart.
    out = silence(0.16)
    for at, g in ((0.0, 0.8), (0.028, 1.0)):
        click = [0.0] * int(0.06 * RATE)
        add(click, mul(tone(3100, 0.06), env_ad(len(click), 0.0003, 90)), gain=0.7)
        add(click, mul(tone(4700, 0.06), env_ad(len(click), 0.0003, 140)), gain=0.4)
        add(click, mul(noise(0.06, rng), env_ad(len(click), 0.0002, 300)), gain=0.6)
        add(out, click, at, g)
    add(out, mul(tone(180, 0.1), env_ad(int(0.1 * RATE), 0.001, 40)), 0.028, 0.35)
    return fade_ends(out)


def buckle_wrong(rng):
    # A dull thunk: a low dropping knock with a padded thump, nothing bright.
    d = 0.26
    n = int(d * RATE)
    body = mul(tone(150, d, "sine", 70), env_ad(n, 0.002, 22))
    thump = lowpass(mul(noise(d, rng), env_ad(n, 0.001, 50)), 500)
    out = [a + 0.8 * b for a, b in zip(body, thump)]
    return fade_ends(out)


def countdown_beep(_rng):
    d = 0.2
    n = int(d * RATE)
    s = [a + 0.25 * b for a, b in zip(tone(880, d), tone(1760, d))]
    return fade_ends(mul(s, env_ad(n, 0.004, 14)), 0.003, 0.03)


def countdown_go(_rng):
    # The last count: higher and brighter, a major chord ringing out.
    d = 0.55
    n = int(d * RATE)
    out = [0.0] * n
    for f, g in ((1318.5, 1.0), (1661.2, 0.5), (1975.5, 0.45), (659.3, 0.4)):
        add(out, mul(tone(f, d, "triangle"), env_ad(n, 0.004, 6)), gain=g)
    return fade_ends(out, 0.003, 0.05)


def engine_start(rng):
    # Starter cranking in pulses, then the engine catching and revving up into idle.
    d = 1.1
    out = silence(d)
    for k in range(5):
        at = 0.05 + k * 0.085
        n = int(0.07 * RATE)
        crank = lowpass(mul(tone(55, 0.07, "saw"), env_ad(n, 0.01, 25)), 600)
        add(out, crank, at, 0.7)
    n = int(0.65 * RATE)
    rev = mul(tone(40, 0.65, "saw", 95), [min(1, i / (0.08 * RATE)) * (1 - 0.4 * i / n) for i in range(n)])
    rev = lowpass(rev, [300 + 900 * math.sin(math.pi * i / n) for i in range(n)])
    add(out, rev, 0.45, 1.0)
    add(out, lowpass(noise(0.65, rng), 900), 0.45, 0.12)
    return fade_ends(out, 0.005, 0.12)


def looped_noise(seconds, rng, cutoff, overlap=0.1):
    """Low-passed noise whose end runs into its start: the overlap is cross-faded in."""
    n, m = int(seconds * RATE), int(overlap * RATE)
    raw = lowpass(noise(seconds + overlap, rng), cutoff)
    return [raw[i] * (i / m) + raw[n + i] * (1 - i / m) if i < m else raw[i] for i in range(n)]


def engine_drive(rng):
    # Seamless 2 s loop: a steady rumble whose frequencies all fit a whole number of cycles into
    # the loop, a gentle periodic wobble and road noise that runs into its own start. The tone is
    # rendered twice over and the second pass kept, so the filter has settled.
    d = 2.0
    n = int(d * RATE)
    hum = [0.0] * (2 * n)
    for f, g in ((76, 1.0), (152, 0.35), (38, 0.5)):
        add(hum, tone(f, 2 * d, "saw"), gain=g)
    hum = lowpass(hum, 520)[n:]
    wobble = [1 + 0.15 * math.sin(TAU * 3 * i / n) for i in range(n)]
    out = mul(hum, wobble)
    add(out, looped_noise(d, rng, 700), gain=0.22)
    return out


def crash(rng):
    # The impact: a deep thud, a crunch of metal and plastic (gated noise bursts), a clank.
    d = 0.95
    n = int(d * RATE)
    out = [0.0] * n
    add(out, mul(tone(85, d, "sine", 38), env_ad(n, 0.002, 9)), gain=1.0)
    crunch = [0.0] * n
    t = 0.0
    while t < 0.5:
        burst = int(rng.uniform(0.008, 0.03) * RATE)
        b = mul(noise(burst / RATE, rng), env_ad(burst, 0.0005, 120))
        add(crunch, bandpass(b, rng.uniform(700, 3000), 1.2), t, rng.uniform(0.4, 1.0) * math.exp(-t * 5))
        t += rng.uniform(0.01, 0.05)
    add(out, crunch, gain=1.1)
    add(out, bell(420, 0.5, 10), 0.03, 0.25)
    return fade_ends(out, 0.001, 0.1)


def whoosh(rng):
    # Air rushing past: noise through a band that sweeps up and back, swelling and fading.
    d = 0.6
    n = int(d * RATE)
    centre = [400 + 2600 * math.sin(math.pi * i / n) ** 2 for i in range(n)]
    env = [math.sin(math.pi * i / n) ** 1.5 for i in range(n)]
    return fade_ends(mul(bandpass(noise(d, rng), centre, 1.4), env))


def brass(freq, seconds):
    n = int(seconds * RATE)
    s = tone(freq, seconds, "saw", vibrato=5.5)
    s = lowpass(s, [600 + 2600 * min(1, i / (0.05 * RATE)) for i in range(n)])
    return mul(s, [min(1, i / (0.012 * RATE)) * math.exp(-i / RATE * 1.6) for i in range(n)])


def win_fanfare(_rng):
    # A rising arpeggio into a held major chord, with three star dings on top.
    d = 2.0
    out = silence(d)
    for k, name in enumerate(("C5", "E5", "G5")):
        add(out, brass(note_hz(name), 0.2), 0.13 * k, 0.6)
    for name in ("C5", "E5", "G5", "C6"):
        add(out, brass(note_hz(name), 1.5), 0.4, 0.35)
    add(out, tone(note_hz("C3"), 1.5, "triangle"), 0.4, 0.0)
    for k, name in enumerate(("E6", "G6", "C7")):
        add(out, bell(note_hz(name), 0.6, 7), 0.55 + 0.22 * k, 0.35)
    return fade_ends(out, 0.002, 0.2)


def loss_sting(_rng):
    # Three sagging notes down to a droopy last one: a gentle "aw".
    out = silence(1.5)
    for k, (name, length) in enumerate((("G4", 0.24), ("F#4", 0.24), ("F4", 0.9))):
        n = int(length * RATE)
        f = note_hz(name)
        s = tone(f, length, "saw", f * (0.94 if k == 2 else 1.0), vibrato=4.5 if k == 2 else 0)
        s = lowpass(s, 1100)
        s = mul(s, [min(1, i / (0.02 * RATE)) * math.exp(-i / RATE * (2.2 if k == 2 else 4)) for i in range(n)])
        add(out, s, 0.27 * k, 1.0)
    return fade_ends(out, 0.002, 0.15)


def button_pop(_rng):
    d = 0.09
    n = int(d * RATE)
    return fade_ends(mul(tone(950, d, "sine", 380), env_ad(n, 0.002, 45)))


def store_unlock(rng):
    # A sparkle: quick bell notes climbing a major scale, scattered a little in time.
    out = silence(1.1)
    scale = ("C6", "D6", "E6", "G6", "A6", "C7", "E7", "G7")
    for k, name in enumerate(scale):
        add(out, bell(note_hz(name), 0.45, 9), 0.06 * k + rng.uniform(0, 0.015), 0.3)
    add(out, bell(note_hz("C6"), 0.9, 4), 0.5, 0.25)
    return fade_ends(out, 0.002, 0.1)


def gift_tick(_rng):
    # One step of the gift box filling; the caller plays it higher step by step.
    d = 0.09
    n = int(d * RATE)
    return fade_ends(mul(tone(1400, d, "triangle", 1700), env_ad(n, 0.001, 50)))


def gift_fill(_rng):
    # The box filling: rising ticks, each a step above the last.
    out = silence(0.9)
    for k in range(6):
        f = 900 * 2 ** (k * 2 / 12)
        add(out, mul(tone(f, 0.09, "triangle"), env_ad(int(0.09 * RATE), 0.001, 45)), 0.12 * k, 0.8)
    return fade_ends(out)


def gift_open(rng):
    # A soft pop of the lid, then a sparkle flurry.
    out = silence(1.2)
    n = int(0.12 * RATE)
    add(out, mul(tone(500, 0.12, "sine", 180), env_ad(n, 0.001, 30)), 0, 0.9)
    add(out, lowpass(mul(noise(0.12, rng), env_ad(n, 0.001, 60)), 1500), 0, 0.5)
    for k in range(10):
        add(out, bell(rng.choice((1568, 2093, 2637, 3136, 3520)), 0.4, 10), 0.1 + 0.06 * k, 0.22)
    return fade_ends(out, 0.001, 0.1)


def map_drive(rng):
    # The map's little vehicle: a light putt-putt loop, 1.5 s, seamless.
    d = 1.5
    n = int(d * RATE)
    out = [0.0] * n
    pulses = 18  # whole pulses in the loop
    for k in range(pulses):
        p = int(0.05 * RATE)
        putt = lowpass(mul(tone(110, 0.05, "square"), env_ad(p, 0.002, 60)), 900)
        add(out, putt, k * d / pulses, 0.8, wrap=True)
    add(out, looped_noise(d, rng, 600), gain=0.05)
    return out


EFFECTS = {
    # name: (maker, volume, volumeJitter, pitchJitter)
    "belt_zip": (belt_zip, 0.7, 0.1, 0.06),
    "buckle_click": (buckle_click, 0.9, 0.08, 0.05),
    "buckle_wrong": (buckle_wrong, 0.8, 0.08, 0.04),
    "countdown_beep": (countdown_beep, 0.6, 0.0, 0.0),
    "countdown_go": (countdown_go, 0.65, 0.0, 0.0),
    "engine_start": (engine_start, 0.7, 0.0, 0.03),
    "engine_drive": (engine_drive, 0.45, 0.0, 0.0),
    "crash": (crash, 0.9, 0.05, 0.05),
    "whoosh": (whoosh, 0.7, 0.15, 0.08),
    "win_fanfare": (win_fanfare, 0.8, 0.0, 0.0),
    "loss_sting": (loss_sting, 0.75, 0.0, 0.0),
    "button_pop": (button_pop, 0.6, 0.1, 0.06),
    "store_unlock": (store_unlock, 0.7, 0.0, 0.0),
    "gift_tick": (gift_tick, 0.6, 0.05, 0.0),
    "gift_fill": (gift_fill, 0.6, 0.0, 0.0),
    "gift_open": (gift_open, 0.75, 0.0, 0.0),
    "map_drive": (map_drive, 0.4, 0.0, 0.0),
}
EFFECT_PEAK = 0.5  # -6 dBFS before the per-sound volume: room for the crash moment's pile-up


# ---------------------------------------------------------------- the music loop

BPM = 120
BEAT = 60 / BPM
BAR = 4 * BEAT
PROGRESSION = (("C3", ("C4", "E4", "G4")), ("G2", ("B3", "D4", "G4")), ("A2", ("C4", "E4", "A4")),
               ("F2", ("C4", "F4", "A4")))
PENTATONIC = ("C5", "D5", "E5", "G5", "A5", "C6")


def kick(_rng):
    n = int(0.25 * RATE)
    return mul(tone(110, 0.25, "sine", 42), env_ad(n, 0.001, 18))


def snare(rng):
    n = int(0.18 * RATE)
    body = mul(tone(190, 0.18, "triangle"), env_ad(n, 0.001, 30))
    hiss = mul(bandpass(noise(0.18, rng), 3200, 0.9), env_ad(n, 0.001, 22))
    return [0.5 * a + b for a, b in zip(body, hiss)]


def hat(rng):
    n = int(0.05 * RATE)
    return mul(bandpass(noise(0.05, rng), 7000, 1.5), env_ad(n, 0.0005, 90))


def pluck(freq, seconds, shape="triangle", decay=5.0, cutoff=2500):
    n = int(seconds * RATE)
    return lowpass(mul(tone(freq, seconds, shape), env_ad(n, 0.004, decay)), cutoff)


def bar_backing(root, chord, drums):
    """One bar of bass, off-beat chord stabs and drums, identical wherever the chord repeats."""
    out = silence(BAR)
    for e in range(8):  # bass in eighths, root and octave
        f = note_hz(root) * (2 if e % 2 else 1)
        add(out, pluck(f, BEAT / 2, "saw", 7, 700), e * BEAT / 2, 0.5)
    for b in range(4):  # chord stabs on the off-beats: a skipping, cheerful feel
        for name in chord:
            add(out, pluck(note_hz(name), BEAT * 0.4, "square", 9, 1800), b * BEAT + BEAT / 2, 0.12)
    k, s, h = drums
    for b in range(4):
        add(out, k if b % 2 == 0 else s, b * BEAT, 0.55 if b % 2 == 0 else 0.35)
    add(out, k, 3.5 * BEAT, 0.3)
    for e in range(8):
        add(out, h, e * BEAT / 2, 0.2 if e % 2 else 0.12)
    return out


def melody_phrase(rng, chord_index):
    """Four bars of tune over the progression: chord tones on strong beats, steps between."""
    notes = []
    for bar in range(4):
        chord = PROGRESSION[(chord_index + bar) % 4][1]
        t = 0.0
        while t < BAR - 1e-6:
            length = rng.choice((BEAT / 2, BEAT / 2, BEAT, BEAT * 1.5))
            length = min(length, BAR - t)
            if t in (0.0, 2 * BEAT):
                name = chord[rng.randrange(3)][:-1] + "5"
            else:
                name = rng.choice(PENTATONIC)
            rest = rng.random() < 0.18 and t > 0
            if not rest:
                notes.append((bar * BAR + t, length, note_hz(name)))
            t += length
    return notes


def music_loop(rng):
    # 32 bars at 120 BPM (64 s): intro of backing, tune A twice, tune B, A again with a counter
    # line; every note that rings past the end comes back in at the start, so the loop is seamless.
    bars = 32
    out = silence(bars * BAR)
    drums = (kick(rng), snare(rng), hat(rng))
    backing = [bar_backing(root, chord, drums) for root, chord in PROGRESSION]
    for b in range(bars):
        add(out, backing[b % 4], b * BAR, 1.0, wrap=True)
    a, b_part = melody_phrase(rng, 0), melody_phrase(rng, 0)
    sections = [None, None, a, a, b_part, b_part, a, a]  # four bars each
    for s, phrase in enumerate(sections):
        if not phrase:
            continue
        for at, length, f in phrase:
            add(out, pluck(f, length + 0.15, "triangle", 4, 3500), s * 4 * BAR + at, 0.4, wrap=True)
            if s >= 6:  # the last section doubles the tune a sixth below, a little thinner
                add(out, pluck(f * 0.6, length + 0.1, "sine", 4, 2000), s * 4 * BAR + at, 0.12, wrap=True)
    return out


MUSIC = {"music_loop": (music_loop, 0.35)}
MUSIC_PEAK = 0.6


# ---------------------------------------------------------------- encoding and the list

def pcm16(sig):
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in sig)


def encode(sig, path, wav_dir=None):
    data = pcm16(sig)
    if wav_dir:
        with wave.open(os.path.join(wav_dir, os.path.basename(path)[:-4] + ".wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(data)
    tmp = "%s.%d.tmp" % (path, os.getpid())
    cmd = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", str(RATE), "-ac", "1",
           "-i", "pipe:0", "-c:a", "libvorbis", "-q:a", "4", "-fflags", "+bitexact", "-flags:a", "+bitexact",
           "-f", "ogg", tmp]
    subprocess.run(cmd, input=data, check=True)
    os.replace(tmp, path)  # a second build writing the same folder never sees half a file


def script_hash():
    with open(os.path.abspath(__file__), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


def up_to_date(out_dir, stamp):
    """The folder holds what this version of the script makes: same stamp, every file there."""
    try:
        with open(os.path.join(out_dir, "sounds.json")) as f:
            listed = json.load(f)
    except (OSError, ValueError):
        return False
    if listed.get("generator") != stamp:
        return False
    files = [v["file"] for group in ("effects", "music") for v in listed.get(group, {}).values()]
    return all(os.path.isfile(os.path.join(out_dir, f)) for f in files)


def main(argv):
    wav_dir = None
    if "--wav" in argv:
        i = argv.index("--wav")
        wav_dir = argv[i + 1]
        del argv[i:i + 2]
        os.makedirs(wav_dir, exist_ok=True)
    out_dir = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "sounds")
    if shutil.which("ffmpeg") is None:
        sys.exit("make_sounds: ffmpeg is needed to encode the sounds (scripts/install-deps.sh)")
    stamp = script_hash()
    if not wav_dir and up_to_date(out_dir, stamp):
        return 0
    os.makedirs(out_dir, exist_ok=True)
    listed = {"generator": stamp, "effects": {}, "music": {}}
    for name, (maker, volume, vj, pj) in EFFECTS.items():
        sig = normalise(maker(random.Random(name)), EFFECT_PEAK)
        encode(sig, os.path.join(out_dir, name + ".ogg"), wav_dir)
        listed["effects"][name] = {"file": name + ".ogg", "volume": volume, "volumeJitter": vj,
                                   "pitchJitter": pj, "seconds": round(len(sig) / RATE, 3)}
    for name, (maker, volume) in MUSIC.items():
        sig = normalise(soft_limit(maker(random.Random(name))), MUSIC_PEAK)
        encode(sig, os.path.join(out_dir, name + ".ogg"), wav_dir)
        listed["music"][name] = {"file": name + ".ogg", "volume": volume, "seconds": round(len(sig) / RATE, 3)}
    fd, tmp = tempfile.mkstemp(dir=out_dir, suffix=".json.tmp")
    with os.fdopen(fd, "w") as f:
        json.dump(listed, f, indent=2, sort_keys=True)
        f.write("\n")
    os.chmod(tmp, 0o644)
    os.replace(tmp, os.path.join(out_dir, "sounds.json"))
    print("make_sounds: %d effects and %d music loops in %s" % (len(EFFECTS), len(MUSIC), out_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
