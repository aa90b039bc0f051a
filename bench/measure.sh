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

# commit_snapshot DIR: makes DIR a git repository of one commit holding all
# its files, for Cargo to fetch as a git dependency (which it builds as it
# builds a registry dependency). The commit's names and dates are fixed, so
# the same files give the same commit and Cargo reuses its checkout of it
# (below $CARGO_HOME/git) instead of adding one per run.
commit_snapshot() {
  local dir="$1"
  rm -rf "$dir/.git"
  git -C "$dir" init -q
  git -C "$dir" add -A
  GIT_AUTHOR_DATE=2000-01-01T00:00:00Z GIT_COMMITTER_DATE=2000-01-01T00:00:00Z \
    git -C "$dir" -c user.name=bench -c user.email=bench@localhost -c commit.gpgsign=false \
    commit -q -m snapshot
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
# Times every COMMAND (after its PREPARE) RUNS times, interleaved: each round
# runs all commands once, so load from elsewhere on the machine falls on all
# of them alike. $warmup untimed rounds (default 0) come first. Writes
# results/NAME.json with, per command, the median wall time and the mean
# user+system time in seconds (null without hyperfine). Uses hyperfine for
# each round when it is there; BENCH_NO_HYPERFINE=1 forces a plain loop.
measure() {
  local name="$1" count="$2" warmup="${warmup:-0}"
  shift 2
  local preps=() cmds=() opts=() i r
  while [ $# -gt 0 ]; do
    preps+=("$1")
    cmds+=("$2")
    opts+=(--prepare "$1")
    shift 2
  done
  local rounds="$results/$name.rounds"
  rm -rf "$rounds"
  mkdir -p "$rounds"
  echo "== $name" >&2
  for ((r = 0; r < warmup; r++)); do
    for i in "${!cmds[@]}"; do
      ${preps[i]}
      ${cmds[i]}
    done
  done
  for ((r = 0; r < count; r++)); do
    if [ -z "${BENCH_NO_HYPERFINE:-}" ] && command -v hyperfine >/dev/null; then
      hyperfine -N --style none --runs 1 --export-json "$rounds/$r.json" \
        "${opts[@]}" "${cmds[@]}" >/dev/null
    else
      local out='{"results": [' sep="" start end
      for i in "${!cmds[@]}"; do
        ${preps[i]}
        start="$(date +%s%N)"
        ${cmds[i]}
        end="$(date +%s%N)"
        out+="$sep{\"times\": [$(( end - start ))e-9], \"user\": null, \"system\": null}"
        sep=", "
      done
      echo "$out]}" >"$rounds/$r.json"
    fi
  done
  jq -s '
    def median: sort | if length % 2 == 1 then .[length / 2 | floor]
      else (.[length / 2 - 1] + .[length / 2]) / 2 end;
    [range(0; .[0].results | length) as $i | [.[].results[$i]] |
      {median: ([.[].times[0]] | median),
       cpu: (if any(.[]; .user == null) then null
             else ([.[] | .user + .system] | add / length) end)}]' \
    "$rounds"/*.json >"$results/$name.json"
  rm -rf "$rounds"
  for i in "${!cmds[@]}"; do
    jq -r --arg cmd "${cmds[i]}" --argjson i "$i" \
      '"  \($cmd): median \(.[$i].median * 1000 | round / 1000) s"' "$results/$name.json" >&2
  done
}

# tree_revision DIR: the commit a source tree was taken from: its own git
# checkout's HEAD, or the first line of DIR/.revision (write one when the
# tree is exported with `git archive`), else "?".
tree_revision() {
  local dir="$1"
  if [ -f "$dir/.revision" ]; then
    head -n 1 "$dir/.revision"
  elif [ "$(git -C "$dir" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$dir" && pwd -P)" ]; then
    git -C "$dir" rev-parse --short HEAD
  else
    echo "?"
  fi
}
