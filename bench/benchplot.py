"""PNG plots of the benchmark scripts' figures, drawn with matplotlib
(Debian: python3-matplotlib).  Imported only when a script is given --plot,
so that the benchmarks themselves run without matplotlib."""

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402

SIZE = (6.4, 4.2)


def _save(figure, path, note):
    """Writes `figure` to `path`, with `note` (what ran where) at its foot."""
    figure.text(0.01, 0.01, note, fontsize=7, color="dimgray")
    figure.tight_layout(rect=(0, 0.04, 1, 1))
    figure.savefig(path, dpi=110)
    plt.close(figure)
    print("  plot written to %s" % path)


def thread_scaling(path, title, note, jobs, zavedo_wall_ms, floor_wall_ms):
    """Wall time against the thread count: zavedo, the single-threaded floor,
    and the serial run divided by the thread count."""
    figure, axes = plt.subplots(figsize=SIZE)
    axes.plot(jobs, zavedo_wall_ms, "o-", label="zavedo")
    axes.axhline(floor_wall_ms, color="gray", linestyle="--", label="I/O floor (one thread)")
    if jobs[0] == 1:
        axes.plot(jobs, [zavedo_wall_ms[0] / n for n in jobs], ":", color="tab:green",
                  label="serial zavedo / threads")
    axes.set_xscale("log", base=2)
    axes.set_xticks(jobs, [str(n) for n in jobs])
    axes.set_ylim(bottom=0)
    axes.set_xlabel("threads (ZAVEDO_JOBS)")
    axes.set_ylabel("wall time, median (ms)")
    axes.set_title(title)
    axes.legend()
    axes.grid(alpha=0.3)
    _save(figure, path, note)


def serial_against_threads(path, title, note, labels, wall_ms, cpu_ms):
    """Wall and CPU time of each run, side by side."""
    figure, axes = plt.subplots(figsize=SIZE)
    places = range(len(labels))
    axes.bar([p - 0.2 for p in places], wall_ms, width=0.4, label="wall")
    axes.bar([p + 0.2 for p in places], cpu_ms, width=0.4, label="CPU")
    for p, value in zip(places, wall_ms):
        axes.annotate("%.0f ms" % value, (p - 0.2, value), ha="center", va="bottom", fontsize=8)
    axes.set_xticks(list(places), labels)
    axes.set_ylabel("time, median (ms)")
    axes.set_title(title)
    axes.legend()
    axes.grid(axis="y", alpha=0.3)
    _save(figure, path, note)


def scale_series(path, title, note, series):
    """One panel per series: cost per unit against size.  `series` is a list
    of (name, unit, sizes, {line label: CPU costs in µs}), costs in size order."""
    figure, panels = plt.subplots(1, len(series), figsize=(4.2 * len(series), 4.2), squeeze=False)
    for axes, (name, unit, sizes, lines) in zip(panels[0], series):
        for label, costs in lines.items():
            axes.plot(sizes, costs, "o-", label=label)
        axes.set_xscale("log")
        axes.set_xticks(sizes, [str(s) for s in sizes])
        axes.set_ylim(bottom=0)
        measured_in = {"shader": None, "directory": "directories"}.get(unit, unit)
        axes.set_xlabel("%s (%s)" % (name, measured_in) if measured_in else name)
        axes.set_ylabel("CPU cost per %s (µs)" % unit)
        axes.grid(alpha=0.3)
        axes.legend(fontsize=8)
    figure.suptitle(title)
    _save(figure, path, note)
