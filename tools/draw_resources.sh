#!/usr/bin/env bash
# Draws the window icon and the logo with ImageMagick. The results are committed in
# resources/; run this only to redraw them.
set -euo pipefail
out=${1:-$(dirname "$0")/../resources}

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
