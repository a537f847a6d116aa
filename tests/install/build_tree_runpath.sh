#!/usr/bin/env bash
# No program or library the build makes tells the loader to search the current folder: an
# empty element of a search path (RUNPATH or RPATH) is the folder a program is started from,
# where a planted libc.so.6 would be loaded before the real one. Every element is absolute
# or relative to the file itself ($ORIGIN).
#   build_tree_runpath.sh BUILD_DIR
set -euo pipefail
build=$1
checked=0
faults=()
elf_magic=$'\x7fELF'
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" 2>/dev/null | tr -d '\0') == "$elf_magic" ]] || continue
  # Object files and archives have no dynamic section; only what the loader reads counts.
  type=$(LC_ALL=C readelf -h "$file" 2>/dev/null | awk '/^ *Type:/ { print $2 }')
  [[ $type == EXEC || $type == DYN ]] || continue
  checked=$((checked + 1))
  while IFS= read -r path; do
    [[ -z $path || $path == :* || $path == *::* || $path == *: ]] &&
      faults+=("$file: search path '$path' has an empty element (the current folder)")
    IFS=: read -r -a elements <<<"$path"
    for element in "${elements[@]}"; do
      [[ -z $element || $element == /* || $element == '$ORIGIN'* ]] ||
        faults+=("$file: search path '$path' has the relative element '$element'")
    done
  done < <(LC_ALL=C readelf -d "$file" 2>/dev/null |
             sed -n 's/.*(\(RUNPATH\|RPATH\)).*path: \[\(.*\)\]$/\2/p')
done < <(find "$build" -type f \( -perm -u+x -o -name '*.so*' \) -not -path '*/CMakeFiles/*' -print0)
if ((${#faults[@]})); then
  printf 'build_tree_runpath: %s\n' "${faults[@]}" >&2
  exit 1
fi
# Finding none would mean the search missed the build's files, not that they are sound.
((checked > 0)) || { echo "build_tree_runpath: no ELF file found below $build" >&2; exit 1; }
echo "build_tree_runpath: $checked ELF files, none searches the current folder"
