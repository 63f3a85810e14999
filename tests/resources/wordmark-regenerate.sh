#!/usr/bin/env bash
# The wordmark regenerates byte for byte: the resource generator (given as the first argument)
# writes into a folder of its own, and its wordmark must equal resources/orvalle-wordmark.png.
# It is drawn in a system font, so a machine without that font fails here. The preset archive
# the generator writes beside it is not compared: the shipped archive keeps the form it was
# made in while the state writer moves on.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
generator="$1"
out="$(mktemp -d "${TMPDIR:-/tmp}/borvane-wordmark.XXXXXX")"
trap 'rm -rf "$out"' EXIT

"$generator" "$out" >/dev/null

if ! cmp -s "$root/resources/orvalle-wordmark.png" "$out/orvalle-wordmark.png"; then
    echo "FAIL: orvalle-wordmark.png differs from what the generator draws"
    exit 1
fi
echo "ok: the wordmark regenerates byte for byte"
