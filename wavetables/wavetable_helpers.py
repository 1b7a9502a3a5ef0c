"""What the factory table sources (wavetables/tables/*.txt) can call.

A wave expression is read with t, the phase in the cycle (0..1); a spectrum expression with h,
the harmonic number (1..127). Both also see x (0..1 across the table), f (the frame number) and
n (the table's frames). Waves are in any unit: the generator takes the DC out and scales each
table so its loudest frame peaks at the table's 'peak'. Basic shapes start at 0 going up, in
phase with sine, so that morphs between them do not cancel.
"""

import math

__all__ = [
    "pi", "tau", "sin", "cos", "tan", "exp", "log", "log2", "sqrt", "tanh", "atan", "floor", "ceil",
    "frac", "sine", "saw", "ramp_down", "square", "pulse", "tri", "parabola",
    "lerp", "smooth", "morph", "clip", "soft", "fold", "crush", "hold", "points", "steps",
    "op", "sync", "harmonics", "rnd", "rnd_signed", "lowpass", "bandpass", "peak_at",
    "formants", "vowel", "VOWELS", "cheb", "is_prime", "bits", "window", "decay", "db",
    "wave_of", "through", "ladder", "two_pole", "saw_part", "square_part", "vowel_between", "vowel_path",
]

pi = math.pi
tau = 2 * math.pi
sin, cos, tan, exp, log, log2 = math.sin, math.cos, math.tan, math.exp, math.log, math.log2
sqrt, tanh, atan, floor, ceil = math.sqrt, math.tanh, math.atan, math.floor, math.ceil


def frac(v):
    return v - math.floor(v)


def sine(t):
    return math.sin(tau * t)


def saw(t):
    """Rising ramp through 0 at t = 0, falling edge at t = 0.5."""
    return 2 * frac(t + 0.5) - 1


def ramp_down(t):
    return -saw(t)


def square(t):
    return 1.0 if frac(t) < 0.5 else -1.0


def pulse(t, width):
    """High for the first `width` of the cycle."""
    return 1.0 if frac(t) < width else -1.0


def tri(t):
    p = frac(t + 0.25)
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p


def parabola(t):
    """Parabolic halves, in phase with sine (a sine-like wave with odd harmonics at 1/h^3)."""
    p = frac(t)
    q = 2 * p if p < 0.5 else 2 * p - 1
    v = 4 * q * (1 - q)
    return v if p < 0.5 else -v


def lerp(a, b, x):
    return a + (b - a) * x


def smooth(x):
    x = min(1.0, max(0.0, x))
    return x * x * (3 - 2 * x)


def morph(x, *values):
    """Piecewise-linear walk through values as x runs 0..1."""
    if len(values) == 1:
        return values[0]
    pos = min(1.0, max(0.0, x)) * (len(values) - 1)
    i = min(int(pos), len(values) - 2)
    return lerp(values[i], values[i + 1], pos - i)


def clip(v, limit=1.0):
    return max(-limit, min(limit, v))


def soft(v, drive=1.0):
    """tanh saturation, normalised so a full-scale input stays full scale."""
    return math.tanh(drive * v) / math.tanh(drive) if drive > 0 else v


def fold(v):
    """Sine wave folder: the farther past 1, the more folds."""
    return math.sin(pi / 2 * v)


def crush(v, levels):
    """Round to `levels` steps per unit."""
    return math.floor(v * levels + 0.5) / levels


def hold(t, count):
    """The phase held at `count` steps per cycle (sample-rate reduction)."""
    return math.floor(frac(t) * count) / count


def points(values, t):
    """A cycle drawn through equally spaced values, joined by straight lines (and back to the first)."""
    k = len(values)
    pos = frac(t) * k
    i = int(pos) % k
    return lerp(values[i], values[(i + 1) % k], pos - int(pos))


def steps(values, t):
    """A cycle of equally spaced held values."""
    return values[int(frac(t) * len(values)) % len(values)]


def op(t, ratio=1, mod=0.0):
    """An FM operator: sin(2 pi ratio t + mod)."""
    return math.sin(tau * ratio * t + mod)


def sync(t, ratio, shape=None):
    """A slave cycle restarted by the master: shape read at ratio x the master's phase."""
    shape = shape or saw
    return shape(frac(t) * ratio)


def harmonics(t, amps, phases=None):
    """sum amps[k] sin(2 pi (k + 1) t + phase)."""
    total = 0.0
    for k, a in enumerate(amps):
        if a:
            ph = phases[k] if phases else 0.0
            total += a * math.sin(tau * ((k + 1) * t + ph))
    return total


def rnd(seed, i):
    """A repeatable number in 0..1 from two integers (an integer hash, not Python's random)."""
    v = (int(seed) * 0x9E3779B1 + int(i) * 0x85EBCA77 + 0x27D4EB2F) & 0xFFFFFFFF
    v ^= v >> 15
    v = (v * 0x2C1B3C6D) & 0xFFFFFFFF
    v ^= v >> 12
    v = (v * 0x297A2D39) & 0xFFFFFFFF
    v ^= v >> 15
    return v / 4294967296.0


def rnd_signed(seed, i):
    return 2 * rnd(seed, i) - 1


def lowpass(h, cutoff, q=0.707):
    """Magnitude of a two-pole low-pass at harmonic h, cutoff in harmonics."""
    r = h / cutoff
    return 1 / math.sqrt((1 - r * r) ** 2 + (r / q) ** 2)


