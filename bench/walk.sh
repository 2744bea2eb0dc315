#!/usr/bin/env bash
# Times the walk of qry against find (and bfs, fd when installed) on the
# benchmark corpus, warm cache, output into a pipe (GNU tools stop early when
# their output is /dev/null), commands interleaved by hyperfine in one run.
#
#   bench/walk.sh [CORPUS_DIR] [QRY_BINARY]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=${1:-$here/corpus}
qry=${2:-$here/../build/qry}
[ -d "$corpus" ] || "$here/make_corpus.py" "$corpus"
command -v hyperfine >/dev/null || { echo "hyperfine is needed: apt-get install hyperfine" >&2; exit 1; }

export QRYDRIVES="C:=$corpus" QRYOPT=
cmds=(
  "$qry 'C:\\*.*' /fp /fs! | cat >/dev/null"
  "find $corpus -type f | cat >/dev/null"
  "$qry 'C:\\*.*' | cat >/dev/null"
  "find $corpus -type f -printf '%s %TD %TH:%TM %m %p\\n' | cat >/dev/null"
)
names=(qry-packed find qry-columns find-printf)
if command -v bfs >/dev/null; then
  cmds+=("bfs $corpus -type f | cat >/dev/null" "bfs $corpus -type f -printf '%s %TD %TH:%TM %m %p\\n' | cat >/dev/null")
  names+=(bfs bfs-printf)
fi
fdbin=$(command -v fdfind || command -v fd || true)
if [ -n "$fdbin" ]; then
  cmds+=("$fdbin -u -t f . $corpus -j1 | cat >/dev/null")
  names+=(fd-1thread)
fi
args=()
for i in "${!cmds[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
hyperfine --warmup 2 --runs "${RUNS:-10}" --export-json /tmp/qry-walk.json "${args[@]}"
python3 - /tmp/qry-walk.json <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
for k, v in r.items():
    print(f"{k:14s} {v*1000:8.1f} ms")
def ratio(a, b):
    if a in r and b in r:
        print(f"{a} / {b} = {r[a]/r[b]:.2f}")
ratio("qry-packed", "find")
ratio("qry-packed", "bfs")
ratio("qry-columns", "find-printf")
ratio("qry-columns", "bfs-printf")
PY
echo "peak memory of qry (columns):"
python3 -c "import resource,subprocess,sys; subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL); print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, \"KiB\")" "$qry" "C:\\*.*"
