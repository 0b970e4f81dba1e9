#!/usr/bin/env bash
# Times every output of the orbalix program: the 4096 x 2048 Earth map
# (equirectangular, TIFF) rendered into each output at 4096 x 2048 on all
# cores, the whole process (read, render, write). Prints the slowest ten
# against the median of all outputs, and the ratio of each to the median.
# Each figure is the median of a few runs; the outputs are taken in turn
# runs times over (not one output many times in a row), so that a change in
# the machine's load falls on all of them alike.
#
#   bash bench/every_output.sh [runs] [SIZE]
#
# runs   runs of each output (default 3)
# SIZE   WxH of the source and the outputs (default 4096x2048)
#
# ORBALIX names the build to time (none is built then); ORBALIX_OLD adds an
# older build, timed in the same rounds, whose figures are printed beside.
# OUTPUTS="n n ..." times only these outputs (the median is then theirs);
# TABLE=FILE keeps every output's median there ("program output seconds
# processor-seconds", program 0 the build timed, 1 ORBALIX_OLD).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
size=${2:-4096x2048}
if [ -z "${ORBALIX:-}" ]; then
  bash tools/install-deps.sh >/dev/null
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBALIX_MEASURE_LTO=ON >/dev/null
  cmake --build build/release --target orbalix >/dev/null
fi
orbalix=${ORBALIX:-$PWD/build/release/app/orbalix}
programs=("$orbalix")
[ -n "${ORBALIX_OLD:-}" ] && programs+=("$ORBALIX_OLD")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$orbalix" render /usr/share/xplanet/images/earth.jpg "$work/source.tif" --size "$size" >/dev/null
if [ -n "${OUTPUTS:-}" ]; then
  read -r -a outputs <<<"$OUTPUTS"
else
  mapfile -t outputs < <("$orbalix" list outputs | awk '{ print $1 }')
fi
declare -A names
while read -r number _kind name; do names[$number]=$name; done < <("$orbalix" list outputs | sed 's/  (.*//')

# The runs replace their outputs: -y for the builds that ask for it (grep
# reads the whole help, so that the program never writes into a closed pipe).
yes=()
for program in "${programs[@]}"; do
  yes+=("$("$program" --help 2>/dev/null | grep -- '--overwrite' >/dev/null && echo -y || true)")
done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "${#outputs[@]} outputs, $size, all cores, median of $runs runs"
: >"$work/times"
for round in $(seq "$runs"); do
  for output in "${outputs[@]}"; do
    for p in "${!programs[@]}"; do
      program=${programs[$p]}
      # Wall and processor seconds (user and system, all threads).
      /usr/bin/time -f "%e %U %S" -o "$work/time" "$program" render "$work/source.tif" "$work/out$p.tif" \
        --output "$output" ${yes[$p]} >/dev/null 2>"$work/errors" ||
        echo "output $output failed (program $p): $(head -c 300 "$work/errors")" >&2
      echo "$p $output $(tail -1 "$work/time")" >>"$work/times"
    done
  done
  echo "  round $round of $runs done (load $(cut -d' ' -f1 /proc/loadavg))" >&2
done

# The median of each output's runs: "program output wall-seconds
# processor-seconds" (the processor time of the run of median wall time).
awk '{ print $1, $2, $3, $4 + $5 }' "$work/times" | sort -k1,1n -k2,2n -k3,3g |
  awk 'function flush() { if (n) printf "%s %.3f %.3f\n", key, v[int((n + 1) / 2)], c[int((n + 1) / 2)] }
       $1 " " $2 != key { flush(); key = $1 " " $2; n = 0 }
       { ++n; v[n] = $3; c[n] = $4 }
       END { flush() }' | sort -k1,1n -k3,3gr >"$work/medians"
[ -z "${TABLE:-}" ] || cp "$work/medians" "$TABLE"
# The median over all outputs of column $2 (3 wall, 4 processor) of program $1.
median_of() { awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$work/medians" | sort -g |
  awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
median=$(median_of 0 3)
cpu_median=$(median_of 0 4)
echo "median of all outputs: $median s (processor $cpu_median s)"
[ ${#programs[@]} -gt 1 ] && echo "median of all outputs (ORBALIX_OLD): $(median_of 1 3) s (processor $(median_of 1 4) s)"
echo "slowest ten (wall; processor seconds of all threads beside):"
awk -v p=0 '$1 == p' "$work/medians" | head -10 | while read -r _ output seconds cpu; do
  old=""
  [ ${#programs[@]} -gt 1 ] && old=$(awk -v o="$output" '$1 == 1 && $2 == o { printf "   old %.3f s", $3 }' "$work/medians")
  printf '  %5s  %-24s %7.3f s  %5.2f x median   processor %7.3f s  %5.2f x%s\n' "$output" "${names[$output]}" \
    "$seconds" "$(awk -v a="$seconds" -v b="$median" 'BEGIN { print a / b }')" "$cpu" \
    "$(awk -v a="$cpu" -v b="$cpu_median" 'BEGIN { print a / b }')" "$old"
done
over=$(awk -v p=0 -v m="$median" '$1 == p && $3 > 3 * m' "$work/medians" | wc -l)
echo "outputs over 3 x the median: $over"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
