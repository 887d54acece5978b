#!/usr/bin/env python3
"""Writes the sample content's sounds: the effects (16-bit mono PCM wave files) and music (Ogg
Vorbis) of the three castle games, the racing game's effects, the menu demo's, and the cue files ("sound.xml") of every game
that starts the sound system, all synthesised by tools/soundgen.py. Run it again after changing it:

    python3 tools/make-sounds.py [--seed N] [--no-encode] [--out FOLDER] [game ...]

Games: brastel, brastel2, brastel3, cindervale, menudemo, modules (all of them when none is named). The music
needs Debian's Ogg Vorbis encoder (`oggenc`, package vorbis-tools); without it, or with
--no-encode, the music files stay as they are. The same seed always gives the same bytes; the
checksums of every wave file, cue file and piece of music (its samples before encoding) go to
tools/sounds.sha256 (with --out, to sounds.sha256 in that folder)."""

import argparse
import importlib.util
import os
import sys
import zlib

TOOLS = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location("soundgen", os.path.join(TOOLS, "soundgen.py"))
sg = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(sg)

RATE = sg.RATE
# Loops whose pitch the game changes play at 44100 Hz: the sound system's pitch is relative to it.
LOOP_RATE = 44100


# ---- effects: each takes its random source and answers (samples, rate) ----

def menu_move(r):
    tick = sg.shape(sg.osc("sine", 1500.0, 0.06, freq_end=1100.0), sg.decay_env(sg.frames(0.06), 0.05))
    click = sg.shape(sg.highpass(sg.noise(0.01, r), 3000.0), sg.decay_env(sg.frames(0.01), 0.01))
    return sg.normalize(sg.mix((tick, 0, 1.0), (click, 0, 0.4)), 0.45)


def menu_select(r):
    return sg.normalize(sg.mix((sg.bell(880.0, 0.25, ratio=2.0, index=1.5), 0, 0.8),
                               (sg.bell(1318.5, 0.35, ratio=2.0, index=1.5), 0.07, 1.0)), 0.55)


def countdown(r):
    n = sg.frames(0.12)
    beep = sg.shape(sg.lowpass(sg.osc("square", 1000.0, 0.12), 3000.0), sg.decay_env(n, 0.12))
    knock = sg.shape(sg.bandpass(sg.noise(0.03, r), 1800.0, 3.0), sg.decay_env(sg.frames(0.03), 0.03))
    return sg.normalize(sg.mix((beep, 0, 1.0), (knock, 0, 0.8)), 0.6)


def countdown_go(r):
    """The start's beep: the countdown's, an octave up and held longer."""
    n = sg.frames(0.45)
    beep = sg.shape(sg.lowpass(sg.osc("square", 2000.0, 0.45), 4000.0), sg.envelope([(0, 0), (0.01, 1), (0.3, 0.8), (0.45, 0)], n))
    knock = sg.shape(sg.bandpass(sg.noise(0.03, r), 1800.0, 3.0), sg.decay_env(sg.frames(0.03), 0.03))
    return sg.normalize(sg.mix((beep, 0, 1.0), (knock, 0, 0.8)), 0.6)


def race_countdown(r):
    """The race start's 3, 2 and 1: a held beep, as the start lights' (the castle games' countdown
    is a tick); the start's own beep is this one an octave up and held longer."""
    n = sg.frames(0.25)
    beep = sg.shape(sg.lowpass(sg.osc("square", 1000.0, 0.25), 3000.0),
                    sg.envelope([(0, 0), (0.01, 1), (0.18, 0.85), (0.25, 0)], n))
    knock = sg.shape(sg.bandpass(sg.noise(0.03, r), 1800.0, 3.0), sg.decay_env(sg.frames(0.03), 0.03))
    return sg.normalize(sg.mix((beep, 0, 1.0), (knock, 0, 0.8)), 0.6)


def score_count(r):
    """The summary's score counting up: quick ticks climbing in pitch."""
    parts = [(sg.shape(sg.osc("square", 1200.0 + 60.0 * i, 0.03), sg.decay_env(sg.frames(0.03), 0.025)), 0.05 * i, 1.0)
             for i in range(12)]
    return sg.normalize(sg.mix(*parts), 0.45)


def player_capture(r):
    notes = [72, 76, 79, 84, 88]
    parts = [(sg.bell(sg.midi_hz(k), 0.5, ratio=2.0, index=2.0), 0.055 * i, 1.0 - 0.08 * i) for i, k in enumerate(notes)]
    shimmer = sg.shape(sg.highpass(sg.noise(0.6, r), 5000.0), sg.envelope([(0, 0), (0.15, 1), (0.6, 0)], sg.frames(0.6)))
    parts.append((shimmer, 0.05, 0.25))
    return sg.normalize(sg.mix(*parts), 0.8)


def player_die(r):
    n = sg.frames(0.75)
    fall = sg.lowpass(sg.osc("saw", 620.0, 0.75, freq_end=110.0, vibrato=0.8, vibrato_hz=9.0), 1800.0)
    fall = sg.shape(fall, sg.envelope([(0, 0), (0.01, 1), (0.5, 0.7), (0.75, 0)], n))
    thud = sg.shape(sg.lowpass(sg.noise(0.3, r), 300.0), sg.decay_env(sg.frames(0.3), 0.3))
    return sg.normalize(sg.mix((fall, 0, 1.0), (thud, 0.0, 1.5)), 0.75)


# A different little tune and instrument for every powerup.
POWERUP_TUNES = {
    1: ([72, 76, 79, 84], 0.07, "bell"),
    2: ([67, 71, 74, 79, 83], 0.06, "pluck"),
    3: ([79, 91], 0.09, "square"),
    4: ([84, 79, 84, 88], 0.08, "bell"),
    5: ([60, 64, 67, 72], 0.0, "organ"),
    6: ([72, 79, 76, 84, 81, 88], 0.045, "square"),
    7: ([69, 73, 76, 81, 85], 0.05, "sweep"),
    8: ([48, 84, 88, 91], 0.1, "gong"),
    9: ([67, 72, 76, 79], 0.1, "brass"),
}


def powerup(kind):
    def make(r):
        notes, step, voice = POWERUP_TUNES[kind]
        parts = []
        for i, key in enumerate(notes):
            f = sg.midi_hz(key)
            if voice == "bell":
                tone = sg.bell(f, 0.4, ratio=3.0, index=2.0)
            elif voice == "pluck":
                tone = sg.pluck(f, 0.4, r, brightness=0.8)
            elif voice == "square":
                n = sg.frames(0.18)
                tone = sg.shape(sg.lowpass(sg.osc("pulse25", f, 0.18), 4000.0), sg.decay_env(n, 0.2))
            elif voice == "organ":
                tone = sg.organ(f, 0.55, attack=0.05, release=0.2)
            elif voice == "sweep":
                n = sg.frames(0.25)
                tone = sg.shape(sg.osc("sine", f * 0.5, 0.25, freq_end=f), sg.decay_env(n, 0.3))
            elif voice == "gong":
                tone = sg.bell(f, 0.9 if i == 0 else 0.35, ratio=1.4 if i == 0 else 3.0, index=4.0 if i == 0 else 1.5)
            else:
                n = sg.frames(0.3)
                tone = sg.shape(sg.lowpass(sg.osc("saw", f, 0.3, vibrato=0.1), 2200.0), sg.adsr(n, 0.02, 0.1, 0.6, 0.1))
            parts.append((tone, step * i, 1.0))
        return sg.normalize(sg.mix(*parts), 0.7)
    return make


def powerup_dissolve(r):
    parts = []
    for i in range(7):
        f = 3200.0 * 0.85 ** i
        parts.append((sg.bell(f, 0.25, ratio=2.7, index=1.0), 0.05 * i, 1.0 - 0.1 * i))
    return sg.normalize(sg.mix(*parts), 0.45)


def magic_powder(r):
    parts = []
    for i in range(16):
        f = 2000.0 + r.random() * 3500.0
        parts.append((sg.bell(f, 0.18 + r.random() * 0.15, ratio=2.0, index=0.8), r.random() * 0.8, 0.4 + r.random() * 0.6))
    swell = sg.shape(sg.highpass(sg.noise(1.0, r), 4000.0), sg.envelope([(0, 0), (0.3, 1), (1.0, 0)], sg.frames(1.0)))
    parts.append((swell, 0, 0.3))
    return sg.normalize(sg.mix(*parts), 0.6)


def scroll(r):
    n = sg.frames(0.45)
    rustle = sg.bandpass(sg.noise(0.45, r), 2600.0, 0.7)
    env = sg.envelope([(0, 0), (0.05, 1), (0.12, 0.4), (0.2, 0.9), (0.3, 0.3), (0.45, 0)], n)
    flutter = [0.6 + 0.4 * r.random() for _ in range(n)]
    flutter = sg.lowpass(flutter, 60.0)
    return sg.normalize(sg.shape(sg.shape(rustle, env), flutter), 0.45)


def whoosh(r, seconds, low, high, peak):
    n = sg.frames(seconds)
    air = sg.bandpass(sg.noise(seconds, r), low, 1.2, center_end=high)
    return sg.shape(air, sg.envelope([(0, 0), (seconds * 0.3, peak), (seconds, 0)], n))


