#!/usr/bin/env python3
"""Writes the client's alarm sounds (data/sound/*.wav): one short tone pattern
per event category, 8 kHz 16-bit mono, made to loop without a click.

Run again only to change a pattern; the files are committed."""
import math
import os
import struct
import wave

RATE = 8000
AMPLITUDE = 12000

# name: list of (frequency in Hz, 0 for a pause; length in ms)
PATTERNS = {
    "fire.wav": [(960, 250), (760, 250)] * 2,              # fast two-tone siren
    "prealarm.wav": [(880, 200), (0, 100), (880, 200), (0, 500)],
    "supervise.wav": [(660, 300), (0, 700)],
    "start.wav": [(1200, 150), (0, 100)] * 3 + [(0, 250)],
    "feedback.wav": [(520, 150), (780, 150), (0, 700)],
    "request.wav": [(700, 120), (0, 80)] * 2 + [(0, 600)],
    "fault.wav": [(440, 500), (0, 500)],                    # slow steady beep
    "disable.wav": [(330, 200), (0, 800)],
}


def samples(pattern):
    for frequency, length in pattern:
        count = RATE * length // 1000
        # A whole number of periods per tone keeps the loop seam silent.
        if frequency:
            periods = max(1, round(frequency * count / RATE))
            frequency = periods * RATE / count
        for n in range(count):
            fade = min(1.0, n / 40, (count - n) / 40)
            value = math.sin(2 * math.pi * frequency * n / RATE) if frequency else 0.0
            yield int(AMPLITUDE * fade * value)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "sound")
    os.makedirs(folder, exist_ok=True)
    for name, pattern in PATTERNS.items():
        with wave.open(os.path.join(folder, name), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(struct.pack("<h", s) for s in samples(pattern)))


if __name__ == "__main__":
    main()
