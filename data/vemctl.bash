# bash completion for vemctl: its commands, their words and options (anywhere on the line), the
# drive names, device names, PC paths with blanks in them, and the names on the recorder where a
# recorder name is wanted.

# The word as typed, less its backslashes and an opening quote.
_vemctl_plain() {
  local plain=${1//\\/}
  [[ $plain == [\"\']* ]] && plain=${plain:1}
  printf '%s' "$plain"
}

# PC paths, one reply a line so that names with blanks stay whole; bash quotes them (filenames).
_vemctl_paths() {
  local prefix=$1 part=$2
  compopt -o filenames 2>/dev/null
  local p plain
  plain=$(_vemctl_plain "$part")
  while IFS= read -r p; do
    COMPREPLY+=("$prefix$p")
  done < <(compgen -f -- "$plain")
}

# A device name: ftdi:N, a tty (/dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*), or emu:CARD[,DISK]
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

# The recorder's names in the directory of the word being completed, from `vemctl ls` on the line's
# device and drive: nothing when the recorder does not answer within two seconds. A listing is
# kept for five seconds in the user's own runtime folder, so that TABs in a row ask once.
_vemctl_recorder_names() {
  local part=$1
  shift  # the rest: the line's --device and --drive words
  local plain dir="" base
  plain=$(_vemctl_plain "$part")
  [[ $plain == */* ]] && dir=${plain%/*}
  base=${plain##*/}
  local listing="" cache=""
  if [[ -n ${XDG_RUNTIME_DIR-} && -d $XDG_RUNTIME_DIR && -O $XDG_RUNTIME_DIR ]]; then
    cache=$XDG_RUNTIME_DIR/vemctl-names-$(printf '%s\n' "$@" "$dir" | cksum | cut -d' ' -f1)
    [[ -f $cache && $(($(date +%s) - $(stat -c %Y "$cache"))) -lt 5 ]] && listing=$(<"$cache")
  fi
  if [[ -z $listing ]]; then
    listing=$(timeout -k 1 2 vemctl "$@" ls -- ${dir:+"$dir"} 2>/dev/null </dev/null) || return 0
    [[ -n $cache ]] && printf '%s\n' "$listing" >"$cache"
  fi
  compopt -o filenames 2>/dev/null
  local line name dirs=0 n=0
  while IFS= read -r line; do
    name=${line% / *}
    [[ -z $name || $name == . || $name == .. || $line == "$name" ]] && continue
    [[ ${name,,} == "${base,,}"* ]] || continue
    if [[ $line == *" / <D>" ]]; then
      COMPREPLY+=("${dir:+$dir/}$name/")
      ((dirs++))
    else
      COMPREPLY+=("${dir:+$dir/}$name")
    fi
    ((n++))
  done <<<"$listing"
  # A directory is completed into, not past.
  ((n == 1 && dirs == 1)) && compopt -o nospace 2>/dev/null
  return 0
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
  local commands="status devices ident buf ram sectors mkpart format ls df demo wav get put rm mkdir mount undelete"
  local globals="--device --drive --yes --overwrite --rename --skip --verify -v --verbose -q --quiet -h --help --version"

  case $prev in
    --drive) _vemctl_words "pcc card hdd1 hdd2 hdd3 hdd4" "${cur,,}" ;;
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
  local i command="" at=0 ended="" target=()
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --) [[ -n $command ]] && ended=1 ;;
      --device | --drive | --size-mb | --channels | --rate | --bits | --length)
        if [[ -z $ended ]]; then
          local option=${words[i]}
          [[ ${words[i + 1]-} == = ]] && ((i++))
          ((i++))
          # The recorder a listing asks: the line's own device and drive (a device that bash cut at
          # its ':' put together again).
          local value=${words[i]-}
          while [[ ${words[i + 1]-} == : ]]; do
            value+=:${words[i + 2]-}
            ((i += 2))
          done
          [[ $option == --device || $option == --drive ]] && target+=("$option" "$value")
        fi
        ;;
      --device=* | --drive=*) [[ -z $ended ]] && target+=("${words[i]}") ;;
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
    mount) own="--foreground --read-only --raw --writable" ;;
    undelete) own="--in-place" ;;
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
    demo | mount) _vemctl_paths "" "$cur" ;;
    ls | rm | mkdir) _vemctl_recorder_names "$cur" "${target[@]}" ;;
    # Recorder names first, then a PC folder last.
    get | undelete)
      [[ -n $first ]] && _vemctl_paths "" "$cur"
      _vemctl_recorder_names "$cur" "${target[@]}"
      ;;
    # PC files first, then perhaps the recorder directory they go to.
    put)
      _vemctl_paths "" "$cur"
      [[ -n $first ]] && _vemctl_recorder_names "$cur" "${target[@]}"
      ;;
  esac
}
complete -F _vemctl vemctl
