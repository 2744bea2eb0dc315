#!/usr/bin/env bash
# Times the content search (/$) of qry against grep -rlF, grep -rliF and (when
# installed) rg -uuu -l -F with its default threads, and
# against a floor: a bare single-threaded read()+memmem walk over the same
# files (bench/scan_floor.cpp, built here with g++ -O2). Warm cache, output
# into a pipe (GNU tools stop early when their output is /dev/null), the C
# locale for every command (qry folds ASCII letters only). The commands are
# interleaved, in rounds of one hyperfine run each, so that other work on the
# machine falls on all of them alike; medians over the rounds are compared.
# Before timing, every command must find the same files as grep, and grep as
# many as the corpus planted.
#
#   bench/grep.sh [CORPUS_DIR] [QRY_BINARY]
#   NEEDLE=... ROUNDS=... bench/grep.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=${1:-$here/corpus}
qry=${2:-$here/../build/qry}
needle=${NEEDLE:-Zq7NeedleXk}
lower=$(printf '%s' "$needle" | tr 'A-Z' 'a-z')
[ -d "$corpus" ] || "$here/make_corpus.py" "$corpus" --needle "$needle"
command -v hyperfine >/dev/null || { echo "hyperfine is needed: apt-get install hyperfine" >&2; exit 1; }
corpus=$(cd "$corpus" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
floor=$work/scan_floor
g++ -std=c++17 -O2 -o "$floor" "$here/scan_floor.cpp"

export LC_ALL=C QRYDRIVES="C:=$corpus" QRYOPT=

# The needle holds upper- and lower-case letters, so qry searches it
# case-sensitively; the lower-case form is searched without case.
names=(qry grep floor qry-i grep-i)
cmds=(
  "$qry 'C:\\*.*' '/\$$needle' /fp /fs! | cat >/dev/null"
  "grep -rlF '$needle' '$corpus' | cat >/dev/null"
  "'$floor' '$needle' '$corpus' | cat >/dev/null"
  "$qry 'C:\\*.*' '/\$$lower' /fp /fs! | cat >/dev/null"
  "grep -rliF '$lower' '$corpus' | cat >/dev/null"
)
# ripgrep with its default threads, when installed: the multi-threaded peer.
if command -v rg >/dev/null; then
  names+=(rg)
  cmds+=("rg -uuu -l -F '$needle' '$corpus' | cat >/dev/null")
fi

# Same files found by every command (qry prints program paths). The exit
# codes differ (qry answers 1 when it found something), so they are not
# checked here.
to_host() { sed -e 's|^C:||' -e 's|\\|/|g' -e "s|^|$corpus|" "$1" | sort; }
"$qry" 'C:\*.*' "/\$$needle" /fp /fs! >"$work/qry.raw" 2>/dev/null || true
"$qry" 'C:\*.*' "/\$$lower" /fp /fs! >"$work/qry-i.raw" 2>/dev/null || true
to_host "$work/qry.raw" >"$work/qry"
to_host "$work/qry-i.raw" >"$work/qry-i"
{ grep -rlF "$needle" "$corpus" || true; } | sort >"$work/grep"
{ grep -rliF "$lower" "$corpus" || true; } | sort >"$work/grep-i"
"$floor" "$needle" "$corpus" | sort >"$work/floor"
# grep's list is the reference; its length must be the corpus's count.
planted=$(sed '/^$/d' "$corpus/needle-files.txt" | wc -l)
if [ "$(wc -l <"$work/grep")" -ne "$planted" ]; then
  echo "grep found $(wc -l <"$work/grep") files, the corpus has $planted" >&2
  exit 1
fi
command -v rg >/dev/null && { rg -uuu -l -F "$needle" "$corpus" || true; } | sort >"$work/rg"
for n in qry qry-i grep-i floor $(command -v rg >/dev/null && echo rg); do
  if ! cmp -s "$work/grep" "$work/$n"; then
    echo "$n found other files than grep -rlF:" >&2
    diff "$work/grep" "$work/$n" | head >&2
    exit 1
  fi
done
echo "every command finds the $planted needle files"

# Rounds of one run per command, so that whatever else the machine does
# falls on every command alike; the first round only warms up.
args=()
for i in "${!cmds[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
rounds=${ROUNDS:-10}
for ((round = 0; round <= rounds; round++)); do
  hyperfine --runs 1 --style none --export-json "$work/round$round.json" "${args[@]}"
done
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
wall, cpu = {}, {}
for n in range(1, rounds + 1):
    for x in json.load(open(f"{work}/round{n}.json"))["results"]:
        wall.setdefault(x["command"], []).append(x["times"][0])
        cpu.setdefault(x["command"], []).append(x["user"] + x["system"])
med = {k: statistics.median(v) for k, v in wall.items()}
cmed = {k: statistics.median(v) for k, v in cpu.items()}
print(f"{rounds} rounds")
for k in wall:
    print(f"{k:8s} wall median {med[k]*1000:7.0f} ms (min {min(wall[k])*1000:5.0f}, "
          f"max {max(wall[k])*1000:5.0f})  user+system median {cmed[k]*1000:7.0f} ms")
# Wall time is the measure; on a machine shared with other work the CPU
# time (user + system) is shown beside it, as it is less disturbed.
def ratio(a, b, target):
    if a in med and b in med:
        per_round = sorted(x / y for x, y in zip(wall[a], wall[b]))
        print(f"{a} / {b} = {med[a] / med[b]:.2f} wall, {cmed[a] / cmed[b]:.2f} CPU "
              f"(per round {per_round[0]:.2f} to {per_round[-1]:.2f}); target <= {target}")
ratio("qry", "grep", 1.0)
ratio("qry", "floor", 1.3)
ratio("qry-i", "grep-i", 1.2)
ratio("qry", "rg", 0.9)
PY
