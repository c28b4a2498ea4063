#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds tools/make_pictures.cpp and redraws the pictures in data/.
#   tools/make_pictures.sh [PREVIEWDIR]   PREVIEWDIR: enlarged PNG copies to look at
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -fPIC -Wall -Wextra tools/make_pictures.cpp -o "$work/make_pictures" \
  $(pkg-config --cflags --libs Qt6Gui)
[ $# -gt 0 ] && mkdir -p "$1"
QT_QPA_PLATFORM=offscreen "$work/make_pictures" data "$@"
