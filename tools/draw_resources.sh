#!/usr/bin/env bash
# Draws the window icon and the logo with ImageMagick, and the menu icons from one SVG drawing
# with rsvg-convert. The results are committed in resources/ and packaging/icons/; run this
# only to redraw them. Usage: draw_resources.sh [RESOURCE_FOLDER [MENU_ICON_FOLDER]]
set -euo pipefail
here=$(dirname "$0")
out=${1:-$here/../resources}
icons=${2:-$here/../packaging/icons}
"$here/../scripts/deps.sh" imagemagick librsvg2-bin

# Logo: 820 by 185, a red pulse over a dark blue band, and the maker's name.
convert -size 820x185 xc:'#0f2a44' \
  -fill none -stroke '#e23b2e' -strokewidth 9 \
  -draw "path 'M 20,120 L 150,120 L 175,30 L 205,160 L 230,92 L 255,120 L 330,120'" \
  -stroke none -fill '#ffffff' -font DejaVu-Sans-Bold -pointsize 70 \
  -annotate +372+118 'Quellwave' \
  -fill '#8fb6dc' -font DejaVu-Sans -pointsize 26 -annotate +376+160 'laser technology' \
  -depth 8 -colors 64 -strip "PNG8:$out/Quellwave_RGB_820x185.png"

# Icon: a red pulse on white, 16 and 32 pixels.
for size in 16 32; do
  s=$((size - 1))
  convert -size ${size}x${size} xc:'#ffffff' -fill none -stroke '#d0231a' \
    -strokewidth $((size / 8)) \
    -draw "polyline 0,$((s * 2 / 3)) $((s * 3 / 10)),$((s * 2 / 3)) $((s * 9 / 20)),$((s / 8)) $((s * 11 / 20)),$((s * 7 / 8)) $((s * 7 / 10)),$((s * 2 / 3)) $s,$((s * 2 / 3))" \
    -colors 16 "/tmp/redpulse_$size.png"
done
convert /tmp/redpulse_16.png /tmp/redpulse_32.png "$out/RedPulse.ico"
rm -f /tmp/redpulse_16.png /tmp/redpulse_32.png

# Menu icons: a red pulse on a white tile with a dark blue rim, as an SVG of SIZE pixels.
# Lengths are whole pixels, or half ones for odd line widths, so that the rim and the baseline
# stay sharp at the small sizes.
menu_icon_svg() { # SIZE
  awk -v S="$1" 'BEGIN {
    m = int(S / 32)                        # margin around the tile
    b = S < 96 ? 1 : int(S / 48)           # rim width
    r = S * 3 / 16                         # corner radius
    w = S < 24 ? 2 : int(S / 11 + 0.5)     # pulse width
    h = (w % 2) / 2
    base = int(S * 0.62) + h
    top = int(m + b + w / 2 + S * 0.08 + 0.999) + h
    bottom = S - top
    span = S - 2 * m
    x1 = int(m + span * 0.27) + h; x2 = int(m + span * 0.42) + h
    x3 = int(m + span * 0.60) + h; x4 = int(m + span * 0.73) + h
    tile = sprintf("x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\"", m, m, span, span, r)
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\">\n", S, S
    print "<defs><linearGradient id=\"shade\" x2=\"0\" y2=\"1\">" \
          "<stop offset=\"0\" stop-color=\"#ffffff\"/><stop offset=\"1\" stop-color=\"#e4ebf2\"/>" \
          "</linearGradient><clipPath id=\"tile\"><rect " tile "/></clipPath></defs>"
    print "<rect " tile " fill=\"url(#shade)\"/>"
    printf "<polyline clip-path=\"url(#tile)\" fill=\"none\" stroke=\"#d0231a\" " \
           "stroke-width=\"%g\" stroke-linejoin=\"round\" stroke-linecap=\"round\" " \
           "points=\"%g,%g %g,%g %g,%g %g,%g %g,%g %g,%g\"/>\n",
           w, m - w, base, x1, base, x2, top, x3, bottom, x4, base, S - m + w, base
    printf "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"none\" " \
           "stroke=\"#0f2a44\" stroke-width=\"%g\"/>\n",
           m + b / 2, m + b / 2, span - b, span - b, r - b / 2, b
    print "</svg>"
  }'
}

drawing=$(mktemp --suffix=.svg)
trap 'rm -f "$drawing"' EXIT
for size in 16 24 32 48 64 128 256; do
  menu_icon_svg "$size" >"$drawing"
  rsvg-convert --width "$size" --height "$size" "$drawing" --output "$icons/$size.png"
done
