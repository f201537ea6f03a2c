#!/usr/bin/env python3
"""export-midi read back by an independent reader (mido).

Builds patterns, a song and a key mapping with veldoctl, exports the song and a pattern section
as Standard MIDI Files, and checks every sounding note-on against what the song player's rules
give for the files as `veldoctl show --json` decodes them: which notes, in which order, on which
channel, and at which time (within the rounding of milliseconds to ticks).

Usage: read_midi.py VELDOCTL
"""
import json
import math
import os
import subprocess
import sys
import tempfile

try:
    import mido
except ImportError:
    print("mido is not installed (python3-mido): skipped")
    sys.exit(77)

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)


def veldoctl(exe, *args):
    done = subprocess.run([exe, *args], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"veldoctl {' '.join(args)} failed ({done.returncode}): {done.stderr}")
    return done.stdout


def build(exe, folder, name, form):
    src = os.path.join(folder, name + ".json")
    with open(src, "w") as f:
        json.dump(form, f)
    out = os.path.join(folder, name)
    veldoctl(exe, "build", src, out)
    return out


def ms_per_tick(tempo):
    return 60000.0 / (tempo * 192)


def song_expectation(song, patterns, notes_of_pad, tempo, channel, loops):
    """(ms, channel, note, velocity) of every sounding note-on, by the song player's rules."""
    mspt = ms_per_tick(tempo)
    by_label = lambda ptn: {s["label"]: s for s in ptn["sections"]}
    out = []
    start = 0
    for _ in range(loops):
        for step in song["steps"]:
            sections = by_label(patterns[step["pattern"]])
            kind = step["kind"]
            b = kind in ("Main B", "B Fill", "B / Fill")
            main = sections["B" if b else "A"]
            fill = sections["B FILL" if b else "A FILL"]
            length = (main if kind in ("Main A", "Main B") else fill)["length"]
            end_tick = length * 192
            records = []  # (tick, pad, velocity) in the step's order
            if kind in ("Main A", "Main B"):
                records += [(n["tick"], n["pad"], n["velocity"]) for n in main["notes"]]
            else:
                cut_in = 0
                if "/" in kind:
                    beat, tick = (int(x) for x in step["fill"].split(":"))
                    cut_in = (beat - 1) * 192 + tick
                    records += [(n["tick"], n["pad"], n["velocity"]) for n in main["notes"] if n["tick"] < cut_in]
                if cut_in <= end_tick:
                    for n in fill["notes"]:
                        if n["tick"] >= cut_in:
                            records.append((n["tick"], n["pad"], n["velocity"]))
                        if n["tick"] == 0:
                            records.append((end_tick, n["pad"], n["velocity"]))
            end_ms = math.floor(end_tick * mspt + 0.5)
            timed = []
            for order, (tick, pad, velocity) in enumerate(records):
                ms = math.floor(tick * mspt + 0.5)
                note = notes_of_pad[pad]
                if ms <= end_ms and (note or velocity) and velocity:
                    timed.append((ms, order, note, velocity))
            timed.sort()
            out += [(start + ms, channel - 1, note, velocity) for ms, _, note, velocity in timed]
            start += end_ms + 1
    return out


def read_back(path):
    """The file's tempo, its sounding note-ons as (tick, channel, note, velocity), and all channel messages."""
    midi = mido.MidiFile(path)
    check(midi.type == 0 and len(midi.tracks) == 1, f"{path}: one track of format 0")
    check(midi.ticks_per_beat == 192, f"{path}: 192 ticks per beat")
    tick, tempo, onsets, channel_messages = 0, None, [], []
    for message in midi.tracks[0]:
        tick += message.time
        if message.type == "set_tempo":
            tempo = message.tempo
        if message.is_meta:
            continue
        channel_messages.append((tick, message))
        if message.type == "note_on" and message.velocity > 0:
            onsets.append((tick, message.channel, message.note, message.velocity))
    return tempo, onsets, channel_messages


def compare(what, onsets, expected, tempo):
    mspt = ms_per_tick(tempo)
    check(len(onsets) == len(expected), f"{what}: {len(onsets)} note-ons, {len(expected)} expected")
    for got, want in zip(onsets, expected):
        tick, channel, note, velocity = got
        ms, want_channel, want_note, want_velocity = want
        check((channel, note, velocity) == (want_channel, want_note, want_velocity), f"{what}: {got} for {want}")
        # Ticks are milliseconds rounded to the nearest tick of the step that holds them.
        check(abs(tick * mspt - ms) <= mspt / 2 + 0.5 + 1e-9, f"{what}: tick {tick} for {ms} ms")


def every_note_released(what, channel_messages):
    sounding = []
    for _, message in channel_messages:
        if message.type != "note_on":
            continue
        key = (message.channel, message.note)
        if message.velocity > 0:
            sounding.append(key)
        elif key in sounding:
            sounding.remove(key)
    check(not sounding, f"{what}: notes left sounding {sounding}")


