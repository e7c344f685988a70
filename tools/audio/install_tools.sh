#!/usr/bin/env bash
# Installs what tools/audio/make_sounds.py and make_music.py need (build-time only; the game
# plays the committed Ogg files): sox with its Ogg Vorbis handler, espeak-ng, and FluidSynth
# with the General MIDI sound font.
set -euo pipefail
apt-get update
apt-get install -y --no-install-recommends sox libsox-fmt-all espeak-ng fluidsynth fluid-soundfont-gm python3
