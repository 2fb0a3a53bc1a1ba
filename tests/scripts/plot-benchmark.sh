#!/usr/bin/env bash
# Checks tools/plot-benchmark on a small table shaped as cadence benchmark
# writes it (two clips, a pass name holding a comma and a quote, blur steps):
# it writes a PNG of a sensible size, and refuses a file that is no such table.
#   tests/scripts/plot-benchmark.sh PLOT_TOOL
set -euo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "plot-benchmark: $*" >&2
  exit 1
}

{
  echo 'beat,frame ms,intro (scene a),intro (scene a) > shadow map,"intro (scene a) > floor, ""wet"" (v + f)",outro (scene b),outro (scene b) > shadow map,blur 1/20,blur 2/20,blend'
  for beat in 0 0.5 1 1.5 2 2.5 3 3.5; do
    if [ "${beat%.*}" -lt 2 ]; then
      echo "$beat,40.5,0.5,12.25,20,0,0,1.5,1.25,3"
    else
      echo "$beat,31,0,0,0,0.75,18,1.5,1.5,2.75"
    fi
  done
} >times.csv

/usr/bin/python3 "$tool" times.csv -o plot.png >out.txt 2>&1 || fail "failed: $(cat out.txt)"
[ -s plot.png ] || fail "wrote no plot.png"
[ "$(head -c 8 plot.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "plot.png is not a PNG"
[ "$(stat -c %s plot.png)" -gt 20000 ] || fail "plot.png is too small to hold the plot"
grep -q "Wrote plot.png" out.txt || fail "did not say what it wrote: $(cat out.txt)"

# Without -o the picture goes beside the table.
/usr/bin/python3 "$tool" times.csv >/dev/null
[ -s times.png ] || fail "wrote no times.png beside times.csv"

printf 'a,b\n1,2\n' >other.csv
if /usr/bin/python3 "$tool" other.csv -o other.png 2>err.txt; then fail "plotted a table that is not one"; fi
grep -q "not a cadence benchmark table" err.txt || fail "unclear refusal: $(cat err.txt)"
[ ! -e other.png ] || fail "wrote other.png for a refused table"
echo "plot-benchmark: ok"