def catapult_shoot(r):
    thud = sg.tom(85.0, seconds=0.35)
    creak = sg.shape(sg.lowpass(sg.osc("saw", 140.0, 0.2, freq_end=90.0), 900.0), sg.decay_env(sg.frames(0.2), 0.2))
    return sg.normalize(sg.mix((thud, 0, 1.0), (creak, 0, 0.5), (whoosh(r, 0.55, 300.0, 1400.0, 1.0), 0.05, 0.9)), 0.8)


def clicks(r, count, spacing, center, seconds=0.012):
    parts = []
    for i in range(count):
        c = sg.shape(sg.bandpass(sg.noise(seconds, r), center * (0.9 + 0.2 * r.random()), 4.0), sg.decay_env(sg.frames(seconds), seconds))
        parts.append((c, spacing * i, 0.7 + 0.3 * r.random()))
    return sg.mix(*parts)


def catapult_trigger(r):
    latch = sg.shape(sg.bandpass(sg.noise(0.03, r), 1200.0, 2.0), sg.decay_env(sg.frames(0.03), 0.03))
    ding = sg.bell(1046.5, 0.5, ratio=2.76, index=2.5)
    return sg.normalize(sg.mix((latch, 0, 1.0), (clicks(r, 4, 0.04, 2200.0), 0.03, 0.7), (ding, 0.17, 0.8)), 0.7)


def ratchet_loop(r, seconds, spacing, center, creak_hz, rate=RATE):
    """A turning wooden mechanism: pawl clicks and a low creak, seamless when looped."""
    n = sg.frames(seconds, rate)
    out = [0.0] * n
    for i in range(int(round(seconds / spacing))):
        c = sg.shape(sg.bandpass(sg.noise(0.015, r, rate), center * (0.9 + 0.2 * r.random()), 3.0, rate),
                     sg.decay_env(sg.frames(0.015, rate), 0.015, rate))
        sg.add(out, c, sg.frames(spacing * i, rate), 0.8 + 0.2 * r.random(), wrap=True)
    creak = sg.looped(sg.bandpass, sg.osc("saw", creak_hz, seconds, rate, vibrato=1.0, vibrato_hz=1.0 / seconds),
                      creak_hz * 4, 2.0, rate)
    wobble = [0.5 + 0.5 * abs(v) for v in sg.osc("sine", 2.0 / seconds, seconds, rate)]
    sg.add(out, sg.shape(creak, wobble), 0, 0.35, wrap=True)
    return sg.normalize(out, 0.55)


def catapult_turn(r):
    return ratchet_loop(r, 0.8, 0.1, 1600.0, 95.0)


def ballista_turn(r):
    return ratchet_loop(r, 0.6, 0.075, 2300.0, 130.0)


def ballista_shoot(r):
    twang = sg.pluck(98.0, 0.6, r, brightness=0.9, damping=0.993)
    thunk = sg.tom(140.0, seconds=0.15)
    return sg.normalize(sg.mix((twang, 0, 1.0), (thunk, 0, 0.6), (whoosh(r, 0.35, 800.0, 2500.0, 1.0), 0.02, 0.5)), 0.75)


def debris(r, seconds, count, low=250.0, high=900.0):
    parts = []
    for i in range(count):
        d = 0.03 + r.random() * 0.08
        hit = sg.shape(sg.lowpass(sg.noise(d, r), low + r.random() * (high - low)), sg.decay_env(sg.frames(d), d))
        parts.append((hit, r.random() * seconds * 0.8, 0.4 + 0.6 * r.random()))
    return sg.mix(*parts)


def crumble(r, seconds=1.2, rumble_hz=180.0, darkness=0.0):
    n = sg.frames(seconds)
    rumble = sg.shape(sg.lowpass(sg.noise(seconds, r, color="brown"), rumble_hz), sg.envelope([(0, 0), (0.03, 1), (seconds, 0)], n, curve=2.0))
    boom = sg.tom(60.0, seconds=0.6)
    parts = [(rumble, 0, 1.0), (boom, 0, 0.8), (debris(r, seconds, 14), 0.05, 0.6)]
    if darkness:
        drone = sg.shape(sg.osc("sine", 55.0, seconds, freq_end=41.0), sg.envelope([(0, 0), (0.2, 1), (seconds, 0)], n))
        parts.append((drone, 0, darkness))
    return sg.normalize(sg.mix(*parts), 0.8)


def tower_destroyed(r):
    return crumble(r)


def orc_tower_destroyed(r):
    return crumble(r, 1.3, 120.0)


def dark_tower_destroyed(r):
    return crumble(r, 1.4, 150.0, darkness=0.6)


def ballista_destroyed(r):
    snap = sg.shape(sg.bandpass(sg.noise(0.05, r), 900.0, 1.5), sg.decay_env(sg.frames(0.05), 0.05))
    return sg.normalize(sg.mix((snap, 0, 1.0), (debris(r, 0.9, 18, 400.0, 1500.0), 0.02, 0.9), (sg.tom(90.0, seconds=0.4), 0.05, 0.6)), 0.75)


def arrow(r, pitch):
    twang = sg.pluck(pitch, 0.3, r, brightness=0.85, damping=0.99)
    swish = whoosh(r, 0.25, 2500.0, 5000.0, 1.0)
    return sg.normalize(sg.mix((twang, 0, 0.9), (swish, 0.02, 0.6)), 0.6)


def tower_shoot(r):
    return arrow(r, 220.0)


def orc_tower_shoot(r):
    grunt = sg.shape(sg.bandpass(sg.osc("saw", 110.0, 0.15, freq_end=90.0), 500.0, 2.0), sg.decay_env(sg.frames(0.15), 0.15))
    return sg.normalize(sg.mix((arrow(r, 147.0), 0, 1.0), (grunt, 0, 0.6)), 0.6)


def dark_tower_shoot(r):
    bolt = sg.distort(sg.osc("sine", 900.0, 0.35, freq_end=180.0, vibrato=2.0, vibrato_hz=30.0), 2.5)
    bolt = sg.shape(sg.lowpass(bolt, 2500.0), sg.decay_env(sg.frames(0.35), 0.35))
    return sg.normalize(bolt, 0.6)


def dragon_fireball(r):
    n = sg.frames(0.7)
    roar = sg.bandpass(sg.noise(0.7, r), 900.0, 0.9, center_end=300.0)
    roar = sg.shape(roar, sg.envelope([(0, 0), (0.08, 1), (0.7, 0)], n))
    crackle = [0.0] * n
    for _ in range(40):
        crackle[int(r.random() * (n - 1))] = r.random() * 2.0 - 1.0
    return sg.normalize(sg.mix((roar, 0, 1.0), (sg.lowpass(crackle, 4000.0), 0, 1.5)), 0.7)


def roar(r, seconds, f0, f1):
    n = sg.frames(seconds)
    voice = sg.distort(sg.osc("saw", f0, seconds, freq_end=f1, vibrato=0.6, vibrato_hz=7.0), 1.5)
    voice = sg.bandpass(voice, 650.0, 1.5)
    breath = sg.bandpass(sg.noise(seconds, r), 700.0, 0.8)
    return sg.shape(sg.mix((voice, 0, 1.0), (breath, 0, 0.6)), sg.envelope([(0, 0), (0.08, 1), (seconds * 0.6, 0.8), (seconds, 0)], n))


def dragon_death(r):
    return sg.normalize(roar(r, 1.1, 160.0, 55.0), 0.8)


def letsarb_fire(r):
    zap = sg.lowpass(sg.osc("square", 1500.0, 0.25, freq_end=280.0), 3500.0)
    zap = sg.shape(zap, sg.decay_env(sg.frames(0.25), 0.25))
    return sg.normalize(sg.mix((zap, 0, 1.0), (sg.bell(2200.0, 0.2, ratio=1.5, index=2.0), 0, 0.4)), 0.55)


def letsarb_egg(r):
    crack = sg.shape(sg.highpass(sg.noise(0.02, r), 2000.0), sg.decay_env(sg.frames(0.02), 0.02))
    pop = sg.shape(sg.osc("sine", 620.0, 0.15, freq_end=300.0), sg.decay_env(sg.frames(0.15), 0.15))
    return sg.normalize(sg.mix((crack, 0, 1.0), (clicks(r, 3, 0.03, 3000.0), 0.02, 0.6), (pop, 0.06, 0.9)), 0.6)


def letsarb_layegg(r):
    plop = sg.shape(sg.osc("sine", 320.0, 0.18, freq_end=110.0), sg.decay_env(sg.frames(0.18), 0.18))
    bubble = sg.shape(sg.bandpass(sg.noise(0.2, r), 700.0, 5.0, center_end=1400.0), sg.decay_env(sg.frames(0.2), 0.2))
    return sg.normalize(sg.mix((plop, 0, 1.0), (bubble, 0.05, 0.6)), 0.6)


def letsarb_mirror(r):
    n = sg.frames(0.9)
    a = sg.osc("sine", 400.0, 0.9, freq_end=1200.0, vibrato=0.5, vibrato_hz=6.0)
    b = sg.osc("sine", 404.0, 0.9, freq_end=1190.0, vibrato=0.5, vibrato_hz=6.3)
    trem = [0.6 + 0.4 * v for v in sg.osc("sine", 12.0, 0.9)]
    tone = sg.shape(sg.shape([x + y for x, y in zip(a, b)], trem), sg.envelope([(0, 0), (0.2, 1), (0.9, 0)], n))
    return sg.normalize(tone, 0.5)


