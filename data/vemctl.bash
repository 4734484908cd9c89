# bash completion for vemctl: its commands, their words and options, the drive names.

_vemctl() {
  local cur prev words cword
  _init_completion 2>/dev/null || {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  }
  local commands="status ident buf ram sectors mkpart format ls df demo wav get put rm mkdir mount"
  local globals="--device --drive --yes --overwrite --rename --skip -v --verbose -h --help"

  case $prev in
    --drive)
      COMPREPLY=($(compgen -W "pcc hdd1 hdd2 hdd3 hdd4" -- "$cur"))
      return
      ;;
    --device)
      COMPREPLY=($(compgen -W "ftdi ftdi:0 emu:" -- "$cur") $(compgen -f -- "$cur"))
      [[ $cur == /* ]] || COMPREPLY+=($(compgen -W "$(ls /dev/ttyUSB* 2>/dev/null)" -- "$cur"))
      return
      ;;
    --channels)
      COMPREPLY=($(compgen -W "2 1 3 4 5 6 7 8" -- "$cur"))
      return
      ;;
    --bits)
      COMPREPLY=($(compgen -W "16 8" -- "$cur"))
      return
      ;;
    --size-mb | --rate | --length) return ;;
  esac

  # The command is the first word that is neither an option nor an option's value.
  local i command="" at=0
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --device | --drive) ((i++)) ;;
      -*) ;;
      *)
        command=${words[i]}
        at=$i
        break
        ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$globals" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    return
  fi

  local first=""
  ((cword > at + 1)) && first=${words[at + 1]}
  case $command in
    buf | ram | sectors)
      if ((cword == at + 1)); then
        COMPREPLY=($(compgen -W "read write" -- "$cur"))
      else
        COMPREPLY=($(compgen -f -- "$cur"))
      fi
      ;;
    wav)
      if ((cword == at + 1)); then
        COMPREPLY=($(compgen -W "make info" -- "$cur"))
      elif [[ $first == make && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--channels --rate --bits --length" -- "$cur"))
      else
        COMPREPLY=($(compgen -f -- "$cur"))
      fi
      ;;
    status) COMPREPLY=($(compgen -W "--drain" -- "$cur")) ;;
    mkpart) COMPREPLY=($(compgen -W "--size-mb" -- "$cur")) ;;
    demo | get | put) COMPREPLY=($(compgen -f -- "$cur")) ;;
    mount)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--foreground --read-only" -- "$cur"))
      else
        COMPREPLY=($(compgen -d -- "$cur"))
      fi
      ;;
  esac
}
complete -o filenames -F _vemctl vemctl
