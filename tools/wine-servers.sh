# The Wine servers of a test run (tools/test), and the run's processes.
# Sourced, never run. Uses the run's settings: ws (the wineserver command),
# state (the folder of the run's notes), prefixes, VELKARO_RUNNING (the
# folder of wine-run's marks) and VELKARO_TEST_RUN. Keeps, by prefix: the
# server watched, the marks ended when it was last seen alive, and the
# tests that its deaths cut off.
declare -A server=() seen=() cut=()

# The processes whose environment holds $1 (NAME=value) and whose program's
# name matches $2 (any by default), this script aside. A process whose main
# thread has ended (as Wine's do when their server dies) shows both only
# through its other threads: its own environment fails to read on newer
# kernels, and reads as empty on older ones. (VELKARO_PROC: a stand-in for
# /proc, in the scripts' tests.)
pids_with() {
  local dir task pid environ variable exe
  for dir in "${VELKARO_PROC:-/proc}"/[0-9]*; do
    pid=${dir##*/} environ=()
    [ "$pid" != $$ ] || continue
    for task in "$dir" "$dir"/task/*; do
      { mapfile -d '' environ <"$task/environ"; } 2>/dev/null || continue
      [ ${#environ[@]} -eq 0 ] || break
    done
    for variable in "${environ[@]}"; do
      [ "$variable" = "$1" ] || continue
      exe=$(readlink "$task/exe" 2>/dev/null) || break
      case ${exe##*/} in ${2:-*}) echo "$pid" ;; esac
      break
    done
  done
}

# The Wine processes (loaders and servers) of prefix $1.
wine_pids() { pids_with "WINEPREFIX=$1" 'wine*'; }

# Ends the processes that the command "$@" lists, and those that start
# meanwhile.
end_all() {
  local pids
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    pids=$("$@")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    sleep 0.2
  done
}

# Whether process $1 is there and not a zombie.
alive() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Starts a server for prefix $1 (wineserver -p5: it ends 5 seconds after
# its last program), then a program that waits as long as this script runs,
# keeping the server up, and Wine's services. The first program of a server
# session starts the services, which inherit its output: started here, away
# from CTest's pipes, or CTest waits on those until the test's timeout; and
# through wine-run, for the test programs' locale. A server that cannot
# start because another holds the prefix (one that a program started) ends
# that one and tries again.
start_wine() {
  # (By its path, cmd.exe runs in the loader's own process, not as a child.)
  local prefix=$1 cmd='C:\windows\system32\cmd.exe'
  server[$prefix]=
  for _ in 1 2 3 4 5; do
    WINEPREFIX=$prefix "$ws" -p5 </dev/null >>"$state/server-${prefix##*/}.log" 2>&1 &&
      server[$prefix]=$(pids_with "WINEPREFIX=$prefix" 'wineserver*') &&
      [ -n "${server[$prefix]}" ] && break
    end_all wine_pids "$prefix"
  done
  [ -n "${server[$prefix]}" ] || { say "Wine's server of $prefix does not start"; return 1; }
  VELKARO_WINEPREFIX=$prefix VELKARO_RUNNING='' setpriv --pdeathsig KILL \
    "$VELKARO_BUILD/wine-run" "$cmd" /c pause <>"$state/waiting" >/dev/null 2>&1 &
  disown $!
  VELKARO_WINEPREFIX=$prefix VELKARO_RUNNING='' "$VELKARO_BUILD/wine-run" "$cmd" /c exit \
    </dev/null >/dev/null 2>&1 || true
}

# The marks of the test programs that have ended, one a line.
ended_marks() {
  local mark
  for mark in "$VELKARO_RUNNING"/*; do
    [ ! -e "$mark" ] || kill -0 "${mark##*.}" 2>/dev/null || echo "${mark##*/}"
  done
}

# The tests of prefix $1 that its server's death may have cut off: those of
# its marks that had not ended ($2) when the server was last seen alive.
cut_tests() {
  local mark marked name
  for mark in "$VELKARO_RUNNING"/*; do
    name=${mark##*/}
    [[ $'\n'$2$'\n' != *$'\n'"$name"$'\n'* ]] || continue
    { read -r marked <"$mark"; } 2>/dev/null && [ "$marked" = "$1" ] || continue
    echo "${name%.*}"
  done
}

# Checks each watched server. Where one has died, the tests that it may
# have cut off are noted and the Wine processes of its prefix ended; then,
# unless the run ends ($1), a new server and services start there, with the
# prefix's lock held meanwhile (wine-run waits for it to start a program).
check_servers() {
  local prefix ended
  ended=$(ended_marks)  # before the servers are seen alive, not after
  for prefix in "${!server[@]}"; do
    if alive "${server[$prefix]}"; then seen[$prefix]=$ended && continue; fi
    exec 9>"$prefix.lock"
    flock 9
    end_all wine_pids "$prefix"
    cut[$prefix]+=" $(cut_tests "$prefix" "${seen[$prefix]-}")"
    [ -z "${1-}" ] && start_wine "$prefix" 9>&- || unset "server[$prefix]"
    exec 9>&-
  done
}

# One line for each prefix whose server died, naming the tests it cut off.
report_deaths() {
  local prefix names
  for prefix in "${!cut[@]}"; do
    # shellcheck disable=SC2086
    names=$(printf '%s\n' ${cut[$prefix]} | sort -u | paste -sd' ')
    printf "Wine's server of %s died during the run while these tests ran: %s (its output: %s)\n" \
      "${prefix##*/}" "${names:-none}" "$state/server-${prefix##*/}.log"
  done
}

# Ends the servers, then every process of the run, however the run ends.
end_run() {
  local prefix
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix "$ws" -k >/dev/null 2>&1 || true
  done
  end_all pids_with "VELKARO_TEST_RUN=$VELKARO_BUILD"
}