def bat_cave(r):
    n = sg.frames(1.0)
    wings = sg.bandpass(sg.noise(1.0, r), 1400.0, 1.0)
    beat = [max(0.0, v) for v in sg.osc("sine", 16.0, 1.0)]
    wings = sg.shape(sg.shape(wings, beat), sg.envelope([(0, 0), (0.1, 1), (0.7, 0.8), (1.0, 0)], n))
    parts = [(wings, 0, 0.8)]
    for i in range(5):
        f = 3000.0 + r.random() * 1500.0
        chirp = sg.shape(sg.osc("sine", f, 0.06, freq_end=f * 0.7), sg.decay_env(sg.frames(0.06), 0.06))
        parts.append((chirp, 0.1 + 0.17 * i + r.random() * 0.05, 0.5))
    return sg.normalize(sg.mix(*parts), 0.6)


def blood_bat_death(r):
    squeak = sg.shape(sg.osc("sine", 3600.0, 0.15, freq_end=1800.0, vibrato=1.0, vibrato_hz=40.0), sg.decay_env(sg.frames(0.15), 0.15))
    poof = sg.shape(sg.lowpass(sg.noise(0.3, r), 900.0), sg.decay_env(sg.frames(0.3), 0.3))
    return sg.normalize(sg.mix((squeak, 0, 0.8), (poof, 0.08, 1.0)), 0.6)


def bird(r):
    parts = []
    at = 0.0
    for i in range(4):
        f = 2600.0 + r.random() * 1600.0
        d = 0.06 + r.random() * 0.05
        chirp = sg.osc("sine", f, d, freq_end=f * (1.3 if i % 2 == 0 else 0.75), vibrato=0.5, vibrato_hz=60.0)
        parts.append((sg.shape(chirp, sg.envelope([(0, 0), (0.01, 1), (d, 0)], len(chirp))), at, 0.8 + 0.2 * r.random()))
        at += d + 0.03 + r.random() * 0.08
    return sg.normalize(sg.mix(*parts), 0.5)


def groan(r, seconds, f0, f1):
    n = sg.frames(seconds)
    voice = sg.osc("saw", f0, seconds, freq_end=f1, vibrato=0.7, vibrato_hz=3.0)
    voice = sg.bandpass(sg.distort(voice, 2.0), 420.0, 2.5, center_end=700.0)
    return sg.shape(voice, sg.envelope([(0, 0), (0.15, 1), (seconds * 0.7, 0.8), (seconds, 0)], n))


def zombie(r):
    return sg.normalize(groan(r, 1.2, 95.0, 80.0), 0.65)


def zombie_death(r):
    splat = sg.shape(sg.lowpass(sg.noise(0.3, r), 700.0), sg.decay_env(sg.frames(0.3), 0.3))
    return sg.normalize(sg.mix((groan(r, 0.6, 110.0, 60.0), 0, 1.0), (splat, 0.45, 1.2)), 0.7)


def gate(r, chain_hz, rumble_hz, eerie=0.0):
    seconds = 1.5
    n = sg.frames(seconds)
    parts = []
    for i in range(26):
        f = chain_hz * (1.0 + r.random())
        link = sg.bell(f, 0.06, ratio=1.41, index=1.5)
        parts.append((link, 0.05 + i * 0.045 + r.random() * 0.02, 0.3 + 0.3 * r.random()))
    slide = sg.shape(sg.lowpass(sg.noise(seconds, r, color="brown"), rumble_hz), sg.envelope([(0, 0), (0.2, 1), (1.3, 0.8), (1.5, 0)], n))
    parts.append((slide, 0, 0.8))
    parts.append((sg.tom(70.0, seconds=0.4), 1.25, 0.9))
    if eerie:
        tone = sg.shape(sg.osc("sine", 220.0, seconds, freq_end=207.7, vibrato=0.3, vibrato_hz=4.0), sg.envelope([(0, 0), (0.4, 1), (1.5, 0)], n))
        parts.append((tone, 0, eerie))
    return sg.normalize(sg.mix(*parts), 0.7)


def gate_green(r):
    return gate(r, 2200.0, 250.0)


def gate_orc(r):
    return gate(r, 1300.0, 160.0)


def gate_dark(r):
    return gate(r, 1700.0, 200.0, eerie=0.5)


def gopher(r):
    squeak = sg.shape(sg.osc("sine", 1200.0, 0.09, freq_end=2300.0, vibrato=0.5, vibrato_hz=50.0), sg.decay_env(sg.frames(0.09), 0.12))
    pop = sg.shape(sg.osc("sine", 500.0, 0.05, freq_end=900.0), sg.decay_env(sg.frames(0.05), 0.05))
    return sg.normalize(sg.mix((pop, 0, 0.6), (squeak, 0.03, 1.0)), 0.55)


def line_intersection(r):
    n = sg.frames(0.25)
    buzz = sg.lowpass([a + b for a, b in zip(sg.osc("square", 110.0, 0.25), sg.osc("square", 116.5, 0.25))], 1600.0)
    return sg.normalize(sg.shape(buzz, sg.envelope([(0, 0), (0.01, 1), (0.2, 0.8), (0.25, 0)], n)), 0.5)


def magic_orb_wave(r):
    n = sg.frames(0.6)
    wave = sg.osc("sine", 300.0, 0.6, freq_end=620.0, vibrato=3.0, vibrato_hz=9.0)
    trem = [0.55 + 0.45 * v for v in sg.osc("sine", 7.0, 0.6)]
    return sg.normalize(sg.shape(sg.shape(wave, trem), sg.envelope([(0, 0), (0.05, 1), (0.6, 0)], n)), 0.55)


def magic_orb_destroyed(r):
    parts = []
    for i in range(24):
        f = 1800.0 + r.random() * 4500.0
        parts.append((sg.bell(f, 0.1 + r.random() * 0.3, ratio=2.3, index=1.0), r.random() * 0.3, 0.3 + 0.5 * r.random()))
    burst = sg.shape(sg.highpass(sg.noise(0.25, r), 3000.0), sg.decay_env(sg.frames(0.25), 0.25))
    parts.append((burst, 0, 1.0))
    return sg.normalize(sg.mix(*parts), 0.65)


def shield(r):
    return sg.normalize(sg.mix((sg.bell(660.0, 0.8, ratio=1.41, index=4.0), 0, 1.0),
                               (sg.bell(990.0, 0.6, ratio=2.0, index=2.0), 0.02, 0.6)), 0.65)


def tank(r):
    """The tank's engine: cylinders at a steady beat, seamless when looped."""
    rate, seconds = LOOP_RATE, 0.6
    n = sg.frames(seconds, rate)
    hum = sg.looped(sg.lowpass, [a + 0.6 * b for a, b in zip(sg.osc("saw", 45.0, seconds, rate),
                                                             sg.osc("pulse25", 90.0, seconds, rate))], 420.0, rate)
    beat = [0.6 + 0.4 * max(0.0, v) for v in sg.osc("sine", 10.0, seconds, rate)]
    out = sg.shape(hum, beat)
    rattle = sg.looped(sg.lowpass, sg.noise(seconds, r, rate), 1500.0, rate)
    rattle = sg.shape(rattle, [0.15 + 0.1 * v for v in sg.osc("sine", 20.0, seconds, rate)])
    loop = [0.0] * n
    sg.add(loop, out, 0, 1.0, wrap=True)
    sg.add(loop, rattle, 0, 0.5, wrap=True)
    return sg.normalize(loop, 0.5), rate


def steps_loop(r, step, rate=LOOP_RATE, seconds=0.6):
    """Two footsteps a loop, one each half, made by step(r, rate)."""
    n = sg.frames(seconds, rate)
    out = [0.0] * n
    for i in range(2):
        sg.add(out, step(r, rate), sg.frames(seconds * 0.5 * i, rate), 1.0 - 0.15 * i, wrap=True)
    return sg.normalize(out, 0.5), rate


def step_ground(r, rate):
    thud = sg.shape(sg.lowpass(sg.noise(0.12, r, rate), 350.0, rate), sg.decay_env(sg.frames(0.12, rate), 0.12, rate))
    crunch = sg.shape(sg.bandpass(sg.noise(0.09, r, rate), 1700.0, 1.2, rate), sg.decay_env(sg.frames(0.09, rate), 0.08, rate))
    return _mix(rate, (thud, 0, 1.6), (crunch, 0.005, 0.5))


def step_water(r, rate):
    splash = sg.shape(sg.bandpass(sg.noise(0.2, r, rate), 1800.0, 0.9, rate, center_end=900.0), sg.decay_env(sg.frames(0.2, rate), 0.2, rate))
    parts = [(splash, 0, 1.0)]
    for i in range(3):
        f = 500.0 + r.random() * 700.0
        blip = sg.shape(sg.osc("sine", f, 0.04, rate, freq_end=f * 1.6), sg.decay_env(sg.frames(0.04, rate), 0.04, rate))
        parts.append((blip, 0.03 + 0.04 * i, 0.35))
    return _mix(rate, *parts)


def step_swamp(r, rate):
    suck = sg.shape(sg.lowpass(sg.noise(0.22, r, rate), 600.0, rate), sg.envelope([(0, 0), (0.03, 1), (0.22, 0)], sg.frames(0.22, rate), rate))
    glug = sg.shape(sg.osc("sine", 210.0, 0.16, rate, freq_end=90.0, vibrato=2.0, vibrato_hz=25.0), sg.decay_env(sg.frames(0.16, rate), 0.16, rate))
    return _mix(rate, (suck, 0, 1.2), (glug, 0.04, 0.7))


