#!/bin/sh
# A host of its own against the installed package: the release tree installed
# under the umask 077 and then moved, its modes (every user may read and enter
# it) and its libraries' versioned names; then own_host/ built outside the tree
# twice, through find_package and through pkg-config, and run once the
# unversioned links are gone, as a tree without the development links has it.
# Usage: consumers.sh CMAKE GENERATOR CXX RELEASE_BUILD OWN_HOST_SOURCE
cmake=$1 generator=$2 cxx=$3 build=$4 source=$5
. "$(dirname "$0")/common.sh"
p=$scratch/tree
(umask 077 && install_tree "$cmake" "$build" "$scratch/installed") || exit 1
mv "$scratch/installed" "$p"

modes=$(find "$p" \( -type d ! -perm 755 \) -o \( -type f \( ! -perm -444 -o -perm /022 \) \) -printf '%m %P\n')
if [ -z "$modes" ]; then echo "modes: folders 0755, files readable by every user"; else printf '%s\n' "$modes" | sed 's/^/not for every user: /'; fi
for lib in libvevuzodi libvevuzodi_platform; do
  echo "$lib.so -> $(readlink "$p/lib/$lib.so"), soname $(readelf -d "$p/lib/$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')"
done

run() {  # run LABEL PROGRAM: its lines under LABEL, the prefix as PREFIX
  "$2" > "$scratch/out" 2>&1; rc=$?
  sed -e "s|$p/lib/pkgconfig/\.\./\.\./|$p/|" -e "s|$p|PREFIX|" -e "s|^|$1: |" "$scratch/out"
  echo "$1: exit $rc"
}

"$cmake" -S "$source" -B "$scratch/by_package" -G "$generator" -DCMAKE_PREFIX_PATH="$p" \
  -DCMAKE_CXX_COMPILER="$cxx" > "$scratch/package.log" 2>&1 &&
"$cmake" --build "$scratch/by_package" >> "$scratch/package.log" 2>&1 || { cat "$scratch/package.log"; echo "find_package: build FAILED"; }

PKG_CONFIG_PATH=$p/lib/pkgconfig
export PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs vevuzodi) && library=$(pkg-config --variable=library vevuzodi) &&
libdir=$(pkg-config --variable=libdir vevuzodi) &&
"$cxx" -o "$scratch/by_pkg_config" "$source/own_host.cpp" $flags "-DVEVUZODI_LIBRARY=\"$library\"" "-Wl,-rpath,$libdir" ||
  echo "pkg-config: build FAILED"

rm "$p/lib/libvevuzodi.so" "$p/lib/libvevuzodi_platform.so"
run find_package "$scratch/by_package/own_host"
run pkg-config "$scratch/by_pkg_config"
