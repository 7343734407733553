#!/usr/bin/env python3
"""The speed gate, in two parts.

Timed: runs the benchmark program and checks ratios between its cases within the run, never absolute
times, so that a loaded machine slows both sides of each ratio alike. The repetitions of the cases are
interleaved at random and their medians compared. A burst of load can still skew one run, so this part
fails only when three runs in a row fail.

Counted: the strip's instructions per frame in blocks of 32 against blocks of 256, counted by callgrind
in quillon_block_cost. Counts come out the same in every run whatever the machine is doing, so this
ratio can be held tightly: it catches per-call work coming back that the timed ratio's noise would hide.
It is counted for the instruction set the program picks under valgrind (AVX2 where the machine has it;
valgrind runs no AVX-512) and for the portable one.

Usage: tools/check-speed.py build/benchmarks/quillon_benchmarks build/benchmarks/quillon_block_cost
"""

import json
import re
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

# Instructions per frame, blocks of 32 against 256 (README, "Performance"): 1.098 with AVX2 and 1.073
# portable; 1.146 with AVX2 while each pass still tested every stage on every step of its fill and drain
# and the processor filled its ramps on every block, and more while the block path moved its state in
# and out on every call.
MAX_SMALL_BLOCK_INSTRUCTIONS = 1.13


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


def instructions_per_frame(program, block_size, instruction_set):
    result = subprocess.run(
        [
            "valgrind",
            "--tool=callgrind",
            "--instr-atstart=no",
            "--toggle-collect=*processBlock(*",
            "--callgrind-out-file=/dev/null",
            program,
            str(block_size),
            *instruction_set,
        ],
        check=True,
        capture_output=True,
        text=True,
    )
    frames = int(result.stdout.split()[0])
    collected = re.search(r"Collected : ([\d,]+)", result.stderr)
    if collected is None:
        sys.exit(f"no instruction count from callgrind:\n{result.stderr}")
    return int(collected.group(1).replace(",", "")) / frames


def counted_passes(program):
    ok = True
    for name, instruction_set in (("the chosen instruction set", []), ("portable", ["portable"])):
        small, large = (instructions_per_frame(program, size, instruction_set) for size in (32, 256))
        ratio = small / large
        print(
            f"instructions per frame, {name}: {small:.1f} in blocks of 32, {large:.1f} in blocks of 256, "
            f"{ratio:.3f} (at most {MAX_SMALL_BLOCK_INSTRUCTIONS})"
        )
        ok = ok and ratio <= MAX_SMALL_BLOCK_INSTRUCTIONS
    return ok


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if not counted_passes(sys.argv[2]):
        sys.exit("blocks of 32 cost more instructions per frame than the block path allows")
    if not any(passes(sys.argv[1]) for _ in range(ATTEMPTS)):
        sys.exit(f"the block path lost speed in {ATTEMPTS} runs in a row")


if __name__ == "__main__":
    main()
