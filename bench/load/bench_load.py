#!/usr/bin/python3
"""Whole `zembrik-cli make` of a 12-megapixel JPEG against Pillow's open,
RGBA conversion and Lanczos shrink to 32 x 32 of the same file, alternated in
one run, with each side's wall time and peak memory; then one make of a
120-megapixel JPEG, which must come out as a design decoded at a reduced scale.

    bench/load/bench_load.py build-bench/cli/zembrik-cli [--rounds N]

Both sides run as their own process, start-up included. Peak memory is the
child's maximum resident set; "per pixel" subtracts the tool's own peak on a
tiny picture.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

PILLOW = ("import sys; from PIL import Image; "
          "Image.open(sys.argv[1]).convert('RGBA').resize((32, 32), Image.LANCZOS)")

# A photo-like picture: smooth fields with grain, saved as a JPEG. Made in a
# process of its own: a child's peak memory counts its parent's at the fork.
PHOTO = ("import sys; from PIL import Image; w, h = int(sys.argv[2]), int(sys.argv[3]); "
         "Image.merge('RGB', (Image.linear_gradient('L').resize((w, h)), Image.effect_noise((w, h), 24), "
         "Image.radial_gradient('L').resize((w, h)))).save(sys.argv[1], quality=90)")


def photo(path, w, h):
    subprocess.run([sys.executable, "-c", PHOTO, path, str(w), str(h)], check=True)


def reg_str():
    """RegStr of player "ABC" from village "XYZ" (record bytes 42..87 and
    103..107, each complemented, as upper-case hexadecimal)."""
    ident = bytearray(51)
    ident[2:8] = b"A\0B\0C\0"
    ident[24:30] = b"X\0Y\0Z\0"
    return "".join("%02X" % (255 - b) for b in ident)


def run(cmd):
    """Wall seconds and peak resident bytes of one child process."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), err))
    return wall, usage.ru_maxrss * 1024, err


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--rounds", type=int, default=7)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        settings = os.path.join(tmp, "Setup.ini")
        with open(settings, "w") as f:
            f.write("[Setup]\nRegStr=%s\n" % reg_str())
        out = os.path.join(tmp, "QR.png")
        jpeg = os.path.join(tmp, "photo12.jpg")
        tiny = os.path.join(tmp, "tiny.jpg")
        photo(jpeg, 4000, 3000)
        photo(tiny, 64, 48)
        pixels = 4000 * 3000

        def make(picture):
            return run([args.cli, "make", picture, "--title", "bench", "--settings", settings, "-o", out])

        base = min(make(tiny)[1] for _ in range(3))
        ours, peer, rss = [], [], []
        for _ in range(args.rounds):
            t, m, _ = make(jpeg)
            ours.append(t)
            rss.append(m)
            peer.append(run([sys.executable, "-c", PILLOW, jpeg])[0])
        mo, mp = statistics.median(ours), statistics.median(peer)
        print("12 MP JPEG, %d rounds alternated (median wall time)" % args.rounds)
        print("  zembrik-cli make     %7.1f ms" % (mo * 1000))
        print("  Pillow open+RGBA+32  %7.1f ms" % (mp * 1000))
        print("  ratio                %7.2f  (target <= 0.35)" % (mo / mp))
        peak = max(rss)
        print("  peak RSS             %7.1f MiB, tiny picture %.1f MiB" % (peak / 2**20, base / 2**20))
        print("  bytes a pixel        %7.2f  (target <= 5)" % ((peak - base) / pixels))

        huge = os.path.join(tmp, "photo120.jpg")
        photo(huge, 12000, 10000)
        t, m, err = make(huge)
        print("120 MP JPEG: make %.1f s, peak RSS %.0f MiB" % (t, m / 2**20))
        print("  " + err.strip().replace("\n", "\n  "))
        if "decoded at" not in err:
            sys.exit("the 120-megapixel JPEG was not decoded at a reduced scale")


if __name__ == "__main__":
    main()
