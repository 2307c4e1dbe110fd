#!/usr/bin/env python3
"""Writes the factory preset file resources/presets/KVPresets.json.

Our own presets for the tape wow-and-flutter effect, in the preset file
format: the product's entry under its plug-in code "LM3X" with its
"sections" (no "favorite": the first factory preset is the default, and a
factory favourite would override the default a user picks among the factory
presets, since a user favourite naming a factory preset yields to it); each preset has a name, a one-line note, a fixed uuid (a
name-based UUID, so regenerating gives the same identities) and all 29
plain values in the parameters' own units, each on its parameter's step.

Written like the user file: 4-space indentation, members sorted, UTF-8,
CR LF line breaks. Run from anywhere:

    python3 tools/presets/generate_factory_presets.py
"""

import json
import math
import pathlib
import uuid

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "resources" / "presets" / "KVPresets.json"
NAMESPACE = uuid.UUID("6d1c54a2-3b8e-4f37-9a51-0f2d6b7c8e90")

# index: (name, minimum, maximum, default, grid step)
PARAMETERS = {
    0: ("Master On/Off", 0, 1, 1, 1),
    1: ("Rate Mode", 0, 1, 0, 1),            # 0 Hz, 1 note value
    2: ("Speed", 0.1, 20, 0.55, 0.01),       # Hz
    3: ("Note", 0, 15, 6, 1),                # 6 = 1/4, 9 = 1/8, 7 = 1/8 D, 12 = 1/16
    4: ("BPM", 30, 300, 120, 0.1),
    5: ("Tempo Sync", 0, 1, 1, 1),           # with Rate Mode 1: 0 the BPM parameter, 1 the host tempo
    6: ("Amount", 0, 100, 15, 0.1),          # %, tenths below 10
    7: ("Amount Multiplier", 0, 8, 0, 1),    # x1 .. x256
    8: ("Shape", 0, 100, 0, 1),              # %
    9: ("Wet/Dry", 0, 100, 100, 1),          # %
    10: ("Analog On/Off", 0, 1, 1, 1),
    11: ("Analog Color", 0, 200, 100, 1),    # %
    12: ("Analog Saturation", 0, 200, 100, 1),
    13: ("Analog Mode", 0, 2, 0, 1),         # 15 IPS, 7.5 IPS, Cassette
    14: ("Input Gain", -24, 12, 0, 0.1),     # dB
    15: ("Output Gain", -24, 12, 0, 0.1),
    16: ("Stereo Phase", 0, 360, 0, 1),      # degrees
    17: ("Phase Offset", 0, 360, 0, 1),
    18: ("Flutter Amount", 0, 100, 50, 1),   # %, tenths below 10
    19: ("Analog Noise Gain", -96, 24, -6, 0.1),  # dB, -96 off
    20: ("HQ Mode", 0, 1, 0, 1),
    21: ("Random Mode", 0, 7, 0, 1),         # Off, Speed, Amount, Shape, Stereo Phase, Phase Offset, Amount + Speed, Wet Delay
    22: ("Random Speed", 0.1, 10, 1, 0.01),  # Hz
    23: ("Random Amount", 0, 200, 100, 1),   # %
    24: ("Random Smoothing", 25, 200, 100, 1),
    25: ("Wet Delay", 0, 500, 0, 1),         # ms, 0 off
    26: ("Random Seed", 0, 9999, 0, 1),
    27: ("Preprocess Input Gain", -30, 30, 0, 0.1),
    28: ("Postprocess Output Gain", -30, 30, 0, 0.1),
}
NAMES = {record[0]: index for index, record in PARAMETERS.items()}

# The default preset: first in the file, so it is the default without a
# "favorite" member.
FAVORITE = "Gentle Wow"

