#!/bin/sh
# The shipped samples from an installed tree, with the environment cleared: a
# fresh home takes them from share/vevuzodi/samples/, the fill-mode configuration
# enciphered anew under the home's own key.
# Usage: samples_on_a_fresh_home.sh CMAKE BUILD
cmake=$1 build=$2
. "$(dirname "$0")/common.sh"
p=$scratch/tree w=$scratch/work
mkdir "$w" && install_tree "$cmake" "$build" "$p" || exit 1
cd "$w" && env -i "$p/bin/vvhost" --home "$w/home" help; echo "help exit $?"
env -i "$p/bin/vvhost" --home "$w/home" fillmodes | head -n 2
cmp -s "$p/share/vevuzodi/samples/RepFillMode.dat" "$w/home/Data/RepFillMode.dat" && echo "not enciphered anew"
