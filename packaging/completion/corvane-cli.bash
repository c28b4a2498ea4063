# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for corvane-cli, corvane and corvane-sim.

_corvane_scenarios="home-av private-av turbo hp1 two-cards"

_corvane_interfaces() {
  local dir
  for dir in /sys/class/net/*; do
    [ -e "$dir" ] && [ "${dir##*/}" != lo ] && printf '%s\n' "${dir##*/}"
  done
}

_corvane_cli() {
  local cur prev words cword
  _init_completion || return

  local commands="cards scan keys set-network add-device verify-password report upgrade-av upgrade-turbo link restart factory-reset pib"
  local globals="--card --workdir --simulate --help --version"
  case $prev in
    --card) COMPREPLY=($(compgen -W "$(_corvane_interfaces)" -- "$cur")); return ;;
    --workdir) _filedir -d; return ;;
    --simulate) COMPREPLY=($(compgen -W "$_corvane_scenarios" -- "$cur")); _filedir json; return ;;
    --nvm | --pib | --img | --cfg | --out | --password-file) _filedir; return ;;
    --cycles | --name | --password) return ;;
  esac

  # The command is the first word that is neither an option nor an option's value.
  local i command=""
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --card | --workdir | --simulate) ((i++)) ;;
      -*) ;;
      *) command=${words[i]}; break ;;
    esac
  done

  local options=""
  case $command in
    "") COMPREPLY=($(compgen -W "$commands $globals" -- "$cur")); return ;;
    cards) options="--json" ;;
    scan) options="--cycles --json" ;;
    keys)
      if ((cword == i + 1)); then COMPREPLY=($(compgen -W "nmk dak hp1" -- "$cur")); fi
      return ;;
    set-network) options="--local-only --all" ;;
    add-device) options="--name --password-file --password" ;;
    verify-password) options="--password-file" ;;
    report) options="--out" ;;
    upgrade-av) options="--nvm --pib --yes" ;;
    upgrade-turbo) options="--img --cfg" ;;
    link) options="--json --csv" ;;
    factory-reset) options="--yes" ;;
    pib)
      # The first word after pib says what to do; show then takes a block file.
      local what=""
      ((cword > i + 1)) && what=${words[i + 1]}
      case $what in
        "") [[ $cur != -* ]] && COMPREPLY=($(compgen -W "read show" -- "$cur")); return ;;
        read) options="--out" ;;
        show) options="--json"; [[ $cur != -* ]] && { _filedir; return; } ;;
      esac ;;
  esac
  [[ $cur == -* ]] && COMPREPLY=($(compgen -W "$options $globals" -- "$cur"))
}
complete -F _corvane_cli corvane-cli

_corvane_gui() {
  local cur prev words cword
  _init_completion || return
  case $prev in
    --simulate) COMPREPLY=($(compgen -W "$_corvane_scenarios" -- "$cur")); _filedir json; return ;;
  esac
  COMPREPLY=($(compgen -W "--simulate --help --version" -- "$cur"))
}
complete -F _corvane_gui corvane corvane-launch

_corvane_sim() {
  local cur prev words cword
  _init_completion || return
  case $prev in
    --interface) COMPREPLY=($(compgen -W "$(_corvane_interfaces)" -- "$cur")); return ;;
    --scenario) COMPREPLY=($(compgen -W "$_corvane_scenarios" -- "$cur")); return ;;
    --file) _filedir json; return ;;
  esac
  COMPREPLY=($(compgen -W "--interface --scenario --file --verbose --help --version" -- "$cur"))
}
complete -F _corvane_sim corvane-sim
