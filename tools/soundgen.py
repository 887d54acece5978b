#!/usr/bin/env python3
"""Sound synthesis for the sample content: oscillators, noise, filters, envelopes, a few simple
instruments and drums, a looping sequencer for short pieces of music, and writers for 16-bit PCM
wave files, Ogg Vorbis music and the sound system's cue file. Only the standard library.

Generators load it by path, as the castle generators load each other:

    spec = importlib.util.spec_from_file_location("soundgen", os.path.join(TOOLS, "soundgen.py"))
    soundgen = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(soundgen)

A sound is a list of floats from -1 to 1 at a sample rate (RATE unless said otherwise). Every
random choice comes from a random.Random made from a seed, so the same seed gives the same bytes.
Music is encoded with Debian's Ogg Vorbis encoder (`oggenc`, package vorbis-tools) at the time the
content is made; nothing that builds or tests the engine needs it."""

import hashlib
import math
import os
import random
import shutil
import struct
import subprocess
import zlib

RATE = 22050
TWO_PI = 2.0 * math.pi


# ---- making and combining sounds ----

def frames(seconds, rate=RATE):
    return max(0, int(round(seconds * rate)))


def silence(seconds, rate=RATE):
    return [0.0] * frames(seconds, rate)


def rng(seed):
    """The random source of one sound: a seed of text or number gives the same numbers always."""
    if isinstance(seed, str):
        seed = zlib.crc32(seed.encode("utf-8"))
    return random.Random(seed)


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def osc(wave, freq, seconds, rate=RATE, freq_end=None, vibrato=0.0, vibrato_hz=5.0, phase=0.0):
    """An oscillator: "sine", "triangle", "saw", "square" or "pulse25" (a quarter of each period
    high, without a constant offset); the frequency glides
    exponentially to freq_end; vibrato is a depth in semitones."""
    n = frames(seconds, rate)
    out = [0.0] * n
    if n == 0:
        return out
    end = freq if freq_end is None else freq_end
    ratio = (end / freq) ** (1.0 / max(1, n - 1))
    f = freq / rate
    ph = phase
    sin = math.sin
    vib_step = TWO_PI * vibrato_hz / rate
    depth = 2.0 ** (vibrato / 12.0) - 1.0
    # The phase first, one frame after another; then the wave of each phase (a sound's samples
    # take the same operations in the same order, so that the same seed gives the same bytes).
    for i in range(n):
        ph += f * (1.0 + depth * sin(vib_step * i)) if vibrato else f
        if ph >= 1.0:
            ph -= int(ph)
        out[i] = ph
        f *= ratio
    if wave == "sine":
        return [sin(TWO_PI * p) for p in out]
    if wave == "triangle":
        return [4.0 * abs(p - 0.5) - 1.0 for p in out]
    if wave == "saw":
        return [2.0 * p - 1.0 for p in out]
    if wave == "square":
        return [1.0 if p < 0.5 else -1.0 for p in out]
    return [1.5 if p < 0.25 else -0.5 for p in out]


def noise(seconds, r, rate=RATE, color="white"):
    """Noise from the random source r: "white", "pink" (softer highs) or "brown" (rumble)."""
    n = frames(seconds, rate)
    uniform = r.random
    if color == "white":
        return [uniform() * 2.0 - 1.0 for _ in range(n)]
    out = [0.0] * n
    if color == "brown":
        v = 0.0
        for i in range(n):
            v = v * 0.995 + (uniform() * 2.0 - 1.0) * 0.1
            out[i] = v
        return normalize(out, 1.0)
    b0 = b1 = b2 = 0.0
    for i in range(n):
        w = uniform() * 2.0 - 1.0
        b0 = 0.99765 * b0 + w * 0.0990460
        b1 = 0.96300 * b1 + w * 0.2965164
        b2 = 0.57000 * b2 + w * 1.0526913
        out[i] = (b0 + b1 + b2 + w * 0.1848) * 0.25
    return out


def envelope(points, n, rate=RATE, curve=1.0):
    """A piecewise envelope through (seconds, level) points over n frames; the level holds after
    the last point. curve > 1 bends each segment towards its later end (faster decays)."""
    out = [0.0] * n
    if not points:
        return out
    i = 0
    for k in range(len(points)):
        t1, v1 = points[k]
        end = min(n, frames(t1, rate))
        if k == 0:
            while i < end:
                out[i] = v1
                i += 1
            continue
        t0, v0 = points[k - 1]
        start = frames(t0, rate)
        span = max(1, end - start)
        while i < end:
            x = (i - start) / span
            if curve != 1.0:
                x = 1.0 - (1.0 - x) ** curve if v1 > v0 else x ** (1.0 / curve)
            out[i] = v0 + (v1 - v0) * x
            i += 1
    last = points[-1][1]
    while i < n:
        out[i] = last
        i += 1
    return out