def _mix(rate, *parts):
    out = []
    for samples, start, g in parts:
        sg.add(out, samples, sg.frames(start, rate), g)
    return out


def walk_ground(r):
    return steps_loop(r, step_ground)


def walk_water(r):
    return steps_loop(r, step_water)


def walk_swamp(r):
    return steps_loop(r, step_swamp)


# ---- the racing game: engine hums, crashes, tyres, nitro and the score's cues ----

def engine_loop(r, base_hz, brightness, seconds=0.5):
    """A car engine at idle, seamless when looped: a sawtooth and its octave through a low-pass,
    beating once a cycle. Its period is one cycle of the base tone, so the game's rpm change moves
    a clear pitch. The loop is a whole number of cycles."""
    rate = LOOP_RATE
    n = sg.frames(seconds, rate)
    tone = [a + 0.5 * b for a, b in zip(sg.osc("saw", base_hz, seconds, rate),
                                       sg.osc("pulse25", base_hz * 2.0, seconds, rate))]
    hum = sg.looped(sg.lowpass, tone, brightness, rate)
    firing = [0.75 + 0.25 * v for v in sg.osc("sine", base_hz, seconds, rate)]
    grit = sg.shape(sg.looped(sg.bandpass, sg.noise(seconds, r, rate), 900.0, 1.5, rate), [0.05] * n)
    loop = [0.0] * n
    sg.add(loop, sg.shape(hum, firing), 0, 1.0, wrap=True)
    sg.add(loop, grit, 0, 1.0, wrap=True)
    return sg.normalize(sg.dc_block(loop, rate, loop=True), 0.55), rate


# 64 Hz: 32 whole cycles in the half-second loop.
ENGINE_HZ = 64.0


def car_on(r):
    return engine_loop(r, ENGINE_HZ, 900.0)


def car_off(r):
    return engine_loop(r, ENGINE_HZ, 420.0)


def crash(r, seconds, body_hz, ring_hz, darkness):
    """A hit: a burst of noise through a falling low-pass, a body thump and a metallic ring."""
    n = sg.frames(seconds)
    burst = sg.shape(sg.lowpass(sg.noise(seconds, r), 5000.0 - 3500.0 * darkness, cutoff_end=600.0),
                     sg.decay_env(n, seconds * 0.6))
    thump = sg.shape(sg.osc("sine", body_hz, seconds, freq_end=body_hz * 0.5), sg.decay_env(n, seconds * 0.5))
    ring = sg.shape(sg.bell(ring_hz, seconds, ratio=1.41, index=3.0), [0.5] * n)
    return sg.normalize(sg.mix((burst, 0, 1.0), (thump, 0, 0.9), (ring, 0.005, 0.35)), 0.85)


def crash_big(r):
    return crash(r, 0.9, 70.0, 310.0, 0.6)


def crash_med(r):
    return crash(r, 0.6, 95.0, 420.0, 0.4)


def crash_small(r):
    return crash(r, 0.4, 130.0, 560.0, 0.2)


def crash_verysmall(r):
    return crash(r, 0.25, 170.0, 760.0, 0.0)


def crash_extrabig(r):
    first = crash(r, 1.4, 55.0, 260.0, 0.8)
    debris_ = debris(r, 1.0, 10, 300.0, 1200.0)
    return sg.normalize(sg.mix((first, 0, 1.0), (debris_, 0.15, 0.5)), 0.9)


def carcar(r, seconds, ring_hz):
    """Two cars' panels meet: a shorter, brighter clang."""
    n = sg.frames(seconds)
    clang = sg.mix((sg.bell(ring_hz, seconds, ratio=2.76, index=4.0), 0, 1.0),
                   (sg.bell(ring_hz * 1.33, seconds * 0.7, ratio=1.41, index=2.0), 0.004, 0.6))
    knock = sg.shape(sg.bandpass(sg.noise(seconds, r), 1200.0, 1.0), sg.decay_env(n, seconds * 0.3))
    return sg.normalize(sg.mix((clang, 0, 0.8), (knock, 0, 1.0)), 0.8)


def carcar_big(r):
    return carcar(r, 0.7, 240.0)


def carcar_med(r):
    return carcar(r, 0.5, 330.0)


def carcar_verysmall(r):
    return carcar(r, 0.3, 480.0)


def simblock(r):
    """A plastic road block knocked over: a hollow thud and a rattle."""
    thud = sg.shape(sg.bandpass(sg.noise(0.35, r), 420.0, 2.5), sg.decay_env(sg.frames(0.35), 0.25))
    hollow = sg.shape(sg.osc("sine", 180.0, 0.35, freq_end=140.0), sg.decay_env(sg.frames(0.35), 0.2))
    rattle = clicks(r, 4, 0.05, 2200.0)
    return sg.normalize(sg.mix((thud, 0, 1.0), (hollow, 0, 0.8), (rattle, 0.08, 0.3)), 0.75)


def roadsign(r):
    return sg.normalize(sg.mix((sg.bell(720.0, 0.9, ratio=2.4, index=5.0), 0, 1.0),
                               (sg.shape(sg.highpass(sg.noise(0.05, r), 2500.0), sg.decay_env(sg.frames(0.05), 0.04)),
                                0, 0.6)), 0.7)


def kasztni(r):
    return sg.normalize(sg.mix((sg.kick(seconds=0.4), 0, 1.0),
                               (sg.shape(sg.lowpass(sg.noise(0.3, r), 700.0), sg.decay_env(sg.frames(0.3), 0.2)), 0, 0.7)),
                        0.8)


def garbage_container(r):
    return sg.normalize(sg.mix((sg.bell(150.0, 1.0, ratio=1.7, index=6.0), 0, 1.0),
                               (crash(r, 0.5, 90.0, 300.0, 0.5), 0, 0.7)), 0.8)


def woobox(r):
    knock = sg.shape(sg.bandpass(sg.noise(0.2, r), 900.0, 4.0), sg.decay_env(sg.frames(0.2), 0.1))
    body = sg.tom(240.0, seconds=0.25)
    return sg.normalize(sg.mix((knock, 0, 1.0), (body, 0, 0.7), (clicks(r, 3, 0.04, 1500.0), 0.06, 0.4)), 0.75)


def squeal(r, hz, seconds=0.6):
    """A tyre's squeal, seamless when looped: a wavering high tone over hiss."""
    rate = LOOP_RATE
    n = sg.frames(seconds, rate)
    tone = sg.osc("triangle", hz, seconds, rate, vibrato=0.35, vibrato_hz=1.0 / seconds * 5.0)
    hiss = sg.looped(sg.bandpass, sg.noise(seconds, r, rate), hz * 2.0, 1.2, rate)
    loop = [0.0] * n
    sg.add(loop, tone, 0, 0.7, wrap=True)
    sg.add(loop, hiss, 0, 0.5, wrap=True)
    return sg.normalize(loop, 0.5), rate


def skid(r):
    return squeal(r, 880.0)


def drift(r):
    return squeal(r, 560.0)


def scrape(r):
    """Metal grinding along a wall, seamless when looped."""
    rate, seconds = LOOP_RATE, 0.5
    n = sg.frames(seconds, rate)
    grind = sg.looped(sg.bandpass, sg.noise(seconds, r, rate), 2600.0, 2.0, rate)
    buzz = [0.6 + 0.4 * v for v in sg.osc("square", 40.0, seconds, rate)]
    loop = [0.0] * n
    sg.add(loop, sg.shape(grind, buzz), 0, 1.0, wrap=True)
    sg.add(loop, sg.looped(sg.lowpass, sg.osc("saw", 120.0, seconds, rate), 800.0, rate), 0, 0.3, wrap=True)
    return sg.normalize(loop, 0.5), rate


def nitro(r):
    """The nitro's roar, seamless when looped."""
    rate, seconds = LOOP_RATE, 0.5
    n = sg.frames(seconds, rate)
    roar = sg.looped(sg.lowpass, sg.noise(seconds, r, rate, color="brown"), 1800.0, rate)
    hiss = sg.looped(sg.highpass, sg.noise(seconds, r, rate), 5000.0, rate)
    loop = [0.0] * n
    sg.add(loop, roar, 0, 1.0, wrap=True)
    sg.add(loop, hiss, 0, 0.3, wrap=True)
    return sg.normalize(loop, 0.5), rate


def nitro_use(r):
    return sg.normalize(whoosh(r, 0.6, 400.0, 4000.0, 1.0), 0.6)


def nitro_ready(r):
    return sg.normalize(sg.mix((sg.bell(1046.5, 0.4, ratio=2.0, index=1.5), 0, 1.0),
                               (sg.bell(1568.0, 0.5, ratio=2.0, index=1.5), 0.08, 0.9)), 0.55)


def gear_change(r):
    click = sg.shape(sg.bandpass(sg.noise(0.03, r), 2500.0, 3.0), sg.decay_env(sg.frames(0.03), 0.02))
    clunk = sg.shape(sg.osc("sine", 160.0, 0.08, freq_end=110.0), sg.decay_env(sg.frames(0.08), 0.06))
    return sg.normalize(sg.mix((click, 0, 0.7), (clunk, 0.01, 1.0)), 0.5)


def horn(r):
    """Two tones a major third apart, seamless when looped."""
    rate, seconds = LOOP_RATE, 0.4
    tone = [a + b for a, b in zip(sg.osc("square", 400.0, seconds, rate), sg.osc("square", 500.0, seconds, rate))]
    return sg.normalize(sg.looped(sg.lowpass, tone, 2200.0, rate), 0.45), rate


