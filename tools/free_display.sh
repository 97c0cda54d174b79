# Sourced by the screenshot scripts: free_display prints the number of an X
# display nobody holds (no lock file, no socket) between :90 and :250, or
# fails.
free_display() {
  local n
  for n in $(seq 90 250); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}
