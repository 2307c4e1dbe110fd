#!/usr/bin/python3
"""Generates the tape stage's constant curve tables (dsp/effect/DVNTapeCurves.cpp).

Two families of tables, one table per tape mode ("15 IPS", "7.5 IPS",
"Cassette"):

Response curves: 8192 points in dB, point i at i * 48000 / 8192 Hz.
    Each curve is given by a few anchor points (frequency index, dB) plus its
    extreme values. The table is the monotone piecewise-cubic Hermite
    interpolant (Fritsch-Carlson / PCHIP derivatives) of the anchors over
    u = ln(1 + i), i.e. over log frequency with the DC point at u = 0.
    PCHIP is monotone between consecutive anchors, so every table value lies
    between its two neighbouring anchors: the stated maximum and minimum are
    anchors, hence the table's exact extremes. Anchors are copied verbatim
    into the table.

Saturation residuals: 4097 points, point j at x = (j - 2048) / 1024.
    t(x) is the residual added to the signal (the shaped output is x + t(x)).
    The table is a piecewise-cubic Hermite interpolant over x of the anchor
    points, with:
      - the two outermost steps fixed: t[1] = t[0] + d0 and
        t[4095] = t[4096] - d1, d0 and d1 the stated end differences; the
        end intervals get the slope of those differences on both sides,
        so they are straight and the table's end differences are exact;
      - slope 0 at x = 0 (no linear gain change for small signals);
      - Fritsch-Carlson (PCHIP) slopes at the other anchors.
    The generator checks that the result is monotone falling, that x + t(x)
    rises strictly (no fold-over) and that its steepest slope lies near 0
    and its flattest at the ends.

Every anchor value lands exactly in the generated table (the literal is
printed back as written). Run:  /usr/bin/python3 generate_tape_curves.py [out.cpp]
Standard library only.
"""

import math
import sys

RESPONSE_POINTS = 8192
RESIDUAL_POINTS = 4097

MODES = ["15 IPS", "7.5 IPS", "Cassette"]

# Telling points of the tape response (point index: dB).
RESPONSE_ANCHORS = [
    {0: -2.1972, 9: 1.3886, 17: 0.9216, 171: -0.1028, 1707: -1.9429, 3413: -5.2642, 4096: -9.3302, 8191: -58.9108},
    {0: -1.5609, 9: 1.7757, 17: 2.3039, 171: 1.3621, 1707: -2.4540, 3413: -11.7245, 4096: -21.9934, 8191: -59.3471},
    {0: -6.5146, 9: -1.3955, 17: 0.6786, 171: 0.7073, 1707: -3.6395, 3413: -41.9756, 4096: -49.4359, 8191: -55.1304},
]
# Maxima (point, dB), stated with the curves.
RESPONSE_MAXIMA = [(7, 1.4492), (24, 2.3357), (46, 1.2736)]
# Minima: the values are stated; where they lie is our choice: the dip of the
# roll-off above 24 kHz before the curve settles at its last point.
RESPONSE_MINIMA = [(7168, -59.3856), (6144, -64.5015), (5120, -66.5688)]

# Telling points of the residuals (j: t).
RESIDUAL_ANCHORS = [
    {0: 0.791925, 1024: 0.114591, 1536: 0.013764, 2048: 0.0, 2560: -0.015643, 3072: -0.118496, 4096: -0.782477},
    {0: 0.962885, 1024: 0.184773, 1536: 0.025611, 2048: 0.0, 2560: -0.013291, 3072: -0.149978, 4096: -0.908219},
    {0: 0.874353, 1024: 0.159555, 1536: 0.023893, 2048: 0.0, 2560: -0.024810, 3072: -0.152124, 4096: -0.865527},
]
# t[1] - t[0] and t[4096] - t[4095].
RESIDUAL_END_STEPS = [
    (-0.000976255, -0.000976242),
    (-0.000976351, -0.000976332),
    (-0.000976291, -0.000976289),
]


def pchip_slopes(xs, ys):
    """Fritsch-Carlson derivatives (as scipy's PchipInterpolator)."""
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    delta = [(ys[k + 1] - ys[k]) / h[k] for k in range(n - 1)]
    d = [0.0] * n
    for k in range(1, n - 1):
        if delta[k - 1] == 0.0 or delta[k] == 0.0 or (delta[k - 1] > 0) != (delta[k] > 0):
            d[k] = 0.0
        else:
            w1 = 2.0 * h[k] + h[k - 1]
            w2 = h[k] + 2.0 * h[k - 1]
            d[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k])

    def end_slope(h0, h1, m0, m1):
        s = ((2.0 * h0 + h1) * m0 - h0 * m1) / (h0 + h1)
        if (s > 0) != (m0 > 0) or m0 == 0.0:
            return 0.0
        if (m0 > 0) != (m1 > 0) and abs(s) > abs(3.0 * m0):
            return 3.0 * m0
        return s

    if n > 2:
        d[0] = end_slope(h[0], h[1], delta[0], delta[1])
        d[-1] = end_slope(h[-1], h[-2], delta[-1], delta[-2])
    else:
        d[0] = d[-1] = delta[0]
    return d


