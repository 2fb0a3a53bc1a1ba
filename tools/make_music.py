#!/usr/bin/env python3
"""Synthesizes the bundled production's music and encodes it as MP3.

A small subtractive synthesizer in plain Python: a kick on every beat (so the
beat the picture follows is plain to hear), a side-chained bass and pad, hats,
claps, an arpeggio and a lead, arranged in the sections of demo_timing. The
result is written as 16-bit stereo WAV and encoded with ffmpeg.

    tools/make_music.py [OUTPUT.mp3]     (default: production/demo.mp3)
    tools/make_music.py --wav OUT.wav    (skip the encoding)

Deterministic: the noise comes from a seeded generator.
"""
import array
import math
import operator
import os
import random
import subprocess
import sys
import tempfile
import wave

import demo_timing as timing

RATE = 44100
BEAT_SAMPLES = int(round(timing.SECONDS_PER_BEAT * RATE))
TOTAL_SAMPLES = BEAT_SAMPLES * timing.MUSIC_BEATS

# One chord per bar, cycling: A minor, F major, C major, G major.
CHORDS = [(57, 60, 64), (53, 57, 60), (55, 60, 64), (55, 59, 62)]
BASS_ROOTS = [33, 29, 36, 31]
LEAD_MELODY = [  # (beat within the 16-beat phrase, MIDI note, length in beats)
    (0, 76, 1.5), (1.5, 74, 0.5), (2, 72, 1), (3, 71, 1),
    (4, 69, 2), (6, 72, 1), (7, 74, 1),
    (8, 76, 1.5), (9.5, 79, 0.5), (10, 76, 1), (11, 74, 1),
    (12, 71, 2.5), (14.5, 72, 0.5), (15, 74, 1),
]


