#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fit every glow curve of a reader's file and plot each trap's energy
against the dose its record was given.

    python3 docs/examples/et_against_dose.py aliquot.binx 0,5,10,20,40 et.png

The doses (Gy, one per glow curve in file order) come from the measurement
sequence; the file itself records the irradiation time, not the dose.
"""
import sys

import matplotlib

matplotlib.use("Agg")  # draw into a file, no window needed
import matplotlib.pyplot as plt

import tsc


def main(path, doses_text, out):
    curves = [r for r in tsc.read(path) if r.glow_curve]
    doses = [float(d) for d in doses_text.split(",")]
    if len(doses) != len(curves):
        sys.exit(f"{path}: {len(curves)} glow curves but {len(doses)} doses")

    # The first curve's peaks name the traps; a later curve's peak is the
    # trap whose Tm is nearest (one set of traps: only the dose changes).
    fits = [tsc.fit(r) for r in curves]
    traps = [p["Tm"] for p in fits[0].peaks]
    points = {k: ([], [], []) for k in range(len(traps))}
    for dose, fit in zip(doses, fits):
        for p in fit.peaks:
            k = min(range(len(traps)), key=lambda k: abs(traps[k] - p["Tm"]))
            points[k][0].append(dose)
            points[k][1].append(p["Et"])
            points[k][2].append(p["Et_stderr"])
        print(f"dose {dose:g} Gy: {len(fit.peaks)} peaks, FOM {fit.FOM:.2f} %")

    fig, ax = plt.subplots(figsize=(6, 4))
    for k, (d, e, s) in points.items():
        ax.errorbar(d, e, yerr=s, marker="o", capsize=3, label=f"trap at {traps[k]:.0f} K")
    ax.set_xlabel("dose (Gy)")
    ax.set_ylabel("Et (eV)")
    ax.legend()
    fig.tight_layout()
    fig.savefig(out, dpi=100)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
