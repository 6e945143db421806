#!/bin/sh
# Makes the seed corpus once (the results are committed): small pictures of
# every kind the loader takes, each behind the byte that picks the design
# kind and reduction type. Needs ImageMagick's convert.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/corpus_picture"

seed() {  # seed NAME KIND-BYTE CONVERT-ARGS... (the last one names the format)
    name=$1; byte=$2; shift 2
    convert "$@"
    printf "\\$(printf '%03o' "$byte")" > "$here/corpus_picture/$name"
    cat "$work/out" >> "$here/corpus_picture/$name"
    rm -f "$work/out"
}
seed plain_gradient_png 0 -size 40x30 gradient:red-blue "png:$work/out"
seed plain_median_jpeg 128 -size 64x48 plasma:fractal -seed 1 -quality 80 "jpeg:$work/out"
seed dress_long_bmp 1 -size 24x36 gradient:yellow-green "bmp3:$work/out"
seed shirt_none_grey_png 6 -size 20x20 gradient: -colorspace Gray "png:$work/out"
seed dress_short_palette_png 2 -size 33x17 pattern:checkerboard -colors 4 "png8:$work/out"
seed shirt_long_16bit_png 132 -size 16x16 gradient:white-black -depth 16 "png48:$work/out"
seed plain_alpha_png 0 -size 12x9 xc:none -fill red -draw "circle 6,4 6,1" "png32:$work/out"
seed plain_progressive_jpeg 0 -size 31x29 plasma: -seed 2 -interlace JPEG "jpeg:$work/out"
# A photo stored turned, saying so in an EXIF block right after SOI.
convert -size 45x30 plasma: -seed 3 "jpeg:$work/out"
{ printf '\005'; head -c 2 "$work/out"
  printf 'Exif\0\0MM\0\052\0\0\0\010\0\001\001\022\0\003\0\0\0\001\0\006\0\0\0\0\0\0' |
      { printf '\377\341\0\042'; cat; }
  tail -c +3 "$work/out"; } > "$here/corpus_picture/shirt_short_turned_jpeg"
