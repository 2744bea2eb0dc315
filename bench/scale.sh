#!/usr/bin/env bash
# Checks that qry's time grows with the number of files and its memory does
# not: times the walk and the text search (warm cache, median of ROUNDS runs)
# on the medium corpus (200,000 files), the large one (2,000,000 files) and a
# flat directory of 1,000,000 files, and prints each time per million files
# and qry's peak memory (max RSS). The corpora are made when missing (the
# large one takes some minutes and about 16 GB of disk).
#
#   bench/scale.sh [QRY_BINARY]
#   ROUNDS=3 MEDIUM=dir LARGE=dir FLAT=dir bench/scale.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
qry=${1:-$here/../build/qry}
rounds=${ROUNDS:-3}
needle=${NEEDLE:-Zq7NeedleXk}
medium=${MEDIUM:-$here/corpus}
large=${LARGE:-$here/corpus-large}
flat=${FLAT:-$here/corpus-flat}
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }
[ -d "$medium" ] || "$here/make_corpus.py" "$medium" --needle "$needle"
[ -d "$large" ] || "$here/make_corpus.py" "$large" --large --needle "$needle"
[ -d "$flat" ] || "$here/make_corpus.py" "$flat" --flat 1000000 --needle "$needle"

model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)
echo "machine: ${model:-unknown}, $(nproc) cores; warm cache, median of $rounds runs"
printf '%-8s %-6s %10s %9s %14s %10s\n' corpus job files seconds "s per 1M files" "peak MiB"
export QRYOPT= LC_ALL=C
for corpus in "$medium" "$large" "$flat"; do
  files=$(find "$corpus" -type f | wc -l)
  export QRYDRIVES="C:=$corpus"
  for job in walk text; do
    args=("C:\\*.*" /fp /fs!)
    [ "$job" = text ] && args=("C:\\*.*" "/\$$needle" /fp /fs!)
    "$qry" "${args[@]}" >/dev/null 2>&1 || true  # warms the cache
    times=()
    peak=0
    for ((i = 0; i < rounds; i++)); do
      # qry answers 1 when it found something: not a failure here.
      out=$({ /usr/bin/time -f "%e %M" "$qry" "${args[@]}" 2>&1 >/dev/null || true; } | tail -1)
      times+=("${out% *}")
      m=${out#* }
      ((m > peak)) && peak=$m
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
    awk -v c="$(basename "$corpus")" -v j="$job" -v f="$files" -v s="$median" -v p="$peak" \
      'BEGIN { printf "%-8s %-6s %10d %9.2f %14.2f %10.1f\n", substr(c, 1, 8), j, f, s, s * 1e6 / f, p / 1024 }'
  done
done
