#!/usr/bin/env bash
# A longer fuzz run than the one `make test` does: each target for SECONDS (default an hour),
# keeping the corpus grown by earlier runs in build-fuzz/corpus.
# usage: fuzz/run-long.sh [SECONDS]
exec "$(dirname "$0")/run.sh" "${1:-3600}"
