#!/usr/bin/env python3
"""The speed gate: runs the benchmark program and checks ratios between its cases within the run, never
absolute times, so that a loaded machine slows both sides of each ratio alike. The repetitions of the
cases are interleaved at random and their medians compared. A burst of load can still skew one run, so
the gate fails only when three runs in a row fail.

Usage: tools/check-speed.py build/benchmarks/quillon_benchmarks
"""

import json
import subprocess
import sys

PER_SAMPLE = "stereoEngines/SampleBySampleDriveOn"
BLOCKS = "stereoEngines/BlocksDriveOn"
SMALL_BLOCKS = "processBlocks/StereoDriveOn/32"
LARGE_BLOCKS = "processBlocks/StereoDriveOn/256"

# From twenty runs on the 2-core machine shared with other jobs (README, "Performance"): the block engine
# ran 8.8 to 11.1 times as fast as the engines sample by sample, and blocks of 32 cost 1.02 to 1.30 times
# what blocks of 256 cost per frame, 1.17 in the median (in ten runs of the processor before its
# per-block overhead was cut: 1.16 to 1.52, median 1.27); a block path that moves its state in and out
# on every call cost 1.49 to 1.87. The speed-up's floor leaves room for a processor without AVX2, where
# the block engine runs about 5.5 times as fast.
MIN_BLOCK_SPEEDUP = 4.0
MAX_SMALL_BLOCK_COST = 1.40
ATTEMPTS = 3


def medians(program):
    names = "|".join(f"^{name}$" for name in (PER_SAMPLE, BLOCKS, SMALL_BLOCKS, LARGE_BLOCKS))
    result = subprocess.run(
        [
            program,
            f"--benchmark_filter={names}",
            "--benchmark_repetitions=9",
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_min_time=0.05",
            "--benchmark_report_aggregates_only=true",
            "--benchmark_format=json",
        ],
        check=True,
        capture_output=True,
        text=True,
    )
    runs = json.loads(result.stdout)["benchmarks"]
    return {run["run_name"]: run["frame_time"] for run in runs if run.get("aggregate_name") == "median"}


def passes(program):
    frame_time = medians(program)
    speedup = frame_time[PER_SAMPLE] / frame_time[BLOCKS]
    small_cost = frame_time[SMALL_BLOCKS] / frame_time[LARGE_BLOCKS]
    print(f"block engine against sample by sample: {speedup:.2f} times as fast (at least {MIN_BLOCK_SPEEDUP})")
    print(f"blocks of 32 against 256, per frame: {small_cost:.3f} (at most {MAX_SMALL_BLOCK_COST})")
    return speedup >= MIN_BLOCK_SPEEDUP and small_cost <= MAX_SMALL_BLOCK_COST


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not any(passes(sys.argv[1]) for _ in range(ATTEMPTS)):
        sys.exit(f"the block path lost speed in {ATTEMPTS} runs in a row")


if __name__ == "__main__":
    main()
