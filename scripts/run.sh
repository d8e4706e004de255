#!/usr/bin/env bash
# Starts the tool from a build folder.
set -euo pipefail
build=$1
exec "$build/cli/vorant-cli" list examples
