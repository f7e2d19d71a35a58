#!/usr/bin/env bash
# Runs the main job on the bundled sample server.
set -euo pipefail
build=${1:-build}
"$build/src/vantorel" --help
