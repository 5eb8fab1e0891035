#!/usr/bin/env bash
# The corpus check (make corpus): renders the public test files of
# $HARPOLY_REAL_CORPUS (default ../shared/corpus beside the repository) with the
# preview's readers and with reference renderers, and prints the comparison.
# References are kept in $BUILD/corpus/work, so a later run compares at once.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
CORPUS=${HARPOLY_REAL_CORPUS:-$ROOT/../shared/corpus}
[ -d "$CORPUS" ] || { echo "corpus.sh: no corpus at $CORPUS" >&2; exit 2; }
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j"$(nproc)" --target corpus_render
mkdir -p "$BUILD/corpus/work"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    /usr/bin/python3 "$ROOT/bench/corpus_check.py" "$BUILD/corpus/corpus_render" "$CORPUS" "$BUILD/corpus/work"
