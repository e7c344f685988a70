#!/usr/bin/env bash
# Installs what tools/audio/make_sounds.py needs (build-time only; the game plays the
# committed Ogg files): sox with its Ogg Vorbis handler and espeak-ng.
set -euo pipefail
apt-get update
apt-get install -y --no-install-recommends sox libsox-fmt-all espeak-ng python3