def main():
    exe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        home = os.path.join(folder, "home")
        ptn = os.path.join(folder, "ptn")
        os.makedirs(home)
        os.makedirs(ptn)

        key_map = os.path.join(folder, "keys.map")
        veldoctl(exe, "new", "map", key_map)
        notes_of_pad = json.loads(veldoctl(exe, "--json", "show", key_map))["notes"]

        forms = {
            1: {"kind": "ptn", "name": "Groove", "tempo": 100, "kit": 4, "sections": [
                {"label": "A", "length": 2, "notes": [
                    {"pad": 0, "tick": 0, "velocity": 100}, {"pad": 6, "tick": 0, "velocity": 70},
                    {"pad": 6, "tick": 96, "velocity": 60}, {"pad": 2, "tick": 192, "velocity": 110},
                    {"pad": 6, "tick": 288, "velocity": 61}, {"pad": 14, "tick": 383, "velocity": 1}]},
                {"label": "A FILL", "length": 2, "notes": [
                    {"pad": 1, "tick": 0, "velocity": 90}, {"pad": 3, "tick": 200, "velocity": 91},
                    {"pad": 4, "tick": 300, "velocity": 92}]},
                {"label": "B", "length": 1, "notes": [{"pad": 5, "tick": 7, "velocity": 127}]},
                {"label": "B FILL", "length": 1, "notes": [
                    {"pad": 8, "tick": 0, "velocity": 50}, {"pad": 9, "tick": 191, "velocity": 51}]}]},
            2: {"kind": "ptn", "name": "Three", "tempo": 100, "kit": 1, "sections": [
                {"label": "A", "length": 3, "notes": [{"pad": 0, "tick": 500, "velocity": 33}]},
                {"label": "A FILL", "length": 1, "notes": [{"pad": 7, "tick": 0, "velocity": 34}]},
                {"label": "B", "length": 1, "notes": []},
                {"label": "B FILL", "length": 1, "notes": []}]},
        }
        patterns = {}
        for number, form in forms.items():
            path = build(exe, ptn, f"Ptn{number:03d}.ptn", form)
            patterns[number] = json.loads(veldoctl(exe, "--json", "show", path))

        song_path = build(exe, folder, "Song001.song", {"kind": "song", "name": "Set", "steps": [
            {"pattern": 1, "kind": "Main A"},
            {"pattern": 1, "kind": "A / Fill", "fill": "002:000"},
            {"pattern": 2, "kind": "A / Fill", "fill": "003:000"},
            {"pattern": 1, "kind": "B Fill"},
            {"pattern": 1, "kind": "B / Fill", "fill": "001:100"},
            {"pattern": 2, "kind": "Main A"},
            {"pattern": 1, "kind": "A Fill"}]})
        song = json.loads(veldoctl(exe, "--json", "show", song_path))

        for tempo, channel, loops in ((100, 10, 1), (137, 3, 2), (255, 16, 1), (20, 1, 1)):
            what = f"song at {tempo} bpm, channel {channel}, {loops} time(s)"
            out = os.path.join(folder, f"song-{tempo}.mid")
            veldoctl(exe, "--home", home, "export-midi", song_path, out, "--patterns", ptn, "--map", key_map,
                     "--tempo", str(tempo), "--channel", str(channel), "--loops", str(loops))
            file_tempo, onsets, channel_messages = read_back(out)
            check(file_tempo == round(60000000 / tempo) or file_tempo == 60000000 // tempo, f"{what}: tempo {file_tempo}")
            compare(what, onsets, song_expectation(song, patterns, notes_of_pad, tempo, channel, loops), tempo)
            every_note_released(what, channel_messages)
            # The song player sends nothing but notes.
            check(all(m.type == "note_on" for _, m in channel_messages), f"{what}: only note-ons")

        # One pass of a pattern section: each note in the millisecond its onset falls in.
        out = os.path.join(folder, "pattern.mid")
        veldoctl(exe, "--home", home, "export-midi", os.path.join(ptn, "Ptn001.ptn"), out, "--map", key_map,
                 "--section", "A", "--tempo", "120")
        _, onsets, channel_messages = read_back(out)
        section = patterns[1]["sections"][0]
        mspt = ms_per_tick(120)
        ordered = sorted(section["notes"], key=lambda n: (math.floor(n["tick"] * mspt), n["pad"]))
        expected = [(math.floor(n["tick"] * mspt), 9, notes_of_pad[n["pad"]], n["velocity"]) for n in ordered]
        compare("pattern section A", onsets, expected, 120)
        every_note_released("pattern section A", channel_messages)
        programs = [m.program for _, m in channel_messages if m.type == "program_change"]
        check(programs[:1] == [3], f"pattern: opens with the pattern's kit 4 as program 3, got {programs}")

    for failure in FAILURES:
        print("FAIL:", failure)
    checks = "song at four tempos and channels, a pattern section"
    print(f"{0 if FAILURES else 1} passed, {1 if FAILURES else 0} failed ({checks})")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
