# bash completion for plovika-play: its options, the cards after --card, and files.
_plovika_play() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} prefix= i
  local options="--card --rate --volume -o --wav --seconds --loop --start --seek --mute --solo
    --gain --info --stereo --shuffle --repeat --trace -q --quiet -V --version -h --help --"
  # bash breaks --card=sb into --card, = and sb; where = is no break, it is one word, and the
  # value offered must keep its --card= in front.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    prefix=${cur%%=*}= prev=${cur%%=*} cur=${cur#*=}
  fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then  # after it, only files
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
    fi
  done
  case $prev in
    --card)
      mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "gus sb sbpro none" -- "$cur")
      return
      ;;
    -o | --wav) mapfile -t COMPREPLY < <(compgen -P "$prefix" -f -- "$cur"); return ;;
    --rate | --volume | --seconds | --start | --seek | --mute | --solo | --gain | --stereo)
      COMPREPLY=()  # a number or a list of channels
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -o filenames -F _plovika_play plovika-play