def frequency(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def lowpass(samples, cutoff_hz):
    """One-pole low-pass, in place."""
    k = 1.0 - math.exp(-2.0 * math.pi * cutoff_hz / RATE)
    y = 0.0
    for i, x in enumerate(samples):
        y += k * (x - y)
        samples[i] = y
    return samples


def saw(freq, count, detune=1.0, phase=0.0):
    step = freq * detune / RATE
    out = array.array('d', bytes(8 * count))
    for i in range(count):
        out[i] = 2.0 * phase - 1.0
        phase += step
        if phase >= 1.0:
            phase -= 1.0
    return out


def pulse(freq, count, width=0.3):
    step = freq / RATE
    phase = 0.0
    out = array.array('d', bytes(8 * count))
    for i in range(count):
        out[i] = 1.0 if phase < width else -1.0
        phase += step
        if phase >= 1.0:
            phase -= 1.0
    return out


def envelope(samples, attack_s, release_s, decay_per_s=0.0):
    """Linear attack and release, optional exponential decay, in place."""
    count = len(samples)
    attack = max(1, int(attack_s * RATE))
    release = max(1, int(release_s * RATE))
    for i in range(count):
        gain = min(1.0, i / attack, (count - i) / release)
        if decay_per_s:
            gain *= math.exp(-decay_per_s * i / RATE)
        samples[i] *= gain
    return samples


def make_kick():
    count = int(0.4 * RATE)
    out = array.array('d', bytes(8 * count))
    phase = 0.0
    for i in range(count):
        t = i / RATE
        freq = 44.0 + 120.0 * math.exp(-t * 28.0)
        phase += 2.0 * math.pi * freq / RATE
        body = math.sin(phase) * math.exp(-t * 7.0)
        click = math.exp(-t * 400.0) * 0.5
        out[i] = 0.95 * (body + click)
    return out


def make_hat(rng):
    count = int(0.07 * RATE)
    out = array.array('d', bytes(8 * count))
    previous = 0.0
    for i in range(count):
        noise = rng.uniform(-1.0, 1.0)
        out[i] = (noise - previous) * 0.5 * math.exp(-i / RATE * 60.0)
        previous = noise
    return out


def make_clap(rng):
    count = int(0.25 * RATE)
    noise = array.array('d', (rng.uniform(-1.0, 1.0) for _ in range(count)))
    lowpass(noise, 2500.0)
    out = array.array('d', bytes(8 * count))
    for i in range(count):
        t = i / RATE
        # three quick bursts, then the tail
        burst = max(math.exp(-((t - start) * 300.0)) if t >= start else 0.0
                    for start in (0.0, 0.012, 0.024))
        out[i] = noise[i] * 2.2 * max(burst, 0.6 * math.exp(-t * 18.0))
    return out


def make_pad(chord, count, detune):
    voice = array.array('d', bytes(8 * count))
    for note in chord:
        for spread in (1.0, detune):
            wave_ = saw(frequency(note), count, spread, phase=(note * 0.37) % 1.0)
            voice = array.array('d', map(operator.add, voice, wave_))
    lowpass(voice, 1400.0)
    lowpass(voice, 1400.0)
    return envelope(voice, 0.25, 0.6)


def make_bass(note, count):
    tone = saw(frequency(note), count)
    sub = saw(frequency(note), count, 0.5)
    mixed = array.array('d', (0.6 * a + 0.4 * b for a, b in zip(tone, sub)))
    lowpass(mixed, 420.0)
    lowpass(mixed, 420.0)
    return envelope(mixed, 0.004, 0.03, decay_per_s=3.0)


def make_pluck(note, count, width):
    tone = pulse(frequency(note), count, width)
    lowpass(tone, 3200.0)
    return envelope(tone, 0.002, 0.02, decay_per_s=9.0)


def make_lead(note, count):
    tone = saw(frequency(note), count)
    vibrato_free = array.array('d', map(operator.add, tone, saw(frequency(note), count, 1.006)))
    lowpass(vibrato_free, 2600.0)
    return envelope(vibrato_free, 0.02, 0.08)


class Mix:
    def __init__(self, count):
        self.left = array.array('d', bytes(8 * count))
        self.right = array.array('d', bytes(8 * count))

    def add(self, sound, at_sample, gain_left, gain_right):
        end = min(len(self.left), at_sample + len(sound))
        if at_sample >= end:
            return
        part = sound[:end - at_sample]
        for channel, gain in ((self.left, gain_left), (self.right, gain_right)):
            scaled = map(operator.mul, part, [gain] * len(part))
            channel[at_sample:end] = array.array('d', map(operator.add, channel[at_sample:end], scaled))


def section_of(beat):
    return min(int(beat // timing.SECTION_BEATS), timing.SECTION_COUNT - 1)


def has(part, beat):
    """Which parts play in the section that holds beat."""
    plan = {
        'bass': {1, 2, 3, 5, 6, 7},
        'hats': {2, 3, 5, 6},
        'clap': {2, 3, 5, 6},
        'arp': {3, 4, 5, 6},
        'lead': {6},
    }
    return beat < timing.MOVIE_BEATS and section_of(beat) in plan[part]


def sidechain(mix_channel_sound):
    """Ducks a sustained part on every kick, the pumping that makes the beat felt."""
    out = array.array('d', mix_channel_sound)
    for i in range(len(out)):
        since_beat = (i % BEAT_SAMPLES) / RATE
        out[i] *= 1.0 - 0.7 * math.exp(-since_beat * 9.0)
    return out


def render():
    rng = random.Random(1207)
    drums = Mix(TOTAL_SAMPLES)
    tonal = Mix(TOTAL_SAMPLES)
    kick, hat, clap = make_kick(), make_hat(rng), make_clap(rng)
    bar_samples = BEAT_SAMPLES * timing.BEATS_PER_BAR
    sixteenth = BEAT_SAMPLES // 4
    eighth = BEAT_SAMPLES // 2

    pads = [(make_pad(chord, bar_samples + eighth, 1.004), make_pad(chord, bar_samples + eighth, 0.996))
            for chord in CHORDS]
    basses = {}
    plucks = {}
    leads = {}

    for beat in range(timing.MOVIE_BEATS):
        start = beat * BEAT_SAMPLES
        drums.add(kick, start, 1.0, 1.0)
        if has('hats', beat):
            drums.add(hat, start + eighth, 0.55, 0.75)
        if has('clap', beat) and beat % 2 == 1:
            drums.add(clap, start, 0.8, 0.7)

    for bar in range(timing.MUSIC_BEATS // timing.BEATS_PER_BAR):
        beat = bar * timing.BEATS_PER_BAR
        start = beat * BEAT_SAMPLES
        chord_index = bar % len(CHORDS)
        left, right = pads[chord_index]
        fade = 1.0
        if beat >= timing.MOVIE_BEATS - 8:
            fade = 0.6
        tonal.add(left, start, 0.22 * fade, 0.12 * fade)
        tonal.add(right, start, 0.12 * fade, 0.22 * fade)
        if has('bass', beat):
            root = BASS_ROOTS[chord_index]
            for step in range(8):
                note = root + (12 if step % 4 == 3 else 0)
                if note not in basses:
                    basses[note] = make_bass(note, eighth - 200)
                tonal.add(basses[note], start + step * eighth, 0.45, 0.45)
        if has('arp', beat):
            chord = CHORDS[chord_index]
            tones = [chord[0] + 12, chord[1] + 12, chord[2] + 12, chord[0] + 24]
            for step in range(16):
                note = tones[(step * 3) % 4] + (12 if step % 8 == 7 else 0)
                key = (note, step % 2)
                if key not in plucks:
                    plucks[key] = make_pluck(note, sixteenth * 2, 0.25 + 0.2 * (step % 2))
                pan = 0.5 + 0.3 * math.sin(step * 0.8)
                tonal.add(plucks[key], start + step * sixteenth, 0.16 * (1 - pan) * 2, 0.16 * pan * 2)

    lead_start = timing.section_start(6)
    for phrase_beat, note, length in LEAD_MELODY:
        key = (note, length)
        if key not in leads:
            leads[key] = make_lead(note, int(length * BEAT_SAMPLES))
        tonal.add(leads[key], int((lead_start + phrase_beat) * BEAT_SAMPLES), 0.14, 0.14)

    left = map(operator.add, drums.left, sidechain(tonal.left))
    right = map(operator.add, drums.right, sidechain(tonal.right))
    return list(left), list(right)


def write_wav(path, left, right):
    frames = array.array('h', bytes(2 * 2 * len(left)))
    for i, (l, r) in enumerate(zip(left, right)):
        frames[2 * i] = int(32767 * math.tanh(l * 0.9))
        frames[2 * i + 1] = int(32767 * math.tanh(r * 0.9))
    if sys.byteorder == 'big':
        frames.byteswap()
    with wave.open(path, 'wb') as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames.tobytes())


def main(arguments):
    here = os.path.dirname(os.path.abspath(__file__))
    if arguments[:1] == ['--wav'] and len(arguments) == 2:
        write_wav(arguments[1], *render())
        return 0
    output = arguments[0] if arguments else os.path.join(here, '..', 'production', 'demo.mp3')
    with tempfile.TemporaryDirectory() as folder:
        wav_path = os.path.join(folder, 'demo.wav')
        write_wav(wav_path, *render())
        subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-i', wav_path, '-ac', '2',
                        '-b:a', '64k', '-map_metadata', '-1', '-fflags', '+bitexact',
                        output], check=True)
    print('wrote', os.path.normpath(output))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