def fanfare(notes, spacing, voice):
    parts = [(voice(sg.midi_hz(k)), spacing * i, 1.0 - 0.1 * i) for i, k in enumerate(notes)]
    return sg.normalize(sg.mix(*parts), 0.7)


def cool_drift(level):
    notes = [[72, 76, 79], [72, 76, 79, 84], [72, 76, 79, 84, 88]][level]
    return lambda r: fanfare(notes, 0.07, lambda f: sg.bell(f, 0.45, ratio=2.0, index=1.8))


def item_hit(level):
    notes = [[60, 67], [60, 67, 72], [60, 67, 72, 79]][level]
    return lambda r: fanfare(notes, 0.06, lambda f: sg.pluck(f, 0.4, r, brightness=0.8))


def wind(level):
    def make(r):
        rush = whoosh(r, 0.5 + 0.2 * level, 300.0, 2500.0 + 1000.0 * level, 0.2)
        chime = sg.bell(sg.midi_hz(84 + 2 * level), 0.4, ratio=2.0, index=1.2)
        return sg.normalize(sg.mix((rush, 0, 1.0), (chime, 0.1, 0.4)), 0.6)
    return make


# ---- the racing game's menu: moves, choices, refusals, page and map changes, boxes ----

def menu_back(r):
    """Going back a page: the move's tick falling a fourth."""
    return sg.normalize(sg.mix((sg.shape(sg.osc("sine", 1200.0, 0.05, freq_end=900.0), sg.decay_env(sg.frames(0.05), 0.04)), 0, 1.0),
                               (sg.shape(sg.osc("sine", 900.0, 0.08, freq_end=650.0), sg.decay_env(sg.frames(0.08), 0.07)), 0.05, 0.9)), 0.45)


def menu_race_start(r):
    """A race chosen: an engine's rev under a rising whoosh and a bright chord."""
    n = sg.frames(1.1)
    rev = sg.lowpass(sg.osc("saw", 70.0, 1.1, freq_end=190.0), 900.0)
    rev = sg.shape(rev, sg.envelope([(0, 0), (0.08, 1), (0.7, 0.9), (1.1, 0)], n))
    chord = [(sg.bell(sg.midi_hz(k), 0.9, ratio=2.0, index=1.5), 0.35, 0.5) for k in (72, 76, 79)]
    return sg.normalize(sg.mix((rev, 0, 0.8), (whoosh(r, 0.9, 300.0, 3500.0, 1.0), 0.1, 0.7), *chord), 0.7)


def menu_tilt(r):
    """A refusal: two short low buzzes."""
    buzz = sg.shape(sg.lowpass(sg.osc("square", 150.0, 0.09), 1200.0), sg.envelope([(0, 0), (0.005, 1), (0.08, 0.8), (0.09, 0)], sg.frames(0.09)))
    return sg.normalize(sg.mix((buzz, 0, 1.0), (buzz, 0.13, 1.0)), 0.5)


def page_whoosh(r):
    """The menu camera flying to another page."""
    return sg.normalize(whoosh(r, 0.55, 500.0, 2500.0, 1.0), 0.45)


def map_whoosh(r):
    """The camera rising over the map and coming down on another city: longer and lower."""
    return sg.normalize(whoosh(r, 1.2, 250.0, 1200.0, 1.0), 0.5)


def box_flip(r):
    """A race box turning over: a swish and a card's tap."""
    tap = sg.shape(sg.bandpass(sg.noise(0.02, r), 1800.0, 3.0), sg.decay_env(sg.frames(0.02), 0.015))
    return sg.normalize(sg.mix((whoosh(r, 0.3, 1200.0, 4000.0, 1.0), 0, 0.8), (tap, 0.25, 1.0)), 0.45)


def closed_map(r):
    """A city not open yet: a dull knock."""
    knock = sg.shape(sg.lowpass(sg.noise(0.12, r), 400.0), sg.decay_env(sg.frames(0.12), 0.1))
    return sg.normalize(sg.mix((knock, 0, 1.0), (sg.tom(90.0, seconds=0.2), 0, 0.8)), 0.55)


def unlock_popup(r):
    """A message box opening: three rising bells."""
    return sg.normalize(sg.mix(*[(sg.bell(sg.midi_hz(k), 0.5, ratio=2.0, index=1.5), 0.08 * i, 1.0 - 0.1 * i)
                                 for i, k in enumerate((76, 81, 88))]), 0.55)


def question_popup(r):
    """A question box opening: two soft tones, the second higher."""
    return sg.normalize(sg.mix((sg.bell(659.3, 0.3, ratio=2.0, index=1.0), 0, 1.0),
                               (sg.bell(987.8, 0.35, ratio=2.0, index=1.0), 0.09, 0.9)), 0.45)


def menu_in(r):
    """A window of the race screen coming up: a soft click with a short tone."""
    return sg.normalize(sg.mix((clicks(r, 1, 0.0, 2500.0), 0, 0.7),
                               (sg.shape(sg.osc("sine", 700.0, 0.08, freq_end=1000.0), sg.decay_env(sg.frames(0.08), 0.07)), 0, 1.0)), 0.45)


def menu_step(r):
    """A step along a window's buttons: a short high tick."""
    return sg.normalize(sg.shape(sg.osc("sine", 1800.0, 0.035), sg.decay_env(sg.frames(0.035), 0.03)), 0.35)


def city_day(r):
    """A city by day, seamless when looped: a rumble of traffic near and far, a passing car's rise
    and fall, and now and then a bird."""
    rate, seconds = RATE, 2.0
    n = sg.frames(seconds, rate)
    loop = [0.0] * n
    rumble = sg.looped(sg.lowpass, sg.noise(seconds, r, rate, color="brown"), 300.0, rate)
    sg.add(loop, rumble, 0, 1.0, wrap=True)
    hiss = sg.looped(sg.bandpass, sg.noise(seconds, r, rate, color="pink"), 900.0, 0.7, rate)
    sg.add(loop, hiss, 0, 0.25, wrap=True)
    passing = whoosh(r, 1.6, 250.0, 700.0, 0.5)
    sg.add(loop, passing, sg.frames(0.9, rate), 1.0, wrap=True)
    for start, note in ((0.3, 96), (0.45, 98), (1.4, 93)):
        chirp = sg.shape(sg.osc("sine", sg.midi_hz(note), 0.09, rate, freq_end=sg.midi_hz(note + 3)),
                         sg.decay_env(sg.frames(0.09, rate), 0.08, rate))
        sg.add(loop, chirp, sg.frames(start, rate), 0.12, wrap=True)
    return sg.normalize(sg.dc_block(loop, rate, loop=True), 0.5), rate


def white_flash(r):
    """The cut scene's white flash into the race: a rising rush of air that bursts into a shimmer."""
    rush = whoosh(r, 0.7, 300.0, 6000.0, 1.0)
    shimmer = sg.shape(sg.highpass(sg.noise(0.9, r), 4000.0), sg.envelope([(0, 0), (0.05, 1), (0.9, 0)], sg.frames(0.9)))
    ring = sg.bell(1760.0, 0.9, ratio=1.5, index=2.0)
    return sg.normalize(sg.mix((rush, 0, 1.0), (shimmer, 0.45, 0.5), (ring, 0.5, 0.35)), 0.6)


def achievement(r):
    return fanfare([76, 79, 84, 88], 0.09, lambda f: sg.bell(f, 0.7, ratio=2.0, index=1.6))


def knockout(r):
    """A car is out: a falling two-tone buzz."""
    tone = [a + b for a, b in zip(sg.osc("square", 330.0, 0.55, freq_end=220.0), sg.osc("square", 247.0, 0.55, freq_end=165.0))]
    return sg.normalize(sg.shape(sg.lowpass(tone, 2400.0), sg.envelope([(0, 0), (0.02, 1), (0.4, 0.8), (0.55, 0)],
                                                                       sg.frames(0.55))), 0.55)


def position_prediction(r):
    """The race screen's word on where the player will finish: two quick rising notes."""
    return fanfare([84, 91], 0.08, lambda f: sg.pluck(f, 0.35, r, brightness=0.7))


def lap(r):
    """A lap done: a bright double chime."""
    return sg.normalize(sg.mix((sg.bell(1318.5, 0.35, ratio=2.0, index=1.4), 0, 1.0),
                               (sg.bell(1318.5, 0.45, ratio=2.0, index=1.4), 0.12, 0.9)), 0.55)


def race_end(r):
    """The player crosses the line for the last time: a rising fanfare over a cymbal's wash."""
    brass = fanfare([67, 72, 76, 79, 84], 0.11, lambda f: sg.pluck(f, 0.7, r, brightness=0.9))
    wash = sg.shape(sg.highpass(sg.noise(1.2, r), 5000.0), sg.decay_env(sg.frames(1.2), 0.8))
    chord = [(sg.bell(sg.midi_hz(k), 1.1, ratio=2.0, index=1.6), 0.55, 0.5) for k in (72, 76, 79)]
    return sg.normalize(sg.mix((brass, 0, 1.0), (wash, 0.5, 0.35), *chord), 0.7)