def hermite(x0, x1, y0, y1, d0, d1, x):
    h = x1 - x0
    s = (x - x0) / h
    s2 = s * s
    s3 = s2 * s
    return ((2 * s3 - 3 * s2 + 1) * y0 + (s3 - 2 * s2 + s) * h * d0
            + (-2 * s3 + 3 * s2) * y1 + (s3 - s2) * h * d1)


def evaluate(knot_index, knot_u, ys, slopes, count, u_of):
    """Table of count values; knots at integer indices knot_index are exact."""
    table = [0.0] * count
    for k in range(len(knot_index) - 1):
        i0, i1 = knot_index[k], knot_index[k + 1]
        for i in range(i0, i1 + 1):
            if i == i0:
                table[i] = ys[k]
            elif i == i1:
                table[i] = ys[k + 1]
            else:
                table[i] = hermite(knot_u[k], knot_u[k + 1], ys[k], ys[k + 1], slopes[k], slopes[k + 1], u_of(i))
    return table


def response_curve(mode):
    anchors = dict(RESPONSE_ANCHORS[mode])
    mi, mv = RESPONSE_MAXIMA[mode]
    ni, nv = RESPONSE_MINIMA[mode]
    anchors[mi] = mv
    anchors[ni] = nv
    idx = sorted(anchors)
    u = [math.log1p(i) for i in idx]
    ys = [anchors[i] for i in idx]
    slopes = pchip_slopes(u, ys)
    table = evaluate(idx, u, ys, slopes, RESPONSE_POINTS, lambda i: math.log1p(i))
    for i, v in RESPONSE_ANCHORS[mode].items():
        assert table[i] == v
    assert table[mi] == mv and max(table) == mv, (mode, max(table))
    assert table[ni] == nv and min(table) == nv, (mode, min(table))
    return table


def residual_curve(mode):
    anchors = dict(RESIDUAL_ANCHORS[mode])
    d0, d1 = RESIDUAL_END_STEPS[mode]
    anchors[1] = anchors[0] + d0
    anchors[4095] = anchors[4096] - d1
    idx = sorted(anchors)
    xs = [(j - 2048) / 1024.0 for j in idx]
    ys = [anchors[j] for j in idx]
    inner = pchip_slopes(xs[1:-1], ys[1:-1])
    slopes = [d0 * 1024.0] + inner + [d1 * 1024.0]
    slopes[1] = d0 * 1024.0
    slopes[-2] = d1 * 1024.0
    slopes[idx.index(2048)] = 0.0
    table = evaluate(idx, xs, ys, slopes, RESIDUAL_POINTS, lambda j: (j - 2048) / 1024.0)
    for j, v in RESIDUAL_ANCHORS[mode].items():
        assert table[j] == v
    assert table[1] - table[0] == anchors[1] - anchors[0]
    assert abs((table[1] - table[0]) - d0) < 1e-15 and abs((table[4096] - table[4095]) - d1) < 1e-15
    # Monotone falling residual, strictly rising shaped output.
    shaped = [(j - 2048) / 1024.0 + table[j] for j in range(RESIDUAL_POINTS)]
    steps = [shaped[j + 1] - shaped[j] for j in range(RESIDUAL_POINTS - 1)]
    assert all(table[j + 1] <= table[j] for j in range(RESIDUAL_POINTS - 1)), mode
    assert min(steps) > 0.0, (mode, min(steps))
    assert steps.index(min(steps)) in (0, RESIDUAL_POINTS - 2), mode
    assert abs(steps.index(max(steps)) - 2048) < 64, (mode, steps.index(max(steps)))
    return table


def fmt(v):
    s = repr(float(v))
    if s == "-0.0":
        s = "0.0"
    return s


def emit(out):
    lines = []
    w = lines.append
    w("// Generated by tools/tape_curves/generate_tape_curves.py; do not edit by hand.")
    w("// Tape response curves (dB, point i at i * 48000 / 8192 Hz) and saturation")
    w("// residual curves (point j at x = (j - 2048) / 1024), one of each per tape mode.")
    w("")
    w('#include "dsp/effect/DVNTapeCurves.h"')
    w("")
    w("namespace")
    w("{")

    def table(name, values):
        w("constexpr double %s[%d] = {" % (name, len(values)))
        for k in range(0, len(values), 8):
            w("    " + ", ".join(fmt(v) for v in values[k:k + 8]) + ",")
        w("};")

    names = ["15Ips", "7_5Ips", "Cassette"]
    for m in range(3):
        table("kResponse" + names[m], response_curve(m))
    for m in range(3):
        table("kResidual" + names[m], residual_curve(m))
    w("} // namespace")
    w("")
    w("const double* const kTapeResponseCurves[kTapeModeCount] = {kResponse15Ips, kResponse7_5Ips, kResponseCassette};")
    w("const double* const kTapeSaturationCurves[kTapeModeCount] = {kResidual15Ips, kResidual7_5Ips, kResidualCassette};")
    w("")
    with open(out, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    here = sys.path[0]
    default = here + "/../../dsp/effect/DVNTapeCurves.cpp"
    emit(sys.argv[1] if len(sys.argv) > 1 else default)
