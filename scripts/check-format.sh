#!/usr/bin/env bash
# Fails when a C++ source's layout differs from what .clang-format gives it
# (clang-format 14), naming the files; scripts/format.sh lays them out.
exec "$(dirname "${BASH_SOURCE[0]}")/format.sh" --check
