# The Wine servers of a test run (tools/test): one persistent server for
# each prefix of the run, watched, and every Wine process of those prefixes
# ended at the run's end. Sourced, never run. Uses the run's settings:
#   ws          the wineserver command
#   state       the folder of the run's notes (servers' output, "deaths",
#               "ending" once the run ends)
#   prefixes    the run's prefixes; watchers: the watching processes
# and VELKARO_RUNNING, the folder of wine-run's running marks.

# The Wine processes (loaders and servers) of prefix $1. A process whose
# main thread has ended (as Wine's do when their server dies) shows its
# environment and program only through its other threads.
wine_pids() {
  local prefix=$1 dir task pid environ variable exe
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    for task in "$dir" "$dir"/task/*; do
      { mapfile -d '' environ <"$task/environ"; } 2>/dev/null && break
      environ=()
    done
    for variable in "${environ[@]}"; do
      [ "$variable" = "WINEPREFIX=$prefix" ] || continue
      exe=$(readlink "$task/exe" 2>/dev/null) || break
      case ${exe##*/} in wine*) echo "$pid" ;; esac
      break
    done
  done
  return 0
}

# Whether process $1 is there and not a zombie.
alive() {
  local pid=$1 stat
  { read -r stat <"/proc/$pid/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Ends every Wine process of prefix $1, and those that start meanwhile.
end_wine_of() {
  local prefix=$1 pids
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    pids=$(wine_pids "$prefix")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    sleep 0.2
  done
}

# Milliseconds of a time given as seconds with decimals (after a point or,
# in some locales, a comma).
milliseconds() {
  local seconds=${1%%[.,]*} fraction=""
  [ "$seconds" = "$1" ] || fraction=${1#*[.,]}
  fraction=${fraction}000
  echo $((seconds * 1000 + 10#${fraction:0:3}))
}

# The tests of prefix $1 that were running when its server died, noticed at
# $2 (EPOCHREALTIME, a quarter of a second late at most): those still
# running, and those that ended in the half second before, whose programs
# ended with the server.
tests_running() {
  local prefix=$1 since mark name marked names=()
  since=$(($(milliseconds "$2") - 500))
  for mark in "$VELKARO_RUNNING"/*; do
    [ -e "$mark" ] || continue
    read -r marked <"$mark" || continue
    [ "$marked" = "$prefix" ] || continue
    name=${mark##*/}
    case $name in
      *.ended) [ "$(milliseconds "$(stat -c %.3Y "$mark")")" -ge "$since" ] || continue ;;
      *) kill -0 "${name##*.}" 2>/dev/null || continue ;;
    esac
    name=${name%.ended}
    names+=("${name%.*}")
  done
  [ ${#names[@]} -eq 0 ] && echo "none" && return 0
  printf '%s\n' "${names[@]}" | sort -u | paste -sd' '
}

# Starts a persistent server for prefix $1 (back once it serves) and
# prints its process id. A server that cannot start because another holds
# the prefix (exit status 2: one left from an earlier run, or started by a
# program of the prefix after a death) ends that one and tries again.
start_server() {
  local prefix=$1 status pid exe
  for _ in 1 2 3 4 5; do
    status=0
    WINEPREFIX=$prefix "$ws" -p </dev/null >>"$state/server-${prefix##*/}.log" 2>&1 || status=$?
    if [ "$status" = 0 ]; then
      for pid in $(wine_pids "$prefix"); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        case ${exe##*/} in wineserver*) echo "$pid" && return 0 ;; esac
      done
    fi
    end_wine_of "$prefix"
  done
  return 1
}

# The first Wine program of a server session starts Wine's own services,
# which inherit its output; start them here for prefix $1, away from
# ctest's pipes, or ctest waits on those pipes until the test's timeout.
# wine-run gives them the test programs' locale.
start_services() {
  VELKARO_WINEPREFIX=$1 VELKARO_RUNNING='' "$VELKARO_BUILD/wine-run" cmd /c exit \
    </dev/null >/dev/null 2>&1 || true
}

# Watches the server $2 of prefix $1 until the run ends. One that dies
# before is noted in $state/deaths with the tests that were running; the
# Wine processes left in its prefix are ended, and a new server and
# services start. Meanwhile the prefix's lock is held, which wine-run waits
# for before it starts a program.
watch_server() {
  local prefix=$1 pid=$2 deaths=0 running
  exec 8>"$prefix.lock"
  while :; do
    while alive "$pid"; do sleep 0.25; done
    [ -e "$state/ending" ] && return 0
    flock 8
    deaths=$((deaths + 1))
    running=$(tests_running "$prefix" "$EPOCHREALTIME")
    end_wine_of "$prefix"
    printf "Wine's server of %s died during the run while these tests ran: %s (its output: %s)\n" \
      "${prefix##*/}" "$running" "$state/server-${prefix##*/}.log" >>"$state/deaths"
    [ -e "$state/ending" ] && return 0
    if [ "$deaths" -ge 5 ] || ! pid=$(start_server "$prefix" 8>&-); then
      echo "Wine's server of ${prefix##*/} was not started again." >>"$state/deaths"
      return 0
    fi
    start_services "$prefix" 8>&-
    flock -u 8
  done
}

# Ends the servers and every Wine process left of the run's prefixes; once.
end_wine() {
  [ -e "$state/ending" ] && return 0
  touch "$state/ending"
  local prefix watcher
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix "$ws" -k >/dev/null 2>&1 || true
  done
  for watcher in "${watchers[@]}"; do
    while alive "$watcher"; do
      for prefix in "${prefixes[@]}"; do end_wine_of "$prefix"; done
      sleep 0.1
    done
  done
  for prefix in "${prefixes[@]}"; do end_wine_of "$prefix"; done
}