SECTIONS = [
    ("Subtle", "Small movements that keep the pitch believable.", [
        ("Gentle Wow", "A slow, barely-there waver on a well kept machine.",
         {"Speed": 0.55, "Amount": 12, "Flutter Amount": 30}),
        ("Studio Deck 15 IPS", "A mastering deck at speed: tiny wow, clean tape colour.",
         {"Speed": 0.8, "Amount": 6, "Flutter Amount": 20, "Analog Mode": 0, "Analog Noise Gain": -30}),
        ("HQ Mastering Touch", "Tape colour and a trace of motion, at twice the rate.",
         {"Speed": 0.4, "Amount": 4.5, "Flutter Amount": 10, "Analog Color": 110, "Analog Saturation": 80,
          "Analog Noise Gain": -96, "HQ Mode": 1}),
        ("Half-Speed Warmth", "7.5 IPS saturation with a gentle, lazy wow.",
         {"Speed": 0.35, "Amount": 10, "Flutter Amount": 25, "Analog Mode": 1, "Analog Saturation": 130,
          "Analog Noise Gain": -18}),
    ]),
    ("Worn Tape", "Machines and tapes that have seen better days.", [
        ("Worn Cassette", "A tired cassette deck: wobbling pitch, soft highs and hiss.",
         {"Speed": 1.2, "Amount": 35, "Flutter Amount": 70, "Analog Mode": 2, "Analog Color": 140,
          "Analog Saturation": 120, "Analog Noise Gain": -6, "Random Mode": 2, "Random Speed": 0.6,
          "Random Amount": 60}),
        ("Lo-Fi Hum and Hiss", "Cassette noise, mains hum and a drifting motor.",
         {"Speed": 0.9, "Amount": 25, "Flutter Amount": 60, "Analog Mode": 2, "Analog Noise Gain": 6,
          "Analog Color": 160, "Random Mode": 1, "Random Speed": 0.3, "Random Amount": 80}),
        ("Dusty Reel", "7.5 IPS reel with uneven tension and a little grit.",
         {"Speed": 0.7, "Amount": 22, "Shape": 30, "Flutter Amount": 55, "Analog Mode": 1,
          "Analog Saturation": 150, "Analog Noise Gain": -12, "Random Mode": 6, "Random Speed": 0.4,
          "Random Amount": 50}),
        ("Stretched Tape", "Slow, deep sags where the tape was stretched.",
         {"Speed": 0.25, "Amount": 45, "Shape": 60, "Flutter Amount": 15, "Analog Mode": 1,
          "Analog Noise Gain": -20}),
    ]),
    ("Motion", "Modulation that follows the song or wanders on its own.", [
        ("Tempo Warble 1/4", "One warble per beat, locked to the host tempo.",
         {"Rate Mode": 1, "Note": 6, "Tempo Sync": 1, "Amount": 30, "Shape": 40, "Flutter Amount": 20}),
        ("Dotted Eighth Sway", "A dotted-eighth pulse against the beat.",
         {"Rate Mode": 1, "Note": 7, "Tempo Sync": 1, "Amount": 25, "Shape": 70, "Flutter Amount": 15}),
        ("Random Drift", "No fixed rate: the speed wanders slowly and never repeats.",
         {"Speed": 0.5, "Amount": 28, "Flutter Amount": 30, "Random Mode": 6, "Random Speed": 0.2,
          "Random Amount": 150, "Random Smoothing": 180, "Random Seed": 0}),
        ("Stereo Swirl", "Left and right drift apart for a wide, moving image.",
         {"Speed": 0.6, "Amount": 26, "Stereo Phase": 90, "Flutter Amount": 35, "Random Mode": 4,
          "Random Speed": 0.5, "Random Amount": 70}),
        ("Tape Chorus", "Half wet with a short delay: the waver becomes a chorus.",
         {"Speed": 0.9, "Amount": 40, "Wet/Dry": 50, "Wet Delay": 15, "Flutter Amount": 20,
          "Stereo Phase": 120}),
    ]),
    ("Extreme", "Far beyond any real machine.", [
        ("Seasick", "Wide, slow pitch swings that make the floor move.",
         {"Speed": 0.3, "Amount": 100, "Amount Multiplier": 2, "Shape": 50, "Flutter Amount": 40}),
        ("Broken Motor", "A motor that cannot decide on its speed.",
         {"Speed": 3.5, "Amount": 60, "Amount Multiplier": 1, "Flutter Amount": 90, "Random Mode": 6,
          "Random Speed": 2.5, "Random Amount": 200, "Random Smoothing": 40, "Random Seed": 1977,
          "Analog Mode": 2, "Analog Noise Gain": -3}),
        ("Vibrato Strings", "Fast, even vibrato, fully wet.",
         {"Speed": 6.0, "Amount": 8, "Shape": 0, "Flutter Amount": 5, "Analog On/Off": 0}),
        ("Melting", "Deep sixteenth-note bends at the host tempo.",
         {"Rate Mode": 1, "Note": 12, "Tempo Sync": 1, "Amount": 70, "Amount Multiplier": 1, "Shape": 85,
          "Flutter Amount": 50, "Analog Mode": 1}),
    ]),
]


def snapped(index, value):
    _, lo, hi, _, step = PARAMETERS[index]
    if index in (6, 18) and abs(value) < 10:
        step = step / 10 if step < 1 else 0.1
    q = round(value / step) * step
    q = min(max(q, lo), hi)
    # Keep whole numbers whole and steps at their decimals.
    decimals = 0 if step >= 1 else max(0, -int(math.floor(math.log10(step) + 1e-9)))
    q = round(q, decimals)
    return float(q)


def preset(name, note, changes):
    values = {}
    for index, record in PARAMETERS.items():
        values[str(index)] = snapped(index, record[3])
    for key, value in changes.items():
        index = NAMES[key]
        s = snapped(index, value)
        if abs(s - value) > 1e-9:
            raise SystemExit(f"{name}: {key} {value} is not on its step")
        values[str(index)] = s
    return {
        "name": name,
        "note": note,
        "uuid": str(uuid.uuid5(NAMESPACE, "lumeris-factory/" + name)),
        "values": values,
    }


def main():
    sections = []
    favorite = None
    names = set()
    for title, about, presets in SECTIONS:
        items = []
        for name, note, changes in presets:
            if name in names:
                raise SystemExit(f"duplicate preset name {name}")
            names.add(name)
            p = preset(name, note, changes)
            if name == FAVORITE:
                favorite = p["uuid"]
            items.append(p)
        sections.append({"section": title, "about": about, "presets": items})
    if favorite is None or sections[0]["presets"][0]["uuid"] != favorite:
        raise SystemExit(f"{FAVORITE} must be the first factory preset")
    document = {"LM3X": {"sections": sections}}
    text = json.dumps(document, indent=4, sort_keys=True, ensure_ascii=False).replace("\n", "\r\n")
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_bytes(text.encode("utf-8"))
    print(f"{OUT}: {len(sections)} sections, {len(names)} presets")


if __name__ == "__main__":
    main()
