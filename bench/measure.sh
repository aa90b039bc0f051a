# Helpers shared by bench/run and bench/engine_opt (sourced, not run).
# measure() needs $results (an existing directory) to be set by the caller.

# snapshot_quillon REPO DEST [MEMBER...]
# Copies REPO's quillon/ and quillon_macros/ into DEST under a workspace root
# of their own (with REPO's [workspace.package], and MEMBER... as further
# members), so that edits to the tree during a run cannot change what is
# timed.
snapshot_quillon() {
  local repo="$1" dest="$2" members='"quillon", "quillon_macros"' member
  shift 2
  for member in "$@"; do
    members+=", \"$member\""
  done
  rm -rf "$dest"
  mkdir -p "$dest"
  cp -r "$repo/quillon" "$repo/quillon_macros" "$dest/"
  {
    printf '[workspace]\nresolver = "2"\nmembers = [%s]\n\n' "$members"
    awk '/^\[workspace.package\]/ {on = 1; print; next} /^\[/ {on = 0} on' "$repo/Cargo.toml"
  } >"$dest/Cargo.toml"
}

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
# mean user+system time in seconds (null when unknown). $warmup untimed runs
# (default 0) come first. BENCH_NO_HYPERFINE=1 forces the plain loop.
measure() {
  local name="$1" count="$2" warmup="${warmup:-0}"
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
    hyperfine -N --style basic --warmup "$warmup" --runs "$count" --export-json "$json.raw" \
      "${opts[@]}" "${cmds[@]}" >&2
    jq '[.results[] | {median, cpu: (.user + .system)}]' "$json.raw" >"$json"
    rm -f "$json.raw"
  else
    local out="[" sep="" prep cmd r start end times
    while [ $# -gt 0 ]; do
      prep="$1" cmd="$2"
      shift 2
      times=()
      for ((r = 0; r < warmup; r++)); do
        $prep
        $cmd
      done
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
