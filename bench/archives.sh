#!/usr/bin/env bash
# Times the content search in archive members: qry /z /$ against
# `ugrep -z -l` on the same archive, for a deflated ZIP of 2,000 text
# members and a .tgz of the same members, warm cache, commands interleaved
# round by round so that other work on the machine falls on both alike;
# medians over the rounds are compared. Before timing, both must find the
# same members. Then, unless MILLION=0, one pass of qry over a ZIP of a
# million small members (made with python3's zipfile), timed once.
#
#   bench/archives.sh [QRY_BINARY]
#   ROUNDS=... MEMBERS=... MILLION=0 bench/archives.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
qry=$(cd "$(dirname "${1:-$here/../build/qry}")" && pwd)/$(basename "${1:-$here/../build/qry}")
rounds=${ROUNDS:-11}
members=${MEMBERS:-2000}
needle=Zq7NeedleXk
command -v ugrep >/dev/null || { echo "ugrep is needed: apt-get install ugrep" >&2; exit 1; }
command -v zip >/dev/null || { echo "zip is needed: apt-get install zip" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C QRYOPT=

# Members of 2 to 20 KB of text; every tenth holds the needle near its end.
mkdir -p "$work/src/docs" "$work/arch"
python3 - "$work/src/docs" "$members" "$needle" <<'PY'
import random, sys
out, count, needle = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rng = random.Random(23)
words = ["alpha", "budget", "cluster", "delta", "engine", "forest", "gamma", "harbor"]
for i in range(count):
    text = " ".join(rng.choice(words) for _ in range(rng.randint(400, 4000)))
    if i % 10 == 0:
        text += " " + needle
    with open(f"{out}/m{i:05d}.txt", "w") as f:
        f.write(text + "\n")
PY
# Each archive alone in its folder: the name mask *.* then selects its members.
mkdir -p "$work/arch/t.zip.d" "$work/arch/t.tgz.d" "$work/arch/million.zip.d"
(cd "$work/src" && zip -qr -9 "$work/arch/t.zip.d/t.zip" docs &&
  tar czf "$work/arch/t.tgz.d/t.tgz" docs)

qry_members() {
  # qry answers 1 when it found something.
  { QRYDRIVES="C:=$work/arch/$1.d" "$qry" 'C:\*.*' "/z.${1##*.}" "/\$$needle" /fpN /fs! 2>/dev/null || true; } | sort
}
ugrep_members() {
  ugrep -z -l "$needle" "$work/arch/$1.d/$1" | sed 's/.*{\(.*\)}$/\1/; s,.*/,,' | sort
}
for a in t.zip t.tgz; do
  q=$(qry_members "$a" | wc -l)
  if ! diff <(qry_members "$a") <(ugrep_members "$a") >/dev/null; then
    echo "qry and ugrep find different members in $a" >&2
    exit 1
  fi
  echo "$a: both find $q of $members members"
done

now() { date +%s%N; }
declare -A times
for ((r = 0; r < rounds; r++)); do
  for a in t.zip t.tgz; do
    t0=$(now); qry_members "$a" >/dev/null; t1=$(now)
    ugrep -z -l "$needle" "$work/arch/$a.d/$a" >/dev/null; t2=$(now)
    times[qry-$a]+="$(( (t1 - t0) / 1000 )) "
    times[ugrep-$a]+="$(( (t2 - t1) / 1000 )) "
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf '%-8s %12s %12s %7s\n' archive "qry ms" "ugrep ms" ratio
for a in t.zip t.tgz; do
  q=$(echo "${times[qry-$a]}" | median)
  u=$(echo "${times[ugrep-$a]}" | median)
  awk -v a="$a" -v q="$q" -v u="$u" 'BEGIN {printf "%-8s %12.1f %12.1f %7.2f\n", a, q/1000, u/1000, q/u}'
done

if [ "${MILLION:-1}" != 0 ]; then
  python3 - "$work/arch/million.zip.d/million.zip" "$needle" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(1_000_000):
        z.writestr(f"d{i // 1000:04d}/f{i:07d}.txt", f"member {i}\n" + (sys.argv[2] if i == 999_999 else ""))
PY
  t0=$(now)
  found=$(QRYDRIVES="C:=$work/arch/million.zip.d" "$qry" 'C:\*.*' /z. "/\$$needle" /fpN /fs! 2>/dev/null || true)
  t1=$(now)
  echo "million.zip: found '$found' in $(( (t1 - t0) / 1000000 )) ms (one pass)"
fi