def adsr(n, attack, decay, sustain, release, rate=RATE):
    """Attack, decay to the sustain level, hold, and release over the last `release` seconds."""
    total = n / rate
    hold = max(attack + decay, total - release)
    return envelope([(0.0, 0.0), (attack, 1.0), (attack + decay, sustain), (hold, sustain), (total, 0.0)], n, rate)


def decay_env(n, seconds, rate=RATE, attack=0.002):
    """A fast attack and an exponential decay that falls by 60 dB over `seconds`."""
    out = [0.0] * n
    k = math.exp(math.log(0.001) / max(1.0, seconds * rate))
    a = max(1, frames(attack, rate))
    v = 1.0
    for i in range(n):
        if i < a:
            out[i] = i / a
        else:
            out[i] = v
            v *= k
    return out


def shape(samples, env):
    return [s * e for s, e in zip(samples, env)]


def gain(samples, g):
    return [s * g for s in samples]


def add(dest, src, at=0, g=1.0, wrap=False):
    """Adds src into dest from frame `at`, lengthening dest when src runs past its end (or, with
    wrap, going on from the start: a loop's tail lands on its head)."""
    if g != 1.0:
        src = gain(src, g)
    if wrap:
        n = len(dest)
        done = 0
        at %= n
        while done < len(src):
            count = min(n - at, len(src) - done)
            dest[at:at + count] = [d + s for d, s in zip(dest[at:at + count], src[done:done + count])]
            done += count
            at = 0
        return dest
    if at + len(src) > len(dest):
        dest.extend([0.0] * (at + len(src) - len(dest)))
    dest[at:at + len(src)] = [d + s for d, s in zip(dest[at:at + len(src)], src)]
    return dest


def mix(*parts):
    """Sums (samples, start seconds, gain) parts into one sound."""
    out = []
    for samples, start, g in parts:
        add(out, samples, frames(start), g)
    return out


