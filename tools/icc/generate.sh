#!/usr/bin/env bash
# Regenerates src/graphics/color/ColorProfilesData.inc from make_profiles.c
# (needs liblcms2-dev). The build never runs this; the output is committed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cc -O1 -o "$tmp/make_profiles" "$here/make_profiles.c" -llcms2 -lm
"$tmp/make_profiles" > "$here/../../src/graphics/color/ColorProfilesData.inc"
