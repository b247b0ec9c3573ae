#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/<target>/.

The entry seeds are sessions in the operation format of EntryFuzzDriver.h (an opcode byte, its
arguments); the MIDI-file seeds are small standard MIDI files, well-formed and damaged. Run it
again after changing the operation format: python3 tests/fuzz/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# ---- entry sessions -------------------------------------------------------------------------
SPECIAL = {'nan': 0, 'inf': 1, '-inf': 2, '0': 3, '-0': 4, 'big': 5, '-big': 6, 'denormal': 7,
           'half': 8, 'one': 9}
RATES = {8000: 0, 11025: 1, 16000: 2, 22050: 3, 3000: 4, 'nan': 7, 'inf': 8, '-inf': 9, 0: 10,
         -44100: 11, 100: 12, 'huge': 13, 4000: 14, 2000: 15, 1000: 16, 7.5: 17}
START = {4000: 0, 2000: 1, 8000: 2, 100: 3}


def start(r):
    return bytes([START[r]])


def midi(status, d1, d2, offset=0):
    if offset < 200:
        return bytes([0, status, d1, d2, offset])
    if offset < 65536:
        return bytes([0, status, d1, d2, 200]) + struct.pack('<H', offset)
    return bytes([0, status, d1, d2, 250]) + struct.pack('<I', offset)


def panel_midi(status, d1, d2, offset=0):
    return bytes([3]) + struct.pack('<H', offset + 256) + bytes([status, d1, d2])


def value(v):
    if isinstance(v, str):
        return bytes([SPECIAL[v]])
    return bytes([255]) + struct.pack('<f', v)


def param(idx, v):
    return bytes([4, idx]) + value(v)


def fast_param(idx, v):
    return bytes([6, idx]) + value(v)


def reset():
    return bytes([7])


def rate(r, stream=False):
    return bytes([8, RATES[r] | (0x80 if stream else 0)])


def max_frames(n):
    return bytes([9]) + struct.pack('<H', n - 1)


def render(frames, mode=0):
    return bytes([10, mode]) + struct.pack('<H', frames)


def preset(n, present=False):
    return bytes([14, n & 0xFF, 1 if present else 0])


def initialize(on=True):
    return bytes([15, 0 if on else 1])


def bypass(on):
    return bytes([16, 1 if on else 0])


def learn(idx):
    return bytes([19, idx & 0xFF])


def chord(notes, velocity=100, offset=0):
    return b''.join(midi(0x90, n, velocity, offset + i) for i, n in enumerate(notes))


def release(notes, offset=0):
    return b''.join(midi(0x80, n, 64, offset + i) for i, n in enumerate(notes))


ENTRY = {
    'chord': start(4000) + chord([60, 64, 67]) + render(512) * 3 + release([60, 64, 67]) + render(512) * 4,
    'all_parameters_max': start(2000) + b''.join(param(i, 1e6) for i in range(27)) + chord([48, 72, 96]) + render(1024) * 3,
    'hostile_values': start(4000) + b''.join(param(i, s) for i in range(27) for s in ('nan', 'inf', '-inf', 'denormal'))
                      + chord([50, 62]) + render(700) * 3 + bytes([4, 39]) + value('nan'),
    'retune_while_playing': start(8000) + chord([60, 67]) + render(256) + param(11, 30.0) + param(18, -45.5)
                            + render(1024) * 12 + param(23, 0.0) + param(12, 20.0) + param(23, 1.0)
                            + render(1024) * 4,
    'sample_rates': start(4000) + chord([60]) + render(256) + rate(22050) + render(256) + rate('nan') + rate(0)
                    + rate(100) + render(300) + rate(7.5) + render(64) + rate(16000, stream=True) + reset()
                    + render(512),
    'block_sizes': start(2000) + max_frames(1) + chord([61, 65]) + render(1) * 20 + max_frames(4096) + render(4096, 1)
                   + max_frames(137) + render(200) + render(137, 2) + render(100, 4) + render(90, 8),
    'class_info': start(4000) + bytes([13, 2, 3]) + struct.pack('<H', 40) + bytes([7]) + struct.pack('<H', 90) + bytes([0])
                  + struct.pack('<H', 120) + bytes([255, 0])
                  + bytes([13, 1, 63]) + struct.pack('<I', 0x00010002) + bytes([5]) + b'8808 ' + struct.pack('<H', 220)
                  + bytes(range(220)) + chord([60]) + render(512)
                  + bytes([13, 0]) + struct.pack('<H', 12) + b'OVSD\x01\x00\x00\x00\x04name',
    'presets_and_programs': start(100) + preset(5) + preset(40) + preset(-1, True) + midi(0xC0, 3, 0) + chord([55])
                            + render(512) + param(0, 2.0) + midi(0xC0, 7, 0, 30) + midi(0xC0, 3, 0, 60)
                            + render(512) + midi(0xC0, 32, 0) + render(64),
    'controllers': start(4000) + chord([60, 72]) + b''.join(midi(0xB0, cc, v, cc % 50) for cc, v in
                                              [(7, 0), (39, 100), (11, 127), (43, 5), (12, 3), (13, 127),
                                               (14, 64), (15, 0), (16, 90), (17, 30), (1, 127), (73, 0),
                                               (74, 127), (64, 127)])
                   + render(1024) + learn(2) + midi(0xB0, 20, 10) + midi(0xB0, 20, 90) + learn(9)
                   + midi(0xB0, 21, 1) + midi(0xB1, 121, 0) + midi(0xB0, 123, 0) + render(512),
    'panel_path': start(2000) + panel_midi(0x90, 60, 100) + panel_midi(0x90, 30, 100) + panel_midi(0x05, 200, 255)
                  + render(300) + panel_midi(0xB0, 123, 0, -100) + render(300) + panel_midi(0x80, 60, 0),
    'lifecycle': start(100) + chord([64]) + bypass(True) + render(512) + bypass(False) + render(512) + initialize(False)
                 + render(256) + initialize(True) + render(256) + bytes([16, 2]) + reset() + render(64),
    'queue_pressure': start(4000) + b''.join(midi(0x90, 48 + i % 49, 1 + i % 127, 5000 + i) for i in range(300))
                      + midi(0x90, 70, 100, 0xFFFFFFFF) + render(1024) * 6
                      + bytes([18, 3, 9, 1, 1, 5, 0, 0, 40, 0, 0, 1, 0, 0, 1, 2, 3, 0, 0])
                      + bytes([17, 0, 24, 0, 0]) + struct.pack('<H', 11000) + bytes([0]),
}

