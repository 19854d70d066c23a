# Completes a pertolan-cli command line as bash does on Tab, with the
# bash-completion package's helpers, and prints the candidates one a line.
# Usage: bash complete.bash COMPLETION-FILE WORD... (the last word is the
# one being completed; @EMPTY@ stands for an empty one).
. /usr/share/bash-completion/bash_completion
. "$1"
shift
COMP_WORDS=("$@")
[ "${COMP_WORDS[$# - 1]}" = @EMPTY@ ] && COMP_WORDS[$# - 1]=""
COMP_CWORD=$(($# - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
_pertolan_cli pertolan-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
