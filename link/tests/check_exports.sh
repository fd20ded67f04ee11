#!/bin/sh
# The shared library exports exactly the functions the public header declares, and there are 24 of them.
set -eu
library=$1
header=$2
declared=$(grep -oE '\blink_[a-z0-9_]+\(' "$header" | tr -d '(' | sort -u)
exported=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
if [ "$declared" != "$exported" ]; then
    echo "declared:"; echo "$declared"; echo "exported:"; echo "$exported"
    exit 1
fi
[ "$(echo "$exported" | wc -l)" -eq 24 ] || { echo "expected 24 functions"; exit 1; }
