#!/usr/bin/env python3
"""Synthesises the eleven factory clicks ("Click 1.wav" .. "Click 11.wav").

Standard library only and fully deterministic: every click draws its noise from its own
xorshift generator with a fixed seed, so running this again writes the same bytes.

    python3 resources/generator/make_clicks.py resources/clicks
"""

import math
import os
import struct
import sys

PEAK = 10.0 ** (-0.3 / 20.0)  # just under full scale, so 24-bit rounding never clips


class Noise:
    """xorshift32: small, portable and the same on every Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0


class Biquad:
    """RBJ cookbook sections, direct form I."""

    def __init__(self, kind, freq, q, rate, gain_db=0.0):
        w = 2.0 * math.pi * freq / rate
        cw, sw = math.cos(w), math.sin(w)
        alpha = sw / (2.0 * q)
        if kind == "lp":
            b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "hp":
            b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "bp":
            b = [alpha, 0.0, -alpha]
            a = [1 + alpha, -2 * cw, 1 - alpha]
        elif kind == "peak":
            g = 10.0 ** (gain_db / 40.0)
            b = [1 + alpha * g, -2 * cw, 1 - alpha * g]
            a = [1 + alpha / g, -2 * cw, 1 - alpha / g]
        else:
            raise ValueError(kind)
        self.b = [x / a[0] for x in b]
        self.a = [1.0, a[1] / a[0], a[2] / a[0]]
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    def process(self, signal):
        out = []
        b0, b1, b2 = self.b
        _, a1, a2 = self.a
        x1, x2, y1, y2 = self.x1, self.x2, self.y1, self.y2
        for x in signal:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, y
            out.append(y)
        self.x1, self.x2, self.y1, self.y2 = x1, x2, y1, y2
        return out


def filt(signal, kind, freq, q, rate, gain_db=0.0):
    return Biquad(kind, freq, q, rate, gain_db).process(signal)


def length(ms, rate):
    return int(round(ms * 0.001 * rate))


def env_exp(n, rate, decay_ms, attack_ms=0.0):
    """Exponential decay (time constant decay_ms) after a raised-cosine attack."""
    attack = max(1, length(attack_ms, rate))
    out = []
    for i in range(n):
        a = 0.5 - 0.5 * math.cos(math.pi * min(1.0, i / attack)) if attack_ms > 0 else 1.0
        out.append(a * math.exp(-(i / rate) * 1000.0 / decay_ms))
    return out


def noise(n, seed):
    gen = Noise(seed)
    return [gen.next() for _ in range(n)]


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def mix(*parts):
    n = max(len(p) for _, p in parts)
    out = [0.0] * n
    for gain, p in parts:
        for i, x in enumerate(p):
            out[i] += gain * x
    return out


def partials(n, rate, specs, phase_seed=0):
    """Damped sines: (frequency Hz, level, decay ms) each."""
    gen = Noise(0x9E3779B9 ^ phase_seed)
    out = [0.0] * n
    for freq, level, decay in specs:
        phase = math.pi * gen.next()
        w = 2.0 * math.pi * freq / rate
        k = math.exp(-1000.0 / (decay * rate))
        e = level
        for i in range(n):
            out[i] += e * math.sin(w * i + phase)
            e *= k
    return out


def chirp(n, rate, f0, f1, sweep_ms):
    """A sine gliding exponentially from f0 to f1 over sweep_ms, then holding f1."""
    out, phase = [], 0.0
    sweep = max(1, length(sweep_ms, rate))
    for i in range(n):
        t = min(1.0, i / sweep)
        f = f0 * (f1 / f0) ** t
        phase += 2.0 * math.pi * f / rate
        out.append(math.sin(phase))
    return out


def finish(signal, rate):
    """No DC, a short fade to exact silence, peak just under full scale."""
    mean = sum(signal) / len(signal)
    signal = [x - mean for x in signal]
    signal = filt(signal, "hp", 25.0, 0.707, rate)
    fade = min(len(signal) // 4, length(3.0, rate))
    for i in range(fade):
        signal[len(signal) - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade)
    signal[0] = 0.0
    peak = max(abs(x) for x in signal)
    return [x * PEAK / peak for x in signal]


# ---------------------------------------------------------------------------------------------
def click_1(rate):
    # Bright filtered noise burst: the classic top of a dance kick.
    n = length(55, rate)
    s = filt(noise(n, 101), "hp", 2500.0, 0.8, rate)
    s = filt(s, "peak", 5200.0, 1.2, rate, 6.0)
    return mul(s, env_exp(n, rate, 9.0, 0.3))


def click_2(rate):
    # Beater knock: damped resonances of a felt beater on the head, a little noise.
    n = length(70, rate)
    body = partials(n, rate, [(1150.0, 1.0, 14.0), (1870.0, 0.7, 10.0), (3320.0, 0.45, 6.0), (620.0, 0.5, 20.0)], 2)
    hit = mul(filt(noise(n, 202), "bp", 2400.0, 1.5, rate), env_exp(n, rate, 3.0))
    return mul(mix((1.0, body), (0.8, hit)), env_exp(n, rate, 30.0, 0.4))


def click_3(rate):
    # Tick: a few milliseconds of band-passed impulse.
    n = length(12, rate)
    imp = [0.0] * n
    imp[2], imp[3] = 1.0, -0.6
    s = filt(filt(imp, "bp", 6000.0, 2.0, rate), "bp", 6500.0, 1.5, rate)
    s = mix((1.0, s), (0.15, mul(filt(noise(n, 303), "hp", 7000.0, 0.7, rate), env_exp(n, rate, 1.2))))
    return s


def click_4(rate):
    # Snap: a hard mid-high noise crack with a short knock underneath.
    n = length(35, rate)
    crack = mul(filt(filt(noise(n, 404), "bp", 3200.0, 1.1, rate), "hp", 1500.0, 0.7, rate), env_exp(n, rate, 4.0))
    knock = partials(n, rate, [(900.0, 1.0, 6.0)], 4)
    return mix((1.0, crack), (0.5, knock))


def click_5(rate):
    # Metallic ping: inharmonic partials that ring a little.
    n = length(140, rate)
    ping = partials(n, rate, [(2093.0, 1.0, 45.0), (3371.0, 0.8, 32.0), (5029.0, 0.55, 24.0),
                              (7193.0, 0.35, 16.0), (1289.0, 0.4, 30.0)], 5)
    strike = mul(filt(noise(n, 505), "hp", 4000.0, 0.7, rate), env_exp(n, rate, 1.5))
    return mix((1.0, mul(ping, env_exp(n, rate, 60.0, 0.2))), (0.5, strike))


def click_6(rate):
    # Layered click: tick, knock and noise tail together.
    n = length(80, rate)
    tick = mul(filt(noise(n, 606), "hp", 6000.0, 0.7, rate), env_exp(n, rate, 1.0))
    knock = partials(n, rate, [(780.0, 1.0, 12.0), (1560.0, 0.4, 8.0)], 6)
    tail = mul(filt(noise(n, 607), "bp", 3500.0, 0.8, rate), env_exp(n, rate, 18.0, 1.0))
    return mix((1.0, tick), (0.8, knock), (0.35, tail))


def click_7(rate):
    # Wooden knock: low-mid resonances, very little noise.
    n = length(60, rate)
    wood = partials(n, rate, [(610.0, 1.0, 16.0), (1420.0, 0.6, 9.0), (2310.0, 0.3, 5.0)], 7)
    hit = mul(filt(noise(n, 707), "bp", 1800.0, 2.0, rate), env_exp(n, rate, 2.0))
    return mix((1.0, mul(wood, env_exp(n, rate, 40.0, 0.3))), (0.4, hit))


def click_8(rate):
    # Pop: a fast downward sine chirp, like a tight beater on a hard head.
    n = length(22, rate)
    s = chirp(n, rate, 3200.0, 380.0, 8.0)
    return mul(s, env_exp(n, rate, 5.0, 0.15))


def click_9(rate):
    # Dark thump click: low-passed noise for soft, rounded kicks.
    n = length(65, rate)
    s = filt(filt(noise(n, 909), "lp", 1600.0, 0.9, rate), "hp", 250.0, 0.7, rate)
    body = partials(n, rate, [(420.0, 1.0, 14.0)], 9)
    return mul(mix((1.0, s), (0.6, body)), env_exp(n, rate, 15.0, 0.8))


def click_10(rate):
    # Air: short high-passed hiss to add sheen without a knock.
    n = length(45, rate)
    s = filt(filt(noise(n, 1010), "hp", 7500.0, 0.7, rate), "peak", 11000.0, 1.0, rate, 4.0)
    return mul(s, env_exp(n, rate, 7.0, 0.5))


def click_11(rate):
    # Long layered snap with a ringing resonant tail, for big room and hardstyle tops.
    n = length(200, rate)
    crack = mul(filt(noise(n, 1111), "hp", 2000.0, 0.7, rate), env_exp(n, rate, 5.0))
    ring = mul(filt(noise(n, 1112), "bp", 2700.0, 12.0, rate), env_exp(n, rate, 45.0, 2.0))
    tone = partials(n, rate, [(1350.0, 1.0, 35.0), (2700.0, 0.5, 25.0)], 11)
    return mix((1.0, crack), (1.6, ring), (0.45, tone))


CLICKS = [
    (click_1, 44100), (click_2, 44100), (click_3, 44100), (click_4, 44100), (click_5, 48000),
    (click_6, 44100), (click_7, 48000), (click_8, 48000), (click_9, 44100), (click_10, 44100),
    (click_11, 48000),
]


def wav_bytes(samples, rate):
    """24-bit mono PCM with a 52-byte JUNK chunk before the format chunk."""
    data = bytearray()
    for x in samples:
        v = max(-8388608, min(8388607, int(round(x * 8388607.0))))
        data += struct.pack("<i", v)[:3]
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 3, 3, 24)
    body = b"WAVE"
    body += b"JUNK" + struct.pack("<I", 52) + bytes(52)
    body += b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + bytes(data)
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "clicks")
    os.makedirs(out_dir, exist_ok=True)
    for index, (make, rate) in enumerate(CLICKS, start=1):
        samples = finish(make(rate), rate)
        with open(os.path.join(out_dir, "Click %d.wav" % index), "wb") as f:
            f.write(wav_bytes(samples, rate))


if __name__ == "__main__":
    main()
