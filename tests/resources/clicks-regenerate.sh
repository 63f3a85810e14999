#!/usr/bin/env bash
# The factory clicks regenerate byte for byte: the generator writes them into a folder of its
# own, and every file there must equal the one in resources/clicks, with none missing or extra.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp -d "${TMPDIR:-/tmp}/borvane-clicks.XXXXXX")"
trap 'rm -rf "$out"' EXIT

python3 "$root/resources/generator/make_clicks.py" "$out" >/dev/null

status=0
if ! diff <(cd "$root/resources/clicks" && ls) <(cd "$out" && ls) >/dev/null; then
    echo "FAIL: the generator writes other files than resources/clicks holds"
    diff <(cd "$root/resources/clicks" && ls) <(cd "$out" && ls) || true
    status=1
fi
for f in "$root/resources/clicks"/*.wav; do
    name="$(basename "$f")"
    if ! cmp -s "$f" "$out/$name"; then
        echo "FAIL: $name differs from what the generator writes"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "ok: $(ls "$out" | wc -l) clicks regenerate byte for byte"
exit "$status"
