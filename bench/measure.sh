# Timing helper shared by bench/run and bench/engine_opt (sourced, not run).
# Needs $results (an existing directory) to be set by the caller.

# Installs hyperfine from Debian's packages when it is missing and we may;
# without it measure() falls back to a plain timing loop.
ensure_hyperfine() {
  if ! command -v hyperfine >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "installing hyperfine" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine </dev/null >&2 ||
      { apt-get update -qq </dev/null >&2 &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine </dev/null >&2; } ||
      echo "hyperfine not available, using a plain timing loop" >&2
  fi
}

# measure NAME RUNS PREPARE1 COMMAND1 [PREPARE2 COMMAND2 ...]
# Writes results/NAME.json with, per command, the median wall time and the
# mean user+system time in seconds (null when unknown). BENCH_NO_HYPERFINE=1
# forces the plain loop.
measure() {
  local name="$1" count="$2"
  shift 2
  local json="$results/$name.json"
  echo "== $name" >&2
  if [ -z "${BENCH_NO_HYPERFINE:-}" ] && command -v hyperfine >/dev/null; then
    local opts=() cmds=()
    while [ $# -gt 0 ]; do
      opts+=(--prepare "$1")
      cmds+=("$2")
      shift 2
    done
    hyperfine -N --style basic --runs "$count" --export-json "$json.raw" \
      "${opts[@]}" "${cmds[@]}" >&2
    jq '[.results[] | {median, cpu: (.user + .system)}]' "$json.raw" >"$json"
    rm -f "$json.raw"
  else
    local out="[" sep="" prep cmd r start end times
    while [ $# -gt 0 ]; do
      prep="$1" cmd="$2"
      shift 2
      times=()
      for ((r = 0; r < count; r++)); do
        $prep
        start="$(date +%s%N)"
        $cmd
        end="$(date +%s%N)"
        times+=("$(( end - start ))")
      done
      local median
      median="$(printf '%s\n' "${times[@]}" | sort -n |
        awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.6f", m / 1e9}')"
      out+="$sep{\"median\": $median, \"cpu\": null}"
      sep=","
      echo "  $cmd: median ${median} s" >&2
    done
    echo "$out]" >"$json"
  fi
}
