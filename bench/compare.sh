#!/bin/sh
# compare.sh BUILD [N] [options]: see compare.py --help and README.md.
exec python3 "$(dirname "$0")/compare.py" "$@"
