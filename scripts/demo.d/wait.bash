# Bounded waits shared by the demo steps (sourced, not a step: scripts/demo runs *.sh only).

# wait_until SECONDS COMMAND [ARGS...]: runs COMMAND every 0.1 s until it succeeds; fails
# with a message after SECONDS.
wait_until() {
  local limit=$(( $1 * 10 )) i; shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  echo "demo: timed out waiting for: $*" >&2
  return 1
}

# wait_for FILE TEXT [SECONDS]: waits (10 s unless given) until FILE holds the fixed TEXT.
wait_for() {
  wait_until "${3:-10}" file_has "$1" "$2"
}
file_has() { grep -qF -- "$2" "$1" 2>/dev/null; }
