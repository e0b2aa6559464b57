#!/bin/bash
# Makes docs/terminal-ansi.png: a real terminal (xterm under Xvfb) showing what
# `glyphor --save-ansi -` draws. Needs xvfb, xterm, imagemagick (import), fonts-dejavu-core and
# fonts-unifont (for the Legacy Computing characters), none of which the build needs.
# Run from the top of the source tree after a build: tools/terminal_shot.sh
set -euo pipefail
top=$PWD
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
ln -s "$top/examples" "$work/examples"
command="glyphor --load-tovra examples/still-upper.c --border --save-ansi -"
cat > "$work/show.sh" <<SHOW
cd "$work"
printf '\$ %s\n' "$command"
PATH="$top/build:\$PATH" $command
printf '\$ '
sleep 60
SHOW
display=:$((RANDOM % 500 + 100))
Xvfb "$display" -screen 0 1200x900x24 >/dev/null 2>&1 &
sleep 2
DISPLAY=$display xterm -geometry 70x44+0+0 -fa 'DejaVu Sans Mono' -fs 11 -bg black -fg grey80 \
    -e bash "$work/show.sh" &
sleep 4
DISPLAY=$display import -window root -crop 624x766+0+0 +repage "$top/docs/terminal-ansi.png"