# ---- MIDI files ----------------------------------------------------------------------------------


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events, end=True):
    body = b''.join(vlq(delta) + data for delta, data in events)
    if end:
        body += vlq(0) + b'\xff\x2f\x00'
    return b'MTrk' + struct.pack('>I', len(body)) + body


def smf(fmt, tracks, division=480):
    return b'MThd' + struct.pack('>IHHH', 6, fmt, len(tracks), division) + b''.join(tracks)


TEMPO = b'\xff\x51\x03' + struct.pack('>I', 600000)[1:]
MIDIFILE = {
    'format0_chord': smf(0, [track([(0, b'\x90\x3c\x64'), (0, b'\x90\x40\x64'), (480, b'\x80\x3c\x40'),
                                    (0, b'\x80\x40\x40')])]),
    'format1_tempo': smf(1, [track([(0, TEMPO), (960, b'\xff\x51\x03\x07\xa1\x20')]),
                             track([(0, b'\xc0\x05'), (10, b'\x90\x30\x7f'), (950, b'\x80\x30\x00')])]),
    'running_status': smf(0, [track([(0, b'\x90\x3c\x64'), (10, b'\x3e\x64'), (10, b'\x3c\x00'),
                                     (10, b'\x3e\x00')])]),
    'sysex_and_meta': smf(0, [track([(0, b'\xf0\x03\x7e\x7f\xf7'), (0, b'\xff\x03\x04Song'),
                                     (5, b'\xb0\x07\x64'), (5, b'\xf7\x01\x00'), (5, b'\xe0\x00\x40')])]),
    'all_kinds': smf(0, [track([(0, b'\xa0\x3c\x10'), (1, b'\xd0\x20'), (1, b'\xe0\x7f\x7f'),
                                (1, b'\xb0\x7b\x00'), (1, b'\xc0\x1f')])]),
    'huge_delta': smf(0, [track([(0x0FFFFFFF, b'\x90\x3c\x64'), (0x0FFFFFFF, b'\x80\x3c\x00')])], division=1),
    'unknown_chunk': smf(0, []) [:8] + struct.pack('>HHH', 0, 1, 96) + b'XFIH' + struct.pack('>I', 3) + b'abc'
                     + track([(0, b'\x90\x3c\x64')]),
    'truncated': smf(0, [track([(0, b'\x90\x3c\x64'), (480, b'\x80\x3c\x40')])])[:-5],
    'no_end_of_track': smf(0, [track([(0, b'\x90\x3c\x64')], end=False)]),
    'smpte_division': smf(0, [track([(0, b'\x90\x3c\x64')])], division=0xE250),
    'format2': smf(2, [track([(0, b'\x90\x3c\x64')]), track([])]),
    'empty_tracks': smf(1, [track([]), track([]), track([(0, TEMPO)])]),
}


def write(target, seeds):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    write('entry', ENTRY)
    write('midifile', MIDIFILE)
