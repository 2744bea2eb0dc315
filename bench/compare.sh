#!/usr/bin/env bash
# Compares qry with its peers and with bare single-threaded floors on the
# benchmark corpus, in one interleaved run: every round times every command
# of every job once (hyperfine --runs 1), so whatever else the machine does
# falls on all of them alike; the first round only warms the cache. Prints
# the median wall time of each command, qry's time over it, and the peak
# memory (max RSS) of qry in each job. Output goes into a pipe (GNU tools
# stop early when their output is /dev/null).
#
#   bench/compare.sh [CORPUS_DIR] [QRY_BINARY]
#   ROUNDS=5 NEEDLE=... QRY_OLD=/path/to/older/qry bench/compare.sh
#
# QRY_OLD adds an older qry binary to every job, to compare two builds in
# the same run. Needs hyperfine, bfs, fdfind (or fd), rg and GNU time.
#
# Cold-cache rows (walk and text with the page cache dropped before every
# command) need root, to write /proc/sys/vm/drop_caches; without it they are
# skipped and said so. COLD=0 skips them anyway. The closing lines print
# each target of the project with qry's ratio and whether it holds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=${1:-$here/corpus}
qry=${2:-$here/../build/qry}
old=${QRY_OLD:-}
needle=${NEEDLE:-Zq7NeedleXk}
rounds=${ROUNDS:-5}
cold=${COLD:-1}
if [ "$cold" = 1 ] && ! { [ -w /proc/sys/vm/drop_caches ] && [ "$(id -u)" = 0 ]; }; then
  echo "cold-cache rows skipped: dropping the page cache needs root" >&2
  cold=0
fi
[ -d "$corpus" ] || "$here/make_corpus.py" "$corpus" --needle "$needle"
corpus=$(cd "$corpus" && pwd)
for tool in hyperfine bfs rg; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
fd=$(command -v fdfind || command -v fd) || { echo "fd (fdfind) is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++17 -O2 -o "$work/walk_floor" "$here/walk_floor.cpp"
g++ -std=c++17 -O2 -o "$work/scan_floor" "$here/scan_floor.cpp"

export LC_ALL=C QRYDRIVES="C:=$corpus" QRYOPT=
sink='| cat >/dev/null'

# Jobs: name, then "label=command" pairs; the first pair is qry's.
jobs=(walk columns name text)
qry_walk="'C:\\*.*' /fp /fs!"
qry_columns="'C:\\*.*'"
qry_name="'C:\\*.txt' /fp /fs!"
qry_text="'C:\\*.*' '/\$$needle' /fp /fs!"
peers_walk=(
  "bfs=bfs '$corpus' -type f"
  "fd=$fd -u -t f . '$corpus'"
  "fd-j1=$fd -u -t f -j1 . '$corpus'"
  "floor=$work/walk_floor '$corpus'"
)
peers_columns=(
  "bfs-printf=bfs '$corpus' -printf '%s %TY-%Tm-%Td %p\\n'"
  "floor-stat=$work/walk_floor --stat '$corpus'"
)
peers_name=(
  "bfs=bfs '$corpus' -type f -name '*.txt'"
  "fd=$fd -u -t f -g '*.txt' '$corpus'"
  "fd-j1=$fd -u -t f -j1 -g '*.txt' '$corpus'"
)
peers_text=(
  "rg=rg -uuu -l -F '$needle' '$corpus'"
  "rg-j1=rg -uuu -l -F -j1 '$needle' '$corpus'"
  "floor=$work/scan_floor '$needle' '$corpus'"
)

# The text job must find the planted files, or its time means nothing.
planted=$(sed '/^$/d' "$corpus/needle-files.txt" | wc -l)
found=$(eval "$qry $qry_text" 2>/dev/null | grep -c . || true)
if [ "$found" -ne "$planted" ]; then
  echo "qry found $found needle files, the corpus has $planted" >&2
  exit 1
fi

names=()
cmds=()
add() { names+=("$1"); cmds+=("$2 $sink"); }
for job in "${jobs[@]}"; do
  q="qry_$job"
  add "$job/qry" "$qry ${!q}"
  [ -n "$old" ] && add "$job/qry-old" "$old ${!q}"
  # The content scan runs on worker threads unless QRYTHREADS=1.
  [ "$job" = text ] && add "$job/qry-1thread" "QRYTHREADS=1 $qry ${!q}"
  p="peers_$job[@]"
  for pair in "${!p}"; do add "$job/${pair%%=*}" "${pair#*=}"; done
done

args=()
for i in "${!cmds[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done

# Cold jobs: the same commands, each after the page cache is dropped.
cold_jobs=()
cargs=()
if [ "$cold" = 1 ]; then
  cold_jobs=(walk-cold text-cold)
  cadd() { cargs+=(-n "$1" "$2 $sink"); }
  cadd walk-cold/qry "$qry $qry_walk"
  cadd walk-cold/bfs "bfs '$corpus' -type f"
  cadd walk-cold/fd "$fd -u -t f . '$corpus'"
  cadd text-cold/qry "$qry $qry_text"
  cadd text-cold/rg "rg -uuu -l -F '$needle' '$corpus'"
fi

for ((round = 0; round <= rounds; round++)); do
  echo "round $round of $rounds" >&2
  hyperfine -i --runs 1 --style none --export-json "$work/round$round.json" "${args[@]}" >/dev/null
  if [ "$cold" = 1 ] && [ "$round" -gt 0 ]; then
    hyperfine -i --runs 1 --style none --prepare 'sync; echo 3 > /proc/sys/vm/drop_caches' \
      --export-json "$work/cold$round.json" "${cargs[@]}" >/dev/null
  fi
done

# Peak memory of qry in each job, from one more run each.
for job in "${jobs[@]}"; do
  q="qry_$job"
  eval "/usr/bin/time -f %M -o '$work/rss-$job' $qry ${!q}" >/dev/null 2>&1 || true
done

# A cold walk's peak memory too: the listing must not grow with the tree.
[ "$cold" = 1 ] && { sync; echo 3 > /proc/sys/vm/drop_caches; eval "/usr/bin/time -f %M -o '$work/rss-walk-cold' $qry $qry_walk" >/dev/null 2>&1 || true; }
[ "$cold" = 1 ] && { sync; echo 3 > /proc/sys/vm/drop_caches; eval "/usr/bin/time -f %M -o '$work/rss-text-cold' $qry $qry_text" >/dev/null 2>&1 || true; }

model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)
echo "machine: ${model:-unknown}, $(nproc) cores; corpus: $corpus"
python3 - "$work" "$rounds" "${jobs[@]}" "${cold_jobs[@]}" <<'PY'
import json, os, statistics, sys
work, rounds, jobs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
wall = {}
for n in range(1, rounds + 1):
    for kind in ("round", "cold"):
        path = f"{work}/{kind}{n}.json"
        if not os.path.exists(path):
            continue
        for x in json.load(open(path))["results"]:
            wall.setdefault(x["command"], []).append(x["times"][0])