def ambience(seconds, layers):
    """A place's sound, seamless when looped: each layer is (make(r, seconds, rate), gain) over the
    whole loop, or (event sound, start in seconds, gain) laid in once and wrapped round its end."""
    def make(r):
        rate = RATE
        loop = [0.0] * sg.frames(seconds, rate)
        for layer in layers:
            if len(layer) == 2:
                sg.add(loop, layer[0](r, seconds, rate), 0, layer[1], wrap=True)
            else:
                sg.add(loop, layer[0](r), sg.frames(layer[1], rate), layer[2], wrap=True)
        return sg.normalize(sg.dc_block(loop, rate, loop=True), 0.5), rate
    return make


def bed(kind, color, center, q=None):
    """A steady noise bed of the loop's length, filtered so that it loops without a seam."""
    def make(r, seconds, rate):
        noise = sg.noise(seconds, r, rate, color=color)
        if kind == "low":
            return sg.looped(sg.lowpass, noise, center, rate)
        if kind == "high":
            return sg.looped(sg.highpass, noise, center, rate)
        return sg.looped(sg.bandpass, noise, center, q, rate)
    return make


def chirp(note, seconds=0.09, rise=3):
    return lambda r: sg.shape(sg.osc("sine", sg.midi_hz(note), seconds, freq_end=sg.midi_hz(note + rise)),
                              sg.decay_env(sg.frames(seconds), seconds * 0.9))


def gull(r):
    """A gull's cry: a falling, rough tone."""
    n = sg.frames(0.35)
    return sg.shape(sg.lowpass(sg.osc("saw", 1400.0, 0.35, freq_end=900.0, vibrato=0.2, vibrato_hz=18.0), 3000.0),
                    sg.envelope([(0, 0), (0.03, 1), (0.25, 0.7), (0.35, 0)], n))


def ship_horn(r):
    n = sg.frames(0.9)
    tone = [a + b for a, b in zip(sg.osc("saw", 98.0, 0.9), sg.osc("saw", 147.0, 0.9))]
    return sg.shape(sg.lowpass(tone, 500.0), sg.envelope([(0, 0), (0.12, 1), (0.75, 0.9), (0.9, 0)], n))


def waves(r, seconds, rate):
    """Water lapping at a quay: noise swelling twice a loop."""
    n = sg.frames(seconds, rate)
    swell = [0.55 + 0.45 * v for v in sg.osc("sine", 2.0 / seconds, seconds, rate)]
    return sg.shape(sg.looped(sg.bandpass, sg.noise(seconds, r, rate, color="pink"), 700.0, 0.8, rate), swell[:n])


def hammer(r):
    return sg.mix((sg.shape(sg.bandpass(sg.noise(0.08, r), 2200.0, 3.0), sg.decay_env(sg.frames(0.08), 0.05)), 0, 1.0),
                  (sg.bell(1900.0, 0.2, ratio=2.76, index=2.0), 0, 0.4))


def machine(r, seconds, rate):
    """A digger's diesel, throbbing, seamless when looped."""
    throb = [0.6 + 0.4 * v for v in sg.osc("sine", 6.0 / seconds * 4, seconds, rate)]
    return sg.shape(sg.looped(sg.lowpass, sg.osc("saw", 55.0, seconds, rate), 400.0, rate), throb)


def cricket(r):
    return sg.mix(*[(sg.shape(sg.osc("sine", 4400.0, 0.02), sg.decay_env(sg.frames(0.02), 0.015)), 0.045 * i, 1.0)
                    for i in range(4)])


# The cut scene's ambiences, one for each kind of place the racing game names.
AMBIENCES = {
    # Countryside: wind in the grass, birds.
    "amb_termeszet": ambience(2.0, [(bed("band", "pink", 600.0, 0.6), 0.6), (bed("high", "white", 3000.0), 0.08),
                                    (chirp(91), 0.2, 0.2), (chirp(93), 0.32, 0.18), (chirp(96, 0.12, -4), 0.9, 0.2),
                                    (chirp(91), 1.45, 0.16), (chirp(98), 1.58, 0.15)]),
    # A city by night: a far hum of traffic, crickets.
    "amb_citynight": ambience(2.0, [(bed("low", "brown", 220.0), 1.0), (bed("band", "pink", 700.0, 0.7), 0.12),
                                    (cricket, 0.4, 0.1), (cricket, 1.3, 0.08)]),
    # Another city by day: busier traffic, a horn far off.
    "amb_cityday2": ambience(2.0, [(bed("low", "brown", 350.0), 1.0), (bed("band", "pink", 1100.0, 0.7), 0.3),
                                   (lambda r: whoosh(r, 1.2, 300.0, 900.0, 0.6), 0.3, 1.0),
                                   (lambda r: sg.shape(sg.lowpass(sg.osc("square", 420.0, 0.25), 1500.0),
                                                       sg.decay_env(sg.frames(0.25), 0.2)), 1.5, 0.08)]),
    # A harbour: water at the quay, gulls, a ship's horn far away.
    "amb_harbour": ambience(2.0, [(waves, 1.0), (bed("low", "brown", 200.0), 0.4), (gull, 0.3, 0.15),
                                  (gull, 0.65, 0.1), (ship_horn, 1.05, 0.2)]),
    # A building site: a diesel throbbing, hammering.
    "amb_epitkezes": ambience(2.0, [(machine, 0.5), (bed("low", "brown", 300.0), 0.5), (hammer, 0.2, 0.3),
                                    (hammer, 0.55, 0.3), (hammer, 0.9, 0.3), (hammer, 1.6, 0.25)]),
}


RACING_MENU_EFFECTS = {
    "menu_back": menu_back, "menu_racestart": menu_race_start, "menutilt": menu_tilt, "fomenusuhog": page_whoosh,
    "terkepsuhog": map_whoosh, "menu_atfordul": box_flip, "menu_closedmap": closed_map,
    "menu_unlockpopup": unlock_popup, "menucarselect": question_popup, "menube": menu_in, "menustep": menu_step,
}


EFFECTS = {
    "menu_move": menu_move, "menu_select": menu_select, "countdown": countdown,
    "countdown_go": countdown_go, "pontszamlalas": score_count,
    "player_capture": player_capture, "player_die": player_die, "powerup_dissolve": powerup_dissolve,
    "magicPowder": magic_powder, "scroll": scroll,
    "catapult_shoot": catapult_shoot, "catapult_trigger": catapult_trigger, "catapult_turn": catapult_turn,
    "ballista_shoot": ballista_shoot, "ballista_turn": ballista_turn, "ballista_destroyed": ballista_destroyed,
    "tower_shoot": tower_shoot, "tower_destroyed": tower_destroyed, "tower_destroy": tower_destroyed,
    "orcTower_shoot": orc_tower_shoot, "orcTower_destroyed": orc_tower_destroyed,
    "darkTower_shoot": dark_tower_shoot, "darkTower_destroyed": dark_tower_destroyed,
    "dragon_fireball": dragon_fireball, "dragon_death": dragon_death,
    "letsarb_fire": letsarb_fire, "letsarb_egg": letsarb_egg, "letsarb_layegg": letsarb_layegg,
    "letsarb_mirrorEffect": letsarb_mirror,
    "batCave": bat_cave, "bloodBat_death": blood_bat_death, "bird": bird, "Zombie": zombie,
    "zombie_death": zombie_death, "gate_green": gate_green, "gate_orc": gate_orc, "gate_dark": gate_dark,
    "gopher": gopher, "lineIntersection": line_intersection, "magicOrb_wave": magic_orb_wave,
    "magicOrb_destroyed": magic_orb_destroyed, "shield": shield, "tank": tank,
    "walk_ground": walk_ground, "walk_water": walk_water, "walk_swamp": walk_swamp,
    "car1_on": car_on, "car1_off": car_off, "crash_big": crash_big, "crash_med": crash_med,
    "crash_small": crash_small, "crash_verysmall": crash_verysmall, "crash_extrabig": crash_extrabig,
    "carcar_big": carcar_big, "carcar_med": carcar_med, "carcar_verysmall": carcar_verysmall,
    "simblock.000": simblock, "roadsign": roadsign, "kasztni": kasztni, "garbage_container": garbage_container,
    "woobox": woobox, "surlodas": scrape, "skid": skid, "sodrodas_mely": drift, "nitroready": nitro_ready,
    "nitro": nitro, "NitroUse": nitro_use, "gear_change": gear_change, "horn": horn,
    "cooldrift01": cool_drift(0), "cooldrift02": cool_drift(1), "cooldrift03": cool_drift(2),
    "item01": item_hit(0), "item02": item_hit(1), "item03": item_hit(2),
    "wind01": wind(0), "wind02": wind(1), "wind03": wind(2),
    "amb_cityday": city_day, "fehervillanas": white_flash, "achievement": achievement, "knockout": knockout,
    "position_prediction": position_prediction, "lap": lap, "versenyvege": race_end,
}
for _kind in POWERUP_TUNES:
    EFFECTS["powerup_%d" % _kind] = powerup(_kind)
EFFECTS.update(RACING_MENU_EFFECTS)
EFFECTS.update(AMBIENCES)
# A game's own sound for a cue name the others use too.
GAME_EFFECTS = {"cindervale": {"countdown": race_countdown}}
# Sounds the games play looping: they must not fade out at their ends.
LOOPS = {"catapult_turn", "ballista_turn", "tank", "walk_ground", "walk_water", "walk_swamp",
         "car1_on", "car1_off", "surlodas", "skid", "sodrodas_mely", "nitro", "horn", "amb_cityday"} | set(AMBIENCES)
# Names that sound the same in both games: made once, so that the files are the same bytes.
SAME_AS = {"tower_destroy": "tower_destroyed"}
# The nine road blocks sound alike.
SAME_AS.update({"simblock.%03d" % i: "simblock.000" for i in range(1, 9)})


