#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The npm package as a project takes it: packed by the README's command,
# installed from its tarball into a new project in WORK/my-app with an empty
# npm cache and no network, the consumer files of npm-consumer/ beside it, and
# the consumer's TypeScript checked against the package's types.
# Usage: web/tests/npm_package.sh WORK
set -euo pipefail
work=${1:?usage: npm_package.sh WORK}
fixture=$(cd "$(dirname "$0")/npm-consumer" && pwd)
cd "$(dirname "$0")/../.."

bash scripts/npm-pack.sh
version=$(node -p 'JSON.parse(require("fs").readFileSync("build/wasm/npm/quenvale/package.json", "utf8")).version')
tarball=$PWD/build/npm/quenvale-$version.tgz
tsc=$PWD/web/node_modules/.bin/tsc

mkdir -p "$work/my-app"
cp "$fixture"/* "$work/my-app/"
cd "$work/my-app"
printf '{ "name": "my-app", "private": true, "type": "module" }\n' >package.json
npm_config_cache=$work/npm-cache npm install --offline --no-audit --no-fund --loglevel=error "$tarball" >/dev/null
"$tsc" -p tsconfig.json
