#!/usr/bin/env bash
# The layers of src/, as CONTRIBUTING.md gives them: each folder includes only from itself and
# the folders below it, common < os < text < numbers < fields < stages; output from common and
# os alone; main.cpp and the Python module (src/python/) from any. Inside a folder, no include
# cycle. Nothing in src/ includes from tests/ or from elsewhere outside src/. Each include that
# breaks the rule is one line: the file, its line, the include and what the file may include.
#
# usage: layers.sh SOURCE_DIR   (the checkout; its src/ is read)
# Exit status: 0 the layers hold, 1 they do not.
set -u
src=$(cd "$1/src" && pwd)
order=(common os text numbers fields stages)
bad=0

# allowed FOLDER: the folders FOLDER may include from, by name; "*" for any.
allowed() {
  local i
  case $1 in
    "") echo "*"; return ;;        # src/main.cpp
    python) echo "*"; return ;;
    output) echo "common os output"; return ;;
  esac
  for i in "${!order[@]}"; do
    [ "${order[i]}" = "$1" ] || continue
    echo "${order[*]:0:i+1}"
    return
  done
  echo "$1"  # a folder the rule does not name yet: itself alone, until it is placed
}

cd "$src" || exit 1
files=$(find . -type f \( -name '*.hpp' -o -name '*.cpp' -o -name '*.h' -o -name '*.cc' \) | sed 's|^\./||' | sort)
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for file in $files; do
  case $file in */*) folder=${file%%/*} ;; *) folder="" ;; esac
  may=$(allowed "$folder")
  # Each quoted include, and each angle include that names a folder of src/ or tests/.
  while IFS=: read -r line text; do
    inc=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p' <<<"$text")
    [ -n "$inc" ] || continue
    case $text in *'<'*) [ -d "$src/${inc%%/*}" ] || [ "${inc%%/*}" = tests ] || continue ;; esac
    where="src/$file:$line: $(sed 's/^[[:space:]]*//;s/[[:space:]]*$//' <<<"$text")"
    # Where the include lands: beside the file first, then under src/ (the include folder).
    dir=$(dirname "$file")
    if [ -f "$dir/$inc" ]; then target=$(realpath -m --relative-to="$src" "$dir/$inc")
    else target=$(realpath -m --relative-to="$src" "$inc")
    fi
    case $target in
      ../* | tests/*) echo "$where: outside src/ (from ${target#../})"; bad=1; continue ;;
    esac
    case $target in */*) to=${target%%/*} ;; *) to="" ;; esac
    if [ "$may" != "*" ] && [[ " $may " != *" $to "* ]]; then
      echo "$where: ${folder:-src} may include from ${may// /, }, not ${to:-src/}"
      bad=1
    fi
    [ "$to" = "$folder" ] && [ -n "$folder" ] && echo "$file $target" >>"$edges"
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done

# Cycles inside a folder: tsort names the files of each loop.
loops=$(tsort "$edges" 2>&1 >/dev/null)
if [ -n "$loops" ]; then
  echo "an include cycle inside a folder of src/:"
  printf '%s\n' "$loops" | sed -n 's/^tsort: \([^:]*\/[^:]*\)$/  \1/p;s/^tsort: \([^ :]*\.[ch]p*\)$/  \1/p'
  bad=1
fi
[ "$bad" = 0 ] && echo "layers: $(wc -w <<<"$files") files of src/ include only what stands below them"
exit "$bad"