# ---- music: each track is a style played by the song sequencer ----

class Style:
    def __init__(self, root, mode, bpm, bars, progression, lead="triangle", chords="pad", arp=None, drums="light",
                 bass="roots", melody_rests=0.15, lead_gain=0.55, peak=0.6):
        self.root, self.mode, self.bpm, self.bars, self.progression = root, mode, bpm, bars, progression
        self.lead, self.chords, self.arp, self.drums, self.bass = lead, chords, arp, drums, bass
        self.melody_rests, self.lead_gain, self.peak = melody_rests, lead_gain, peak


DRUMS = {
    # Sixteen steps a bar: k kick, s snare, h hat, t tom, - nothing.
    "light": ["k---h---s---h---", "k---h-k-s---h-h-"],
    "march": ["k-h-s-h-k-h-s-hh", "k-h-s-h-k-k-s-s-"],
    "heavy": ["k--tk---s--tk-t-", "k--tk-k-s-t-ttt-"],
    "slow": ["k-------s-------", "k-------s---h---"],
    "waltz": ["k---h---h---", "k---h---s---"],
    "none": ["-"],
}


def play_lead(song, style, beat, key, beats, g):
    if style.lead == "pluck":
        song.note(beat, key, max(beats, 1.0), g, sg.pluck, song_rng(song))
    elif style.lead == "bell":
        song.note(beat, key, max(beats, 1.5), g * 0.8, sg.bell)
    elif style.lead == "organ":
        song.note(beat, key, beats, g * 0.8, sg.organ)
    elif style.lead == "brass":
        song.note(beat, key, beats, g, sg.lead, wave="saw", vibrato=0.1)
    else:
        song.note(beat, key, beats, g, sg.lead, wave=style.lead)


def song_rng(song):
    return song.pluck_rng


def compose(name, style, seed):
    r = sg.rng("%s/%d" % (name, seed))
    song = sg.Song(style.bpm, style.bars, 3 if style.drums == "waltz" else 4)
    song.pluck_rng = sg.rng("%s/%d/pluck" % (name, seed))
    bpb = song.beats_per_bar
    root = style.root
    # Chords: a pad or organ chord for every bar, an octave below the tune.
    for bar in range(style.bars):
        degree = style.progression[bar % len(style.progression)]
        for key in sg.chord(root - 12, style.mode, degree):
            if style.chords == "organ":
                song.note(bar * bpb, key, bpb, 0.22, sg.organ, attack=0.06, release=0.15)
            elif style.chords == "pad":
                song.note(bar * bpb, key, bpb, 0.2, sg.pad)
        # Bass: the chord's root, on every beat or on the bar's strong beats.
        low = sg.scale_note(root - 24, style.mode, degree)
        if style.bass == "walk":
            for b in range(bpb):
                key = low if b % 2 == 0 else sg.scale_note(root - 24, style.mode, degree + (4 if b == 1 else 2))
                song.note(bar * bpb + b, key, 0.9, 0.45, sg.bass)
        elif style.bass == "pulse":
            for b in range(bpb * 2):
                song.note(bar * bpb + b * 0.5, low, 0.45, 0.4, sg.bass)
        else:
            song.note(bar * bpb, low, bpb * 0.5, 0.5, sg.bass)
            song.note(bar * bpb + bpb * 0.5, low, bpb * 0.5, 0.4, sg.bass)
        # Arpeggio: the chord's tones in eighths on a plucked string or bells.
        if style.arp:
            tones = sg.chord(root, style.mode, degree) + [sg.scale_note(root, style.mode, degree + 7)]
            for step in range(bpb * 2):
                key = tones[[0, 1, 2, 3, 2, 1][step % 6]]
                if style.arp == "bell":
                    song.note(bar * bpb + step * 0.5, key, 1.0, 0.12, sg.bell, ratio=2.0, index=1.2)
                else:
                    song.note(bar * bpb + step * 0.5, key, 1.0, 0.16, sg.pluck, song.pluck_rng, brightness=0.6)
    # The tune: silent for the first two bars, so that the loop breathes.
    notes = sg.melody(r, style.bars, bpb, style.progression, rests=style.melody_rests)
    for beat, degree, beats in notes:
        if beat < 2 * bpb:
            continue
        play_lead(song, style, beat, sg.scale_note(root, style.mode, degree), beats, style.lead_gain)
    # Drums: the first pattern, its fill every fourth bar.
    patterns = DRUMS[style.drums]
    if style.drums != "none":
        kit = {"k": (sg.kick(), 0.7), "s": (sg.snare(sg.rng(name + "/snare")), 0.35),
               "h": (sg.hat(sg.rng(name + "/hat")), 0.18), "t": (sg.tom(110.0), 0.5)}
        for bar in range(style.bars):
            pattern = patterns[1] if bar % 4 == 3 else patterns[0]
            steps = len(pattern)
            for i, c in enumerate(pattern):
                if c in kit:
                    sound, g = kit[c]
                    song.drum(bar * bpb + i * bpb / steps, sound, g)
    return song.render(style.peak)


MUSIC = {
    # The first and third castle games: three pieces for the castles, then winning and losing.
    "game1": Style(60, "major", 112, 12, [0, 4, 5, 3], lead="pluck", arp="pluck", drums="light", bass="roots"),
    "game2": Style(55, "mixolydian", 100, 12, [0, 6, 3, 0], lead="triangle", chords="organ", drums="march", bass="walk"),
    "game3": Style(62, "dorian", 124, 12, [0, 3, 0, 4], lead="bell", arp="pluck", drums="light", bass="pulse"),
    "win": Style(67, "major", 120, 8, [0, 3, 4, 0], lead="brass", arp="bell", drums="march", bass="pulse", melody_rests=0.0),
    "lose": Style(57, "minor", 72, 6, [0, 5, 3, 4], lead="organ", chords="pad", drums="slow", bass="roots", melody_rests=0.3),
    # The second castle game: two pieces for each land, and the zombie mode's.
    "Revozorez1": Style(65, "major", 108, 12, [0, 3, 4, 0], lead="triangle", arp="pluck", drums="light"),
    "Revozorez2": Style(58, "major", 96, 12, [0, 5, 3, 4], lead="pluck", chords="pad", arp="bell", drums="waltz"),
    "Oarkland1": Style(52, "phrygian", 96, 12, [0, 1, 0, 6], lead="brass", chords="organ", drums="heavy", bass="pulse"),
    "Oarkland2": Style(57, "harmonic", 104, 12, [0, 5, 4, 0], lead="square", drums="heavy", bass="walk"),
    "Dwarkland1": Style(50, "harmonic", 76, 12, [0, 5, 3, 4], lead="bell", chords="organ", drums="slow"),
    "Dwarkland2": Style(49, "phrygian", 84, 12, [0, 1, 5, 4], lead="organ", chords="pad", arp="bell", drums="slow"),
    "ZombieMode": Style(53, "harmonic", 90, 12, [0, 1, 0, 4], lead="organ", chords="organ", arp="bell", drums="heavy",
                        bass="pulse", melody_rests=0.3),
    # The menu demo.
    "menu": Style(62, "major", 90, 8, [0, 4, 5, 3], lead="bell", chords="pad", drums="none", melody_rests=0.25),
    # The racing game's menu theme and the seven tracks of its audio page.
    "racing_menu": Style(62, "dorian", 104, 8, [0, 5, 3, 4], lead="triangle", chords="pad", drums="light", bass="roots"),
    "racing_harbour": Style(60, "mixolydian", 120, 8, [0, 6, 3, 0], lead="square", arp="pluck", drums="march",
                            bass="pulse"),
    "racing_canyon": Style(57, "minor", 128, 12, [0, 5, 6, 4], lead="brass", chords="organ", drums="heavy", bass="pulse"),
    "racing_forest": Style(64, "major", 112, 8, [0, 3, 4, 5], lead="pluck", arp="bell", drums="light", bass="walk"),
    "racing_city": Style(59, "dorian", 124, 12, [0, 3, 0, 4], lead="bell", chords="pad", arp="pluck", drums="march",
                         bass="pulse"),
    "racing_desert": Style(55, "phrygian", 108, 8, [0, 1, 0, 6], lead="triangle", chords="organ", drums="heavy"),
    "racing_coast": Style(65, "major", 116, 8, [0, 4, 5, 3], lead="pluck", chords="pad", arp="pluck", drums="light",
                          bass="walk"),
    "racing_summit": Style(52, "minor", 132, 12, [0, 6, 5, 4], lead="brass", arp="bell", drums="heavy", bass="pulse",
                           melody_rests=0.05),
}

