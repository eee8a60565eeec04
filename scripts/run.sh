#!/usr/bin/env bash
# Builds the game program and starts it with the given flags.
#
# Without a GPU plug-in (flag, REX_GPU_PLUGIN or gpu_plugin in the settings
# file beside the program) it passes --gpu_plugin=xenos, as the launcher does.
# Without a game folder (flag or REX_GAME_DATA_ROOT) it builds
# tools/make_game_folder, writes the game folder of our own under the user's
# cache folder (again only when the tool changed) and runs on that.
#
# VK8_PROGRAM and VK8_MAKE_GAME_FOLDER name ready-built binaries to use instead
# of building (both must be given).
set -euo pipefail
cd "$(dirname "$0")/.."

program="${VK8_PROGRAM:-}"
maker="${VK8_MAKE_GAME_FOLDER:-}"
if [[ -z $program || -z $maker ]]; then
  ./scripts/install-deps.sh
  cmake --preset dev >/dev/null
  cmake --build --preset dev --target vk8_zareda make_game_folder
  program=./build/dev/src/vk8_zareda
  maker=./build/dev/tools/make_game_folder/make_game_folder
fi

has_game_root=false
has_plugin=false
for arg in "$@"; do
  case $arg in
    --) break ;;
    -h | --help) exec "$program" "$@" ;;
    --game_data_root | --game_data_root=*) has_game_root=true ;;
    --gpu_plugin | --gpu_plugin=*) has_plugin=true ;;
  esac
done
[[ -n ${REX_GAME_DATA_ROOT:-} ]] && has_game_root=true
[[ -n ${REX_GPU_PLUGIN+set} ]] && has_plugin=true
settings="$(dirname "$program")/vk8_zareda.toml"
if [[ -f $settings ]] && grep -Eq '^[[:space:]]*"?gpu_plugin"?[[:space:]]*=' "$settings"; then
  has_plugin=true
fi

extra=()
if ! $has_plugin; then extra+=(--gpu_plugin=xenos); fi
if ! $has_game_root; then
  folder="${XDG_CACHE_HOME:-$HOME/.cache}/vk8_zareda/game_folder"
  stamp="$folder.stamp"
  tool_sum="$(sha256sum "$maker" | cut -d' ' -f1)"
  if [[ ! -d $folder || ! -f $stamp || "$(cat "$stamp")" != "$tool_sum" ]]; then
    rm -rf "$folder" "$stamp"
    mkdir -p "$folder"
    "$maker" "$folder" >/dev/null
    echo "$tool_sum" >"$stamp"
    echo "run.sh: wrote the generated game folder $folder (no --game_data_root was given)"
  fi
  echo "run.sh: running on the generated game folder $folder (no --game_data_root was given)"
  extra+=("--game_data_root=$folder")
fi
exec "$program" "${extra[@]}" "$@"
