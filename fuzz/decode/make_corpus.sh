#!/bin/sh
# Makes the seed corpora once (the results are committed): real symbols in
# the picture harness's format, and decoded design texts for the text parser.
# Needs qrencode, ImageMagick's convert and python3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/corpus_qr" "$here/corpus_text"

seed() {  # seed NAME QRENCODE-ARGS... (input on stdin)
    name=$1; shift
    qrencode -t PNG -o "$work/s.png" "$@"
    convert "$work/s.png" -colorspace Gray -threshold 50% "$work/s.pbm"
    python3 - "$work/s.pbm" "$here/corpus_qr/$name" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
parts = d.split(maxsplit=3)          # P4, width, height, raster
w, h = int(parts[1]), int(parts[2])
raster = d[len(d) - ((w + 7) // 8) * h:]
open(sys.argv[2], "wb").write(bytes([w, h]) + raster)
PY
}
printf 'HELLO WORLD' | seed v1_alnum -v 1 -l H -s 1 -m 0
printf '0123456789012345' | seed v1_numeric -v 1 -l L -s 2 -m 1
printf 'Zembrik bytes\001\377' | seed v2_byte -8 -v 2 -l M -s 1 -m 2
printf '\223\137\344\252\202\240' | seed v3_kanji -k -v 3 -l Q -s 1 -m 1
printf 'MIXED 12345 text' | seed v4_mixed -v 4 -l M -s 1 -m 0
printf 'SEVEN' | seed v7_version_info -v 7 -l L -s 1 -m 1
printf 'PART OF A LONGER TEXT SPLIT OVER SYMBOLS' | seed v1_structured -S -v 1 -l L -s 1 -m 0 2>/dev/null || true
[ -f "$work/s-01.png" ] && mv "$work/s-01.png" "$work/s.png" && \
    convert "$work/s.png" -colorspace Gray -threshold 50% "$work/s.pbm" && \
    python3 - "$work/s.pbm" "$here/corpus_qr/v1_structured" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
parts = d.split(maxsplit=3)
w, h = int(parts[1]), int(parts[2])
raster = d[len(d) - ((w + 7) // 8) * h:]
open(sys.argv[2], "wb").write(bytes([w, h]) + raster)
PY

python3 - "$here/../../tests/fixtures/HNI_0001.bin" "$here/corpus_text" <<'PY'
import sys, os
rec = open(sys.argv[1], "rb").read()
out = sys.argv[2]
text = "".join("$%02X" % b for b in rec)
open(os.path.join(out, "plain_design"), "w").write(text)
open(os.path.join(out, "decimal_groups"), "w").write("".join("%03d" % b for b in rec))
open(os.path.join(out, "bad_second_group"), "w").write("$00$G1" + text[6:])
open(os.path.join(out, "short"), "w").write(text[:-1])
PY