med = {k: statistics.median(v) for k, v in wall.items()}
print(f"medians of {rounds} interleaved rounds, wall time; ratio = qry / command "
      "(below 1: qry takes less time)")
for job in jobs:
    rss = open(f"{work}/rss-{job}").read().split()[-1]
    print(f"\n{job} (qry peak memory {int(rss) / 1024:.1f} MiB)")
    base = med[f"{job}/qry"]
    for k, v in med.items():
        if k.startswith(job + "/"):
            print(f"  {k.split('/', 1)[1]:12s} {v:7.3f} s  {base / v:5.2f}  "
                  f"(min {min(wall[k]):.3f}, max {max(wall[k]):.3f})")

# The project's targets: qry's time over the named command's, at most limit.
targets = [
    ("walk, warm", "walk/qry", "walk/floor", 1.15),
    ("walk, cold", "walk-cold/qry", "walk-cold/fd", 0.9),
    ("text, warm", "text/qry", "text/rg", 0.9),
    ("text, cold", "text-cold/qry", "text-cold/rg", 0.8),
    ("columns", "columns/qry", "columns/bfs-printf", 0.8),
]
print("\ntargets (qry / command, at most the limit)")
held = True
for label, q, peer, limit in targets:
    if q not in med or peer not in med:
        print(f"  {label:11s} not measured")
        continue
    r = med[q] / med[peer]
    ok = r <= limit
    held &= ok
    print(f"  {label:11s} {r:5.2f} x {peer.split('/', 1)[1]:10s} (limit {limit:.2f})  "
          f"{'holds' if ok else 'MISSED'}")
peak = max(int(open(f"{work}/{f}").read().split()[-1])
           for f in os.listdir(work) if f.startswith("rss-")) / 1024
ok = peak < 32
held &= ok
print(f"  peak memory {peak:5.1f} MiB (limit 32)  {'holds' if ok else 'MISSED'}")
print("all targets hold" if held else "some targets missed")
PY