def concat(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def normalize(samples, peak=0.8):
    top = max(map(abs, samples), default=0.0)
    return gain(samples, peak / top) if top > 0 else list(samples)


def fade(samples, fade_in=0.0, fade_out=0.005, rate=RATE):
    """Short fades at the ends, so that a sound starts and stops without a click."""
    out = list(samples)
    n = len(out)
    a = min(n, frames(fade_in, rate))
    for i in range(a):
        out[i] *= i / a
    b = min(n, frames(fade_out, rate))
    for i in range(b):
        out[n - 1 - i] *= i / b
    return out


def lowpass(samples, cutoff, rate=RATE, cutoff_end=None):
    """One-pole low-pass; the cutoff glides exponentially to cutoff_end."""
    n = len(samples)
    out = [0.0] * n
    end = cutoff if cutoff_end is None else cutoff_end
    ratio = (end / cutoff) ** (1.0 / max(1, n - 1))
    fc = cutoff
    y = 0.0
    exp = math.exp
    if ratio == 1.0:
        a = 1.0 - exp(-TWO_PI * fc / rate)
        for i, s in enumerate(samples):
            y += a * (s - y)
            out[i] = y
        return out
    for i in range(n):
        a = 1.0 - exp(-TWO_PI * fc / rate)
        y += a * (samples[i] - y)
        out[i] = y
        fc *= ratio
    return out


def highpass(samples, cutoff, rate=RATE):
    low = lowpass(samples, cutoff, rate)
    return [s - l for s, l in zip(samples, low)]


def bandpass(samples, center, q=2.0, rate=RATE, center_end=None):
    """A state-variable band-pass; the centre glides exponentially to center_end."""
    n = len(samples)
    out = [0.0] * n
    end = center if center_end is None else center_end
    ratio = (end / center) ** (1.0 / max(1, n - 1))
    fc = center
    damp = 1.0 / q
    low = band = 0.0
    sin = math.sin
    for i in range(n):
        if i == 0 or ratio != 1.0:
            f = 2.0 * sin(math.pi * min(fc, rate / 6.0) / rate)
        high = samples[i] - low - damp * band
        band += f * high
        low += f * band
        out[i] = band
        fc *= ratio
    return out


def dc_block(samples, rate=RATE, loop=False):
    """Takes out any constant offset (a high-pass at 15 Hz). For a loop the filter runs through it
    twice and keeps the second pass, so that the end still meets the start."""
    return looped(highpass, samples, 15.0, rate) if loop else highpass(samples, 15.0, rate)


def distort(samples, drive=2.0):
    return [math.tanh(s * drive) for s in samples]


def echo(samples, delay, feedback=0.35, repeats=3, rate=RATE):
    out = list(samples)
    d = frames(delay, rate)
    g = 1.0
    for k in range(1, repeats + 1):
        g *= feedback
        add(out, samples, d * k, g)
    return out


def looped(filter_, samples, *args, **kwargs):
    """Runs a filter over a loop as if it had been playing already: through it twice, keeping the
    second pass, so that the filtered end still meets the filtered start."""
    return filter_(list(samples) * 2, *args, **kwargs)[len(samples):]


def make_loop(samples, overlap, rate=RATE):
    """Folds the last `overlap` seconds over the start with a cross-fade, so that the sound
    loops without a seam; the result is that much shorter."""
    n = frames(overlap, rate)
    if n <= 0 or n * 2 > len(samples):
        return list(samples)
    body = list(samples[:len(samples) - n])
    tail = samples[len(samples) - n:]
    for i in range(n):
        x = i / n
        body[i] = body[i] * math.sqrt(x) + tail[i] * math.sqrt(1.0 - x)
    return body


# ---- instruments: each answers one note as a list of samples ----

def pluck(freq, seconds, r, rate=RATE, brightness=0.5, damping=0.996):
    """A plucked string (Karplus-Strong)."""
    n = frames(seconds, rate)
    period = max(2, int(round(rate / freq)))
    buf = [r.random() * 2.0 - 1.0 for _ in range(period)]
    buf = lowpass(buf, 800.0 + 6000.0 * brightness, rate)
    out = [0.0] * n
    j = 0
    prev = 0.0
    for i in range(n):
        v = buf[j]
        out[i] = v
        buf[j] = damping * 0.5 * (v + prev)
        prev = v
        j += 1
        if j == period:
            j = 0
    return fade(normalize(out, 1.0), 0.0, 0.01, rate)


def bell(freq, seconds, rate=RATE, ratio=3.5, index=3.0):
    """An FM bell: the modulation fades faster than the tone."""
    n = frames(seconds, rate)
    sin = math.sin
    wc = TWO_PI * freq / rate
    wm = wc * ratio
    amp = decay_env(n, seconds, rate, 0.001)
    mod = decay_env(n, seconds * 0.4, rate, 0.001)
    return [sin(wc * i + index * m * sin(wm * i)) * a for i, m, a in zip(range(n), mod, amp)]


def organ(freq, seconds, rate=RATE, harmonics=(1.0, 0.5, 0.25, 0.12), attack=0.02, release=0.08):
    """Additive tone of a few harmonics, as a reed or a small organ."""
    n = frames(seconds, rate)
    out = [0.0] * n
    sin = math.sin
    for k, a in enumerate(harmonics, start=1):
        w = TWO_PI * freq * k / rate
        if freq * k > rate * 0.45:
            break
        out = [o + a * sin(w * i) for i, o in enumerate(out)]
    return shape(normalize(out, 1.0), adsr(n, attack, 0.05, 0.85, release, rate))


def pad(freq, seconds, rate=RATE, detune=0.006, cutoff=1400.0):
    """Two slightly detuned saws through a low-pass, swelling in and out."""
    a = osc("saw", freq * (1.0 - detune), seconds, rate)
    b = osc("saw", freq * (1.0 + detune), seconds, rate, phase=0.37)
    tone = lowpass([x + y for x, y in zip(a, b)], cutoff, rate)
    n = len(tone)
    return shape(normalize(tone, 1.0), adsr(n, min(0.4, seconds * 0.3), 0.2, 0.8, min(0.5, seconds * 0.4), rate))


def lead(freq, seconds, rate=RATE, wave="triangle", vibrato=0.15):
    """A flute-like or chip-like lead: a simple wave with a little vibrato."""
    tone = osc(wave, freq, seconds, rate, vibrato=vibrato, vibrato_hz=5.5)
    if wave != "sine" and wave != "triangle":
        tone = lowpass(tone, 2500.0, rate)
    n = len(tone)
    return shape(tone, adsr(n, 0.015, 0.08, 0.7, min(0.08, seconds * 0.3), rate))


def bass(freq, seconds, rate=RATE):
    tone = lowpass(osc("saw", freq, seconds, rate), 500.0, rate, 250.0)
    sub = osc("sine", freq, seconds, rate)
    n = len(tone)
    return shape([a * 0.6 + b * 0.7 for a, b in zip(tone, sub)], adsr(n, 0.005, 0.15, 0.6, 0.04, rate))


def kick(rate=RATE, seconds=0.35):
    body = osc("sine", 140.0, seconds, rate, freq_end=42.0)
    return shape(body, decay_env(len(body), seconds, rate, 0.001))


def snare(r, rate=RATE, seconds=0.22):
    hiss = bandpass(noise(seconds, r, rate), 3000.0, 0.8, rate)
    tone = osc("triangle", 190.0, seconds, rate, freq_end=160.0)
    n = len(hiss)
    return mix((shape(hiss, decay_env(n, seconds, rate)), 0, 1.2), (shape(tone, decay_env(n, seconds * 0.4, rate)), 0, 0.5))


def hat(r, rate=RATE, seconds=0.06):
    hiss = highpass(noise(seconds, r, rate), 6000.0, rate)
    return shape(hiss, decay_env(len(hiss), seconds, rate, 0.0005))


def tom(freq, rate=RATE, seconds=0.3):
    body = osc("sine", freq, seconds, rate, freq_end=freq * 0.6)
    return shape(body, decay_env(len(body), seconds, rate, 0.001))


# ---- music ----

MODES = {
    "major": (0, 2, 4, 5, 7, 9, 11),
    "minor": (0, 2, 3, 5, 7, 8, 10),
    "dorian": (0, 2, 3, 5, 7, 9, 10),
    "mixolydian": (0, 2, 4, 5, 7, 9, 10),
    "phrygian": (0, 1, 3, 5, 7, 8, 10),
    "harmonic": (0, 2, 3, 5, 7, 8, 11),
}


class Song:
    """A loop of bars at a tempo. Notes are placed by beat; a note that rings past the end of the
    loop goes on at its start, so the rendered loop repeats without a seam."""

    def __init__(self, bpm, bars, beats_per_bar=4, rate=RATE):
        self.bpm = bpm
        self.bars = bars
        self.beats_per_bar = beats_per_bar
        self.rate = rate
        self.beat = 60.0 / bpm
        self.beats = bars * beats_per_bar
        self.samples = [0.0] * frames(self.beats * self.beat, rate)
        self.cache = {}
        # Each sound scaled once for each gain it is placed at, by the sound's id; the sound is
        # kept beside its scaled copy, as an id is reused once its object is gone.
        self.scaled = {}

    def seconds(self):
        return len(self.samples) / self.rate

    def place(self, beat, sound, g=1.0):
        key = (id(sound), g)
        kept = self.scaled.get(key)
        if kept is None or kept[0] is not sound:
            kept = (sound, gain(sound, g))
            self.scaled[key] = kept
        add(self.samples, kept[1], frames(beat * self.beat, self.rate), 1.0, wrap=True)

    def note(self, beat, key, beats, g, instrument, *args, **kwargs):
        """Plays `instrument(frequency, seconds, ...)` for the note `key` (a MIDI number) at the
        beat; the same note of the same instrument is synthesised once."""
        seconds = beats * self.beat
        ident = (instrument.__name__, key, round(seconds, 4), args, tuple(sorted(kwargs.items())))
        sound = self.cache.get(ident)
        if sound is None:
            sound = instrument(midi_hz(key), seconds, *args, rate=self.rate, **kwargs)
            self.cache[ident] = sound
        self.place(beat, sound, g)

    def drum(self, beat, sound, g=1.0):
        self.place(beat, sound, g)

    def render(self, peak=0.6):
        return normalize(self.samples, peak)


def scale_note(root, mode, degree):
    """The MIDI note of a scale degree (0 = the root, 7 = an octave up, -1 below the root)."""
    steps = MODES[mode]
    octave, index = divmod(degree, len(steps))
    return root + 12 * octave + steps[index]


def chord(root, mode, degree, size=3):
    return [scale_note(root, mode, degree + 2 * k) for k in range(size)]


def melody(r, bars, beats_per_bar, progression, chord_size=3, motif_bars=2, rests=0.15, span=(0, 9)):
    """A melody as (beat, degree, beats): a motif of a few bars drawn at random on the chords'
    tones and steps between them, repeated over the progression with small changes, so that it
    sounds like a tune rather than chance."""
    rhythms = [
        (1.0, 1.0, 1.0, 1.0), (1.5, 0.5, 1.0, 1.0), (0.5, 0.5, 1.0, 2.0), (2.0, 1.0, 1.0),
        (1.0, 0.5, 0.5, 2.0), (0.5, 0.5, 0.5, 0.5, 1.0, 1.0), (3.0, 1.0), (1.0, 1.0, 2.0),
    ]
    rhythms = [rh for rh in rhythms if abs(sum(rh) - beats_per_bar) < 1e-6] or [(1.0,) * beats_per_bar]
    motif = []
    degree = (span[0] + span[1]) // 2
    for bar in range(motif_bars):
        rhythm = r.choice(rhythms)
        beat = 0.0
        for length in rhythm:
            motif.append((bar * beats_per_bar + beat, length))
            beat += length
    notes = []
    for start in range(0, bars, motif_bars):
        vary = (start // motif_bars) % 2 == 1
        for (beat, length) in motif:
            bar = start + int(beat // beats_per_bar)
            if bar >= bars:
                break
            chord_degree = progression[bar % len(progression)]
            tones = [chord_degree + 2 * k for k in range(chord_size)]
            strong = abs(beat % 1.0) < 1e-6 and int(beat) % 2 == 0
            if strong:
                candidates = [t + 7 * o for t in tones for o in (-1, 0, 1)]
            else:
                candidates = [degree - 2, degree - 1, degree + 1, degree + 2]
            candidates = [c for c in candidates if span[0] <= c <= span[1]] or [degree]
            candidates.sort(key=lambda c: abs(c - degree))
            pick = candidates[0] if r.random() < 0.55 else r.choice(candidates[:3])
            if vary and r.random() < 0.3:
                pick = min(span[1], max(span[0], pick + r.choice((-2, -1, 1, 2))))
            degree = pick
            if r.random() < rests and not strong:
                continue
            notes.append((start * beats_per_bar + beat, pick, length))
    return notes


# ---- writing files ----

def pcm16(samples):
    """16-bit little-endian samples, rounded, clipped to full scale."""
    floor = math.floor
    out = [floor(s * 32767.0 + 0.5) for s in samples]
    if out and (max(out) > 32767 or min(out) < -32768):
        out = [32767 if v > 32767 else (-32768 if v < -32768 else v) for v in out]
    return struct.pack("<%dh" % len(out), *out)


def wav_bytes(samples, rate=RATE, channels=1):
    """A canonical PCM wave file: "RIFF", "WAVE", a 16-byte "fmt " chunk and "data", nothing else."""
    data = pcm16(samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * 2, channels * 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    return header + data


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_wav(path, samples, rate=RATE, loop=False):
    """Writes a wave file without a constant offset; a sound that is not a loop also gets a short
    fade at its end, so that it stops without a click. Answers the file's bytes; without a path
    it only answers them."""
    samples = dc_block(samples, rate, loop)
    data = wav_bytes(samples if loop else fade(samples, 0.0, 0.003, rate), rate)
    if path:
        write_bytes(path, data)
    return data


def encoder():
    """The Ogg Vorbis encoder's path, or None when vorbis-tools is not installed."""
    return shutil.which("oggenc")


def ogg_bytes(samples, rate=RATE, quality=0, serial=1):
    """Ogg Vorbis of the samples from Debian's encoder, with a fixed stream serial number so that
    the same samples give the same file."""
    result = subprocess.run([encoder() or "oggenc", "-Q", "-q", str(quality), "--serial", str(serial), "-o", "-", "-"],
                            input=wav_bytes(samples, rate), stdout=subprocess.PIPE, check=True)
    return result.stdout


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def cue_file(cues, changes=None):
    """The sound system's cue file ("sound.xml") of (name, volume) cues: each plays the wave file
    named after it ("<name>.wav" in the same folder) at that volume. The loader reads it line by
    line, so every element stands on a line of its own, and the last line ends with a line feed.
    No cue names another wave ("<random name=... />"): the sound instances of such a cue report an
    assertion every time they play. changes maps a cue to its changes, each (input, input min,
    input max, output, output min, output max) with input "speed", "force", "rpm" or "time" and
    output "volume" or "pitch": a game value fed to a sound instance through its input sets the
    output, linearly between the bounds."""
    changes = changes or {}
    lines = ['<?xml version="1.0"?>', '<sound version="1.0">']
    for name, volume in cues:
        lines.append('<cue name="%s">' % name)
        if volume != 1.0:
            lines.append("<volume=%g />" % volume)
        for source, low, high, target, out_low, out_high in changes.get(name, ()):
            # The loader's element is spelt this way.
            lines.append('<change funciton="linear">')
            lines.append("<%s min=%g max=%g />" % (source, low, high))
            lines.append("<%s min=%g max=%g />" % (target, out_low, out_high))
            lines.append("</change>")
        lines.append("</cue>")
    lines.append("</sound>")
    return ("\n".join(lines) + "\n").encode("ascii")
