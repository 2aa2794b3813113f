#!/usr/bin/env bash
# Builds the fuzz targets (preset `fuzz`: clang, ASan + UBSan, libFuzzer) and
# runs each for SECONDS (default 60), at most FUZZ_PARALLEL (default 4) at a
# time, each in a fresh temporary working directory seeded with a copy of its
# corpus. Fails on any finding (crash, sanitizer report, leak, time-out,
# memory limit, broken invariant) and on any file created outside the
# targets' LRIT/ and EMWIN/ output folders.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# FUZZ_KEEP=DIR keeps each target's grown corpus and log under DIR.
set -euo pipefail

seconds="${1:-60}"
shift || true
parallel="${FUZZ_PARALLEL:-4}"
root="$(cd "$(dirname "$0")/.." && pwd)"

# target and its largest input, in bytes
declare -A max_len=(
  [fuzz_raw_input]=16384
  [fuzz_frames]=12000
  [fuzz_file_check]=32768
  [fuzz_rice]=16384
  [fuzz_emwin]=16384
  [fuzz_viterbi]=700
  [fuzz_nrzm]=4096
  [fuzz_reedsolomon]=2048
  [fuzz_sample_readers]=8192
  [fuzz_phasor]=16384
  [fuzz_products]=16384
  [fuzz_chain_input]=65536
)
# Every target with a source file here, the slow ones first.
order=()
for t in fuzz_frames fuzz_file_check fuzz_raw_input; do
  [ -f "$root/fuzz/$t.cpp" ] && order+=("$t")
done
for src in "$root"/fuzz/fuzz_*.cpp; do
  t="$(basename "$src" .cpp)"
  case " ${order[*]} " in *" $t "*) ;; *) order+=("$t") ;; esac
done
if [ $# -gt 0 ]; then order=("$@"); fi

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$parallel" >/dev/null

scratch="$(mktemp -d "${TMPDIR:-/tmp}/lrit-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Runs one target in its own working directory; the result goes to $scratch/$t.result.
run_target() {
  local t="$1" bin="$root/build/fuzz/fuzz/$1"
  local work="$scratch/$t" log="$scratch/$t.log" status=0
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "$root/fuzz/corpus/$t" ]; then cp -r "$root/fuzz/corpus/$t/." "$work/corpus/"; fi
  (cd "$work" && "$bin" -max_total_time="$seconds" -max_len="${max_len[$t]:-4096}" \
      -timeout=25 -rss_limit_mb=3072 -malloc_limit_mb=256 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" corpus) >"$log" 2>&1 || status=$?

  local problems=""
  [ "$status" -eq 0 ] || problems+="exit status $status; "
  [ -z "$(ls -A "$work/artifacts")" ] || problems+="finding: $(ls "$work/artifacts" | tr '\n' ' '); "
  # The only entries a run may leave: its corpus, the output folders holding
  # plain files, the statistics log and libFuzzer's worker logs. Received
  # names may hold any byte but '/' and NUL: the names are matched as bytes
  # (LC_ALL=C), since in a UTF-8 locale find's -regex matches no name that
  # is not valid UTF-8.
  local stray
  stray="$(cd "$work" && LC_ALL=C find . -mindepth 1 \
      \( -path ./corpus -o -path ./artifacts \) -prune -o \
      \( -path ./LRIT -o -path ./EMWIN -o -path ./testBER.log -o -path './fuzz-*.log' \) -o \
      \( \( -path './LRIT/*' -o -path './EMWIN/*' \) -type f -regex '\./[A-Z]+/[^/]+' \) -o -print)"
  [ -z "$stray" ] || problems+="files outside the output folders: $(echo "$stray" | tr '\n' ' '); "

  local execs cov ft
  execs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  local line="$t: ${execs:-?} executions, cov ${cov:-?}, ft ${ft:-?}"
  if [ -n "${FUZZ_KEEP:-}" ]; then
    mkdir -p "$FUZZ_KEEP/$t" && cp -r "$work/corpus/." "$FUZZ_KEEP/$t/" && cp "$log" "$FUZZ_KEEP/$t.log"
  fi
  if [ -n "$problems" ]; then
    echo "FAIL $line: $problems" >"$scratch/$t.result"
    { echo "---- $t (last lines of its log)"; tail -40 "$log"; } >>"$scratch/failures"
  else
    echo "ok   $line" >"$scratch/$t.result"
  fi
}

running=0
for t in "${order[@]}"; do
  if [ ! -x "$root/build/fuzz/fuzz/$t" ]; then
    echo "FAIL $t: not built" >"$scratch/$t.result"
    continue
  fi
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

failed=0
for t in "${order[@]}"; do
  cat "$scratch/$t.result"
  case "$(cat "$scratch/$t.result")" in FAIL*) failed=1 ;; esac
done
if [ "$failed" -ne 0 ]; then
  cat "$scratch/failures" 2>/dev/null || true
  echo "fuzz: findings (see above)"
  exit 1
fi
echo "fuzz: every target ran ${seconds}s clean"
