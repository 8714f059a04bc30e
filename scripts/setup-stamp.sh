# Whether the set-up (setup.sh) need run, answered from a stamp: the set-up
# checks its packages with a package query and its libraries by hashing
# their recipe, a second on a loaded machine before every start. Sourced by
# build-env.sh.
#
#   ql_setup_stamp PART ROOT CACHE  prints what a set-up's outcome rests on
#   ql_setup_current FILE PART ROOT CACHE  whether FILE records the set-up of
#                           PART as it would be checked now
#   ql_setup_done FILE STAMP  records STAMP (taken before the set-up ran)
#
# The stamp is taken before the set-up runs and recorded once it succeeded:
# whatever changes meanwhile (the set-up's own installs included) makes the
# next start check again.

# The package database (every install, upgrade or removal rewrites it) and
# the package sources (the set-up adds source entries).
ql_setup_dpkg_status=/var/lib/dpkg/status
ql_setup_apt_sources=(/etc/apt/sources.list /etc/apt/sources.list.d)

# One line for the part, then "IDENTITY SIZE TIME PATH" for each input that
# is there: the set-up script (its package lists and recipe), the files the
# libraries' build key is hashed from, the package database and sources, the
# link to the libraries in use and their completion marks (through the link:
# none when the libraries it names are gone).
ql_setup_stamp() {  # part, root, cache
  local part=$1 root=$2 cache=$3
  printf 'part %s\n' "$part"
  stat -c '%d:%i %s %.9Y %n' -- "$root/scripts/setup.sh" "$root/cmake/deps/discount/CMakeLists.txt" \
    "$root/cmake/toolchain-mingw64.cmake" "$ql_setup_dpkg_status" "${ql_setup_apt_sources[@]}" \
    "$cache/deps" "$cache"/deps/.done* 2>/dev/null || true
}

ql_setup_current() {  # file, part, root, cache
  local recorded=""
  [ -f "$1" ] || return 1
  IFS= read -r -d '' recorded <"$1" || true
  [ -n "$recorded" ] && [ "$recorded" = "$(ql_setup_stamp "$2" "$3" "$4")" ]
}

ql_setup_done() {  # file, stamp
  mkdir -p "$(dirname "$1")"
  printf '%s' "$2" >"$1.$$"
  mv -f "$1.$$" "$1"
}
