#!/usr/bin/env bash
# wine-env-test.sh ROOT
# What the run command reads instead of running a Windows program
# (scripts/wine-env.sh): whether the catalog tool need run again, and
# whether the prefix's browser is the stand-in already. No Wine is started.
set -euo pipefail
root=$1
# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix
catalog_dir=$WINEPREFIX/drive_c/users/me/AppData/Roaming/Q
mkdir -p "$catalog_dir"
tool=$work/tools/mkcatalog.exe
mkdir -p "$work/tools"
failures=0
check() {  # name, expected (yes|no), command...
  local name=$1 want=$2 got=no; shift 2
  if "$@"; then got=yes; fi
  [ "$got" = "$want" ] || { echo "FAILED: $name: $got, expected $want"; failures=$((failures + 1)); }
}
# A fresh tool and catalog, as a first install leaves them.
fresh() {
  echo tool >"$tool"
  rm -f "$catalog_dir"/* "$WINEPREFIX/.ql-catalog-checked"
  echo catalog >"$catalog_dir/Quillory"
}
found='a catalog is already installed: C:\users\me\AppData\Roaming\Q\Quillory'

# The tool's answer ends its lines as Windows programs do.
fresh
check "nothing recorded" no ql_catalog_checked "$tool"
ql_catalog_check_done "$tool" "$found"$'\r'
check "found in place, unchanged" yes ql_catalog_checked "$tool"

# Each change to what the tool would judge runs it again.
while IFS='|' read -r name change; do
  fresh
  ql_catalog_check_done "$tool" "$found"
  sleep 0.01
  eval "$change"
  check "$name" no ql_catalog_checked "$tool"
done <<'CASES'
catalog rewritten|echo other >"$catalog_dir/Quillory"
catalog touched|touch "$catalog_dir/Quillory"
catalog replaced by another file|echo catalog >"$catalog_dir/new" && mv "$catalog_dir/new" "$catalog_dir/Quillory"
catalog removed|rm "$catalog_dir/Quillory"
a writer's journal beside it|: >"$catalog_dir/Quillory-journal"
a write-ahead log beside it|: >"$catalog_dir/Quillory-wal"
tool rebuilt|echo tool2 >"$tool"
CASES

fresh
ql_catalog_check_done "$tool" 'sample catalog installed: C:\users\me\AppData\Roaming\Q\Quillory (replaced a file that is no catalog: file is not a database)'
check "installed, with the reason" yes ql_catalog_checked "$tool"
ql_catalog_check_done "$tool" 'a catalog is already installed: D:\elsewhere\Quillory'
check "a catalog on another drive forgets the last finding" no ql_catalog_checked "$tool"

# The stand-in's registration, as the Wine server writes the registry file.
standin="$work/build dir/ie-standin.exe"
mkdir -p "$(dirname "$standin")"
: >"$standin"
command=$(ql_windows_path "$standin" | sed 's/\\/\\\\/g')
key='[Software\\Classes\\CLSID\\{0002DF01-0000-0000-C000-000000000046}\\LocalServer32]'
registry() {  # key line, value line
  printf 'WINE REGISTRY Version 2\n\n[Software\\\\Classes\\\\CLSID\\\\{0002DF01-0000-0000-C000-000000000046}] 1\n@="Internet Explorer(Ver 1.0)"\n\n%s 1797253699\n#time=1dd8bcc3086ffb2\n%s\n\n[Software\\\\Other] 1\n' \
    "$1" "$2" >"$WINEPREFIX/system.reg"
}
check "no registry file" no ql_standin_registered "$standin"
registry "$key" "@=\"\\\"$command\\\"\""
check "this stand-in registered" yes ql_standin_registered "$standin"
registry "$key" '@="\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -embedding"'
check "Wine's browser registered" no ql_standin_registered "$standin"
registry '[Software\\Classes\\CLSID\\{0002DF01-0000-0000-C000-000000000046}\\InprocServer32]' "@=\"\\\"$command\\\"\""
check "the path under another key" no ql_standin_registered "$standin"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the run command's checks hold"
