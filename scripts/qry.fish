# fish completion for qry (Scoutrel). Installed as
# share/fish/vendor_completions.d/qry.fish; to try it without installing:
#   source scripts/qry.fish
#
# qry itself computes the candidates (qry --complete WORD PREVIOUS...): the
# switches in either case after '/' or '-' with their descriptions and fixed
# values, --help, --version and --color, the drive letters of QRYDRIVES, and
# the directories of a program path (C:\us -> C:\usr\, .\src\, ..\) read
# through the drive map. fish quotes the answers for the line itself.

function __qry_complete
    set -l previous (commandline -opc)
    # The word being typed, its quotes and escapes taken off. An open quote
    # is closed first so the text can be read back.
    set -l token (commandline -ct)
    set -l current (string unescape -- $token 2>/dev/null)
    or set current (string unescape -- "$token'" 2>/dev/null)
    or set current (string unescape -- "$token\"" 2>/dev/null)
    or set current $token
    command qry --complete "$current" $previous[2..-1] 2>/dev/null
end

complete -c qry -f -a '(__qry_complete)'
