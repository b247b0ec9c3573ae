#!/usr/bin/env bash
# Draws the README's pictures of the panel (docs/panel-*.png) with orvanta-panel, from a
# build whose bundle carries the current img/:  tools/images/readme-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
panel="${1:-build}/tools/orvanta-panel"
"$panel" -o docs/panel-main.png >/dev/null
# The settings page, the 8' drawbar pushed in a step by the wheel and learning armed for it.
"$panel" --set 14=-25 -e 'press 48 538' -e 'release 48 538' -e 'wheel 166 100 1' \
  -e 'press 150 328' -e 'release 150 328' -o docs/panel-settings.png >/dev/null
"$panel" -e 'press 860 538' -e 'release 860 538' -o docs/panel-about.png >/dev/null
# The README's play.txt: a registration pulled with the mouse, a chord of host and mouse.
"$panel" -o docs/panel-playing.png -e 'press 36 460' -e 'drag 36 460 0 -25' -e 'release 36 435' \
  -e 'wheel 74 460 3' -e 'press 129 413' -e 'release 129 413' -e 'midi 0x90 60 100' \
  -e 'midi 0x90 64 100' -e 'press 450 503' -e 'render 4410' >/dev/null