# Where each game looks (its sound folder, which the game names), what it plays and what its
# cue file says. A cue's volume matters for the sound instances the games keep; one-shot sounds
# play at the level of their wave file.
BRASTEL_CUES = [
    "catapult_shoot", "catapult_trigger", "catapult_turn", "countdown", "dragon_fireball", "magicPowder",
    "menu_move", "menu_select", "player_capture", "player_die", "powerup_1", "powerup_2", "powerup_3",
    "powerup_4", "powerup_5", "powerup_6", "powerup_7", "powerup_8", "powerup_dissolve", "scroll",
    "tower_destroy", "tower_shoot", "letsarb_fire", "letsarb_egg", "letsarb_layegg",
]
BRASTEL2_CUES = [
    "ballista_destroyed", "ballista_shoot", "ballista_turn", "batCave", "bird", "bloodBat_death",
    "catapult_shoot", "catapult_trigger", "catapult_turn", "countdown", "darkTower_destroyed",
    "darkTower_shoot", "dragon_death", "dragon_fireball", "gate_dark", "gate_green", "gate_orc", "gopher",
    "lineIntersection", "magicOrb_destroyed", "magicOrb_wave", "magicPowder", "menu_move", "menu_select",
    "orcTower_destroyed", "orcTower_shoot", "player_capture", "player_die", "powerup_1", "powerup_2",
    "powerup_3", "powerup_4", "powerup_5", "powerup_6", "powerup_7", "powerup_8", "powerup_9",
    "powerup_dissolve", "scroll", "shield", "tank", "tower_destroyed", "tower_shoot", "walk_ground",
    "walk_swamp", "walk_water", "letsarb_fire", "letsarb_mirrorEffect", "Zombie", "zombie_death",
]
BRASTEL3_CUES = ["countdown", "player_capture", "player_die"]
# The racing game's car sounds (the engine's two cues are the car files' defaults), the start's
# countdown and the score's.
CINDERVALE_CUES = [
    "car1_on", "car1_off", "crash_big", "crash_med", "crash_small", "crash_verysmall", "crash_extrabig",
    "carcar_big", "carcar_med", "carcar_verysmall"] + ["simblock.%03d" % i for i in range(9)] + [
    "roadsign", "kasztni", "garbage_container", "woobox", "surlodas", "skid", "sodrodas_mely", "nitroready",
    "nitro", "NitroUse", "gear_change", "horn", "cooldrift01", "cooldrift02", "cooldrift03", "item01", "item02",
    "item03", "wind01", "wind02", "wind03", "countdown", "countdown_go", "pontszamlalas",
    # The cut scene's ambiences (the city by day for the sample ring, and those of the places its
    # level table names) and white flash, an achievement, a knockout, the race screen's position
    # prediction, a lap done and the race's end.
    "amb_cityday", "fehervillanas", "achievement", "knockout", "position_prediction", "lap", "versenyvege",
] + sorted(AMBIENCES)
# The racing game's menu (the menu file's moves, choices and going back, and the cues the menu and
# the race screen's windows play) and its music: the sound folder "sound" holds the music list
# "sound/menu.ogg", "sound/002.ogg" ... "sound/008.ogg" the game names, so it lies in "sound/sound".
CINDERVALE_MENU_CUES = ["menu_move", "menu_select"] + sorted(RACING_MENU_EFFECTS)
CINDERVALE_MUSIC = [("sound/menu", "racing_menu")] + [
    ("sound/%03d" % (n + 2), style) for n, style in enumerate(
        ["racing_harbour", "racing_canyon", "racing_forest", "racing_city", "racing_desert", "racing_coast",
         "racing_summit"])]
# What the racing game feeds its sound instances: the engine's rpm (0 idle, 1 the top) raises the
# hum's pitch up to an octave; the tyres' and nitro's fade times lower their volume to nothing; a
# tyre's slip beyond its threshold raises the squeal's pitch.
CHANGES = {
    "car1_on": [("rpm", 0.0, 1.0, "pitch", -0.25, 1.0)],
    "car1_off": [("rpm", 0.0, 1.0, "pitch", -0.25, 1.0)],
    "skid": [("time", 0.0, 0.2, "volume", 1.0, 0.0), ("speed", 0.0, 1.0, "pitch", 0.0, 0.25)],
    "sodrodas_mely": [("time", 0.0, 0.2, "volume", 1.0, 0.0), ("speed", 0.0, 1.0, "pitch", 0.0, 0.25)],
    "nitro": [("time", 0.0, 0.4, "volume", 1.0, 0.0)],
}
VOLUMES = {"walk_ground": 0.45, "walk_water": 0.45, "walk_swamp": 0.45, "tank": 0.45, "catapult_turn": 0.7,
           "ballista_turn": 0.7, "countdown": 0.8}
# The racing game plays every car's sounds unplaced, all at once: the engine's two cues hum
# together (nothing fades one into the other), the opponents' cars beside the player's. These
# levels keep a race of five cars, a crash and the tyres squealing under the mix's top.
VOLUMES.update({"car1_on": 0.2, "car1_off": 0.16, "skid": 0.45, "sodrodas_mely": 0.35, "surlodas": 0.5,
                "nitro": 0.6, "NitroUse": 0.7, "horn": 0.8, "amb_cityday": 0.6, "countdown_go": 0.7})
VOLUMES.update({name: 0.6 for name in AMBIENCES})
VOLUMES.update({name: 0.4 for name in ("crash_big", "crash_med", "crash_small", "crash_verysmall", "crash_extrabig",
                                       "carcar_big", "carcar_med", "carcar_verysmall")})

GAMES = {
    "brastel": ("brastel/sound", BRASTEL_CUES, ["game1", "game2", "game3", "win", "lose"]),
    "brastel2": ("brastel2/sound", BRASTEL2_CUES,
                 ["Revozorez1", "Revozorez2", "Oarkland1", "Oarkland2", "Dwarkland1", "Dwarkland2", "ZombieMode",
                  "win", "lose"]),
    "brastel3": ("brastel3/sound", BRASTEL3_CUES, ["game1", "game2", "game3", "win", "lose"]),
    "cindervale": ("cindervale/sound", CINDERVALE_CUES + CINDERVALE_MENU_CUES, CINDERVALE_MUSIC),
    "menudemo": ("sound", ["menu_move", "menu_select"], ["menu"]),
    # The small modules start the sound system on their folder "Sound" but play no cue.
    "modules": ("modules/Sound", [], []),
}


class Maker:
    def __init__(self, seed, out, encode):
        self.seed = seed
        self.out = out
        self.encode = encode and sg.encoder() is not None
        self.effects = {}
        self.music = {}
        self.sums = {}

    def effect(self, name, game):
        base = SAME_AS.get(name, name)
        make = GAME_EFFECTS.get(game, {}).get(base)
        source = "%s/%s" % (game, base) if make else base
        if source not in self.effects:
            made = (make or EFFECTS[base])(sg.rng("%s/%d" % (source, self.seed)))
            samples, rate = made if isinstance(made, tuple) else (made, RATE)
            self.effects[source] = sg.write_wav(None, samples, rate, loop=base in LOOPS)
        return self.effects[source]

    def track(self, name):
        if name not in self.music:
            samples = compose(name, MUSIC[name], self.seed)
            pcm = sg.wav_bytes(samples, RATE)
            ogg = None
            if self.encode:
                ogg = sg.ogg_bytes(samples, RATE, quality=-1, serial=zlib.crc32(name.encode()) & 0x7FFFFFFF)
            self.music[name] = (pcm, ogg)
        return self.music[name]

    def write(self, relative, data):
        sg.write_bytes(os.path.join(self.out, relative), data)
        self.sums[relative] = sg.sha256(data)

    def game(self, game):
        folder, cues, tracks = GAMES[game]
        for cue in cues:
            self.write("%s/%s.wav" % (folder, cue), self.effect(cue, game))
        self.write("%s/sound.xml" % folder, sg.cue_file([(cue, VOLUMES.get(cue, 1.0)) for cue in cues], CHANGES))
        # The sound system prefers its scrambled copy of the cue file: an old one would hide the new file.
        stale = os.path.join(self.out, folder, "sound.xml.bin")
        if os.path.exists(stale):
            os.remove(stale)
        for track in tracks:
            # A track is a style played under its own name in "music", or (path, style).
            path, style = track if isinstance(track, tuple) else ("music/" + track, track)
            pcm, ogg = self.track(style)
            relative = "%s/%s.ogg" % (folder, path)
            self.sums[relative + " samples"] = sg.sha256(pcm)
            if ogg is not None:
                sg.write_bytes(os.path.join(self.out, relative), ogg)


def read_sums(path):
    sums = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                digest, _, name = line.rstrip("\n").partition("  ")
                if name:
                    sums[name] = digest
    return sums


def main():
    parser = argparse.ArgumentParser(description="Writes the sample content's synthesised sounds and music.")
    parser.add_argument("games", nargs="*", metavar="game",
                        help="brastel, brastel2, brastel3, cindervale, menudemo or modules (all when none is named)")
    parser.add_argument("--seed", type=int, default=1, help="the random seed (1 unless given)")
    parser.add_argument("--out", help="the folder to write into instead of data/")
    parser.add_argument("--no-encode", action="store_true", help="leave the music files as they are")
    args = parser.parse_args()
    for game in args.games:
        if game not in GAMES:
            parser.error("unknown game %s (choose from %s)" % (game, ", ".join(sorted(GAMES))))
    out = args.out or os.path.join(TOOLS, "..", "data")
    maker = Maker(args.seed, out, not args.no_encode)
    if not args.no_encode and not maker.encode:
        print("make-sounds: oggenc not found (Debian package vorbis-tools): the music files stay as they are",
              file=sys.stderr)
    for game in args.games or sorted(GAMES):
        maker.game(game)
    sums_path = os.path.join(args.out, "sounds.sha256") if args.out else os.path.join(TOOLS, "sounds.sha256")
    sums = read_sums(sums_path) if args.games else {}
    sums.update(maker.sums)
    with open(sums_path, "w") as f:
        for name in sorted(sums):
            f.write("%s  %s\n" % (sums[name], name))


if __name__ == "__main__":
    main()
