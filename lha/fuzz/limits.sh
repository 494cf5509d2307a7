# shellcheck shell=bash
# Sourced by run.sh and campaign.sh: the largest input each target is given. The archive targets
# take inputs as large as the deepest paths' headers (a 200 KiB level-3 path); command texts
# stay short.
max_len_of() {
  case $1 in
    command) echo 4096 ;;
    header | extract) echo 262144 ;;
    *) echo 65536 ;;
  esac
}
