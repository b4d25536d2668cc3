#!/bin/sh
# Builds the tree the install tests install: the release preset, as the README's
# install does, into a scratch build folder SCRATCH, without the tests and the
# benchmarks, which are not installed. The suite's own build may carry the
# sanitizers, and a sanitized library is one that no ordinary program can dlopen.
# The folder stays between runs, so that a run builds only what changed.
# Usage: release_tree.sh CMAKE SOURCE SCRATCH
cmake=$1 source=$2 scratch=$3
log=$scratch.log
if ! "$cmake" -S "$source" --preset release -B "$scratch" -DVV_BUILD_TESTS=OFF -DVV_BUILD_BENCH=OFF > "$log" 2>&1 ||
   ! "$cmake" --build "$scratch" >> "$log" 2>&1; then
  tail -n 40 "$log"
  echo "release tree: FAILED (whole log in $log)"
  exit 1
fi
echo "release tree: built in $scratch"
