# bash completion for vemctl: its commands, their words and options (anywhere on the line), the
# drive names, device specs, and PC paths with blanks in them.

# PC paths, one reply a line so that names with blanks stay whole; bash quotes them (filenames).
_vemctl_paths() {
  local prefix=$1 part=$2
  compopt -o filenames 2>/dev/null
  # The word as typed, less its backslashes and an opening quote.
  local p plain=${part//\\/}
  [[ $plain == [\"\']* ]] && plain=${plain:1}
  while IFS= read -r p; do
    COMPREPLY+=("$prefix$p")
  done < <(compgen -f -- "$plain")
}

# A device spec: ftdi:N, a tty (/dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*), or emu:CARD[,DISK]
# with image paths.
_vemctl_devices() {
  local cur=$1 p
  case $cur in
    emu:*,*) _vemctl_paths "${cur%,*}," "${cur##*,}" ;;
    emu:*) _vemctl_paths "emu:" "${cur#emu:}" ;;
    /*) _vemctl_paths "" "$cur" ;;
    *)
      while IFS= read -r p; do COMPREPLY+=("$p"); done < <(compgen -W "ftdi:0 ftdi:1 ftdi:2 ftdi:3 emu:" -- "$cur")
      for p in /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/*; do
        [[ -e $p && $p == "$cur"* ]] && COMPREPLY+=("$p")
      done
      [[ ${COMPREPLY[0]-} == emu: && ${#COMPREPLY[@]} -eq 1 ]] && compopt -o nospace 2>/dev/null
      ;;
  esac
}

_vemctl_words() {  # the words of a list that start as the current word does
  local w
  while IFS= read -r w; do COMPREPLY+=("$w"); done < <(compgen -W "$1" -- "$2")
}

_vemctl() {
  local cur prev words cword
  COMPREPLY=()
  if declare -F _init_completion >/dev/null; then
    # ':' stays inside words (emu:card.img); "--drive=hd" completes its value as "--drive hd" does.
    _init_completion -s -n :
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    # bash cut "emu:card.img" at its ':' and "--device=SPEC" at its '='; put them together again.
    local at=$((cword - 1))
    if [[ $cur == : ]]; then
      cur=${words[at]}:
      ((at--))
    elif [[ ${words[at]} == : ]]; then
      cur=${words[at - 1]}:$cur
      ((at -= 2))
    fi
    [[ ${words[at]} == = ]] && ((at--))
    prev=${words[at]}
  fi
  local commands="status ident buf ram sectors mkpart format ls df demo wav get put rm mkdir mount"
  local globals="--device --drive --yes --overwrite --rename --skip --verify -v --verbose -q --quiet -h --help --version"

  case $prev in
    --drive) _vemctl_words "pcc hdd1 hdd2 hdd3 hdd4" "${cur,,}" ;;
    --device) _vemctl_devices "$cur" ;;
    --channels) _vemctl_words "2 1 3 4 5 6 7 8" "$cur" ;;
    --bits) _vemctl_words "16 8" "$cur" ;;
    --size-mb | --rate | --length) return ;;
    *) prev="" ;;
  esac
  if [[ -n $prev ]]; then
    # bash puts a reply in place of what follows the word's last ':' only.
    if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
      local colon=${cur%"${cur##*:}"} i
      for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=${COMPREPLY[i]#"$colon"}; done
    fi
    return
  fi

  # The command is the first word that is neither an option nor an option's value; options may
  # come before it or after it, until "--".
  local i command="" at=0 ended=""
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --) [[ -n $command ]] && ended=1 ;;
      --device | --drive | --size-mb | --channels | --rate | --bits | --length)
        if [[ -z $ended ]]; then
          [[ ${words[i + 1]-} == = ]] && ((i++))
          ((i++))
        fi
        ;;
      -*) ;;
      *)
        if [[ -z $command ]]; then
          command=${words[i]}
          at=$i
        fi
        ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      _vemctl_words "$globals" "$cur"
    else
      _vemctl_words "$commands" "$cur"
    fi
    return
  fi

  local own=""
  case $command in
    status) own="--drain" ;;
    ls) own="-l" ;;
    get | put) own="-r" ;;
    mkpart) own="--size-mb" ;;
    wav) own="--channels --rate --bits --length" ;;
    mount) own="--foreground --read-only" ;;
  esac
  if [[ $cur == -* && -z $ended ]]; then
    _vemctl_words "$own $globals" "$cur"
    return
  fi

  # The command's first word, when it takes one of a few.
  local first="" n=0
  for ((i = at + 1; i < cword; i++)); do
    [[ ${words[i]} == -* ]] && continue
    ((n++ == 0)) && first=${words[i]}
  done
  case $command in
    buf | ram | sectors)
      if [[ -z $first ]]; then _vemctl_words "read write" "$cur"; else _vemctl_paths "" "$cur"; fi
      ;;
    wav)
      if [[ -z $first ]]; then _vemctl_words "make info" "$cur"; else _vemctl_paths "" "$cur"; fi
      ;;
    demo | get | put | mount) _vemctl_paths "" "$cur" ;;
  esac
}
complete -F _vemctl vemctl