def bandpass(h, centre, q=2.0):
    r = h / centre
    return (r / q) / math.sqrt((1 - r * r) ** 2 + (r / q) ** 2)


def peak_at(h, centre, width):
    """A Gaussian bump over the harmonics."""
    return math.exp(-((h - centre) / width) ** 2)


def db(v):
    return 10 ** (v / 20)


def formants(h, f0, table):
    """Gain at harmonic h (h f0 Hz) through resonances [(centre Hz, bandwidth Hz, level dB)], each
    a resonance curve 1 / sqrt(1 + ((f - centre) / (bandwidth / 2))^2)."""
    f = h * f0
    return sum(db(level) / math.sqrt(1 + ((f - centre) / (width / 2)) ** 2) for centre, width, level in table)


# Vowel resonances (Hz, bandwidth Hz, dB), an adult voice, set by ear against the sound of each vowel.
VOWELS = {
    "a": [(760, 90, 0), (1220, 110, -5), (2620, 160, -22), (3500, 250, -30)],
    "e": [(520, 70, 0), (1880, 120, -10), (2560, 160, -16), (3500, 250, -28)],
    "i": [(290, 50, 0), (2250, 110, -16), (2950, 170, -18), (3700, 250, -28)],
    "o": [(520, 70, 0), (860, 90, -6), (2500, 150, -28), (3400, 250, -36)],
    "u": [(320, 55, 0), (780, 80, -12), (2300, 150, -34), (3300, 250, -40)],
    "ae": [(680, 80, 0), (1720, 120, -6), (2450, 160, -18), (3500, 250, -28)],
    "er": [(480, 70, 0), (1380, 100, -8), (1680, 120, -10), (3300, 250, -30)],
}


def vowel(h, name, f0=110.0, tilt=1.0):
    """A voiced vowel's harmonic h: a glottal source falling as 1/h^tilt through the vowel's resonances."""
    return formants(h, f0, VOWELS[name]) / h ** tilt


def cheb(k, v):
    """Chebyshev polynomial T_k(v): turns a sine of amplitude 1 into harmonic k."""
    v = max(-1.0, min(1.0, v))
    return math.cos(k * math.acos(v))


def is_prime(k):
    if k < 2:
        return False
    for d in range(2, int(k ** 0.5) + 1):
        if k % d == 0:
            return False
    return True


def bits(v, count):
    """A value in -1..1 as a signed integer of `count` bits (for logic between waves)."""
    top = (1 << (count - 1)) - 1
    return int(round(max(-1.0, min(1.0, v)) * top))


def window(t, power=1.0):
    """A raised-sine window over the cycle, 0 at its ends."""
    return math.sin(pi * frac(t)) ** power


def decay(t, rate):
    """exp(-rate t) over the cycle."""
    return math.exp(-rate * frac(t))


_cycles = {}


def wave_of(parts, size=4096):
    """A cycle from harmonics: parts[k] is the amplitude of harmonic k + 1 (sine phase) or a pair
    (amplitude, phase in cycles). Returns a function of t, read from a table of `size` points."""
    key = (tuple(parts), size)
    fn = _cycles.get(key)
    if fn is None:
        table = [0.0] * size
        for k, part in enumerate(parts):
            amp, phase = part if isinstance(part, tuple) else (part, 0.0)
            if amp:
                for i in range(size):
                    table[i] += amp * math.sin(tau * ((k + 1) * i / size + phase))

        def fn(t, table=table, size=size):
            pos = frac(t) * size
            i = int(pos)
            return lerp(table[i % size], table[(i + 1) % size], pos - i)

        _cycles[key] = fn
    return fn


def through(amp, response):
    """A harmonic of amplitude amp passed through a complex response: (amplitude, phase)."""
    z = amp * response
    return abs(z), math.atan2(z.imag, z.real) / tau


def ladder(h, cutoff, resonance=0.0):
    """Complex response at harmonic h of a four-pole low-pass with feedback (0..1 nears
    self-oscillation at the cutoff); unity at DC."""
    s = 1j * h / cutoff
    return (1 + 4 * resonance) / ((1 + s) ** 4 + 4 * resonance)


def two_pole(h, cutoff, q=0.707):
    s = 1j * h / cutoff
    return 1 / (s * s + s / q + 1)


def saw_part(h):
    """Harmonic h of saw(t): 2 / (pi h), alternating in sign."""
    return (2 / (pi * h)) * (1 if h % 2 else -1)


def square_part(h):
    return 4 / (pi * h) if h % 2 else 0.0


def vowel_between(h, a, b, x, f0=110.0, tilt=1.0):
    """A vowel part way from a to b: its resonances glide in frequency, width and level."""
    table = [(lerp(fa, fb, x), lerp(wa, wb, x), lerp(la, lb, x))
             for (fa, wa, la), (fb, wb, lb) in zip(VOWELS[a], VOWELS[b])]
    return formants(h, f0, table) / h ** tilt


def vowel_path(h, names, x, f0=110.0, tilt=1.0):
    """A vowel along a path of vowels as x runs 0..1."""
    pos = min(1.0, max(0.0, x)) * (len(names) - 1)
    i = min(int(pos), len(names) - 2)
    return vowel_between(h, names[i], names[i + 1], pos - i, f0, tilt)
