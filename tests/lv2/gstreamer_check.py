#!/usr/bin/env python3
"""The LV2 build in GStreamer: gst-launch-1.0 runs quillon-render's demo through the plug-in's LV2
element, found in this build's bundle, and the result must be quillon-render's output with the
latency kept, bit for bit. GStreamer passes no block-length options and blocks of its own length.

GStreamer gives the "enabled" port the default false rather than the plug-in's, so the pipeline sets
it. Exit status 77 (skipped) when gst-launch-1.0 or GStreamer's LV2 plug-in is not installed.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77
ELEMENT = "kelmirot-audio-plugins-vardosk-quillon"


def samples_of(path):
    """The bytes of a WAV file's data chunk."""
    with open(path, "rb") as f:
        data = f.read()
    position = 12
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack_from("<I", data, position + 4)[0]
        if chunk == b"data":
            return data[position + 8:position + 8 + size]
        position += 8 + size + (size & 1)
    raise RuntimeError(f"{path} has no data chunk")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--render", required=True)
    parser.add_argument("--lv2", required=True, help="the LV2 bundle")
    args = parser.parse_args()
    if shutil.which("gst-launch-1.0") is None:
        print("gst-launch-1.0 is not installed: skipped")
        return SKIPPED

    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, LV2_PATH=os.path.dirname(os.path.abspath(args.lv2)),
                           GST_REGISTRY=os.path.join(folder, "registry.bin"))
        if subprocess.run(["gst-inspect-1.0", "lv2"], env=environment, capture_output=True).returncode != 0:
            print("GStreamer's LV2 plug-in (gstreamer1.0-plugins-bad) is not installed: skipped")
            return SKIPPED
        if subprocess.run(["gst-inspect-1.0", ELEMENT], env=environment, capture_output=True).returncode != 0:
            print(f"GStreamer's LV2 plug-in does not offer {ELEMENT}")
            return 1

        demo, expected, output = (os.path.join(folder, name) for name in ("demo.wav", "expected.wav", "out.wav"))
        subprocess.run([args.render, "-q", "--demo", demo], check=True)
        subprocess.run([args.render, "-q", "--keep-latency", demo, expected], check=True)
        subprocess.run(["gst-launch-1.0", "-q", "filesrc", f"location={demo}", "!", "wavparse", "!",
                        ELEMENT, "enabled=true", "!", "wavenc", "!", "filesink", f"location={output}"],
                       env=environment, check=True, timeout=120)
        if samples_of(output) != samples_of(expected):
            print("GStreamer's output differs from quillon-render's")
            return 1
    print("GStreamer's output equals quillon-render's, bit for bit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
