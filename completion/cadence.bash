# bash completion for cadence and its alias cadence-export: subcommands, each
# subcommand's options, the quality presets, and folders or files where an
# argument names one. Installed as share/bash-completion/completions/cadence
# (and .../cadence-export); to try it from the source tree:
#   source completion/cadence.bash

_cadence_subcommand_options() {
    local quality="--anisotropy --shadow-size --samples --quality"
    case $1 in
        play) echo "--help $quality" ;;
        preview) echo "--help --size --beat --control $quality" ;;
        export) echo "--help --size --fps --beat --from --to --keep-going --container $quality" ;;
        check | info) echo "--help" ;;
        format) echo "--help --check" ;;
        new) echo "--help --music --bpm --length" ;;
        import) echo "--help --document --scene" ;;
        benchmark) echo "--help --size --fps --from --to --csv $quality" ;;
    esac
}

_cadence() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local subcommands="new play preview export check format import info benchmark"
    COMPREPLY=()

    # The subcommand: the alias's, the first word that names one, or none yet.
    local subcommand="" i
    if [[ ${COMP_WORDS[0]##*/} == cadence-export ]]; then
        subcommand=export
    else
        for ((i = 1; i < COMP_CWORD; i++)); do
            case ${COMP_WORDS[i]} in
                --preview) subcommand=preview; break ;;
                new | play | preview | export | check | format | import | info | benchmark)
                    subcommand=${COMP_WORDS[i]}; break ;;
            esac
        done
    fi

    # Values of options.
    case $prev in
        --quality) mapfile -t COMPREPLY < <(compgen -W "draft" -- "$cur"); return ;;
        --container) mapfile -t COMPREPLY < <(compgen -W "mp4 mkv webm" -- "$cur"); return ;;
        --size) mapfile -t COMPREPLY < <(compgen -W "640x360 1280x720 1920x1080" -- "$cur"); return ;;
        --csv | --music | --document) compopt -o filenames 2>/dev/null || true; mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
        --anisotropy | --shadow-size | --samples | --fps | --beat | --from | --to | --control | \
            --bpm | --length | --scene) return ;;
    esac

    local words
    if [[ -z $subcommand ]]; then
        # Without a subcommand cadence plays, so the player's options come too.
        words="$subcommands --help --version --preview $(_cadence_subcommand_options play)"
        [[ $cur == -* ]] || words=$subcommands
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_cadence_subcommand_options "$subcommand")" -- "$cur")
        return
    fi
    # Arguments: production folders, documents, outputs.
    compopt -o filenames 2>/dev/null || true
    case $subcommand in
        new | play | preview | check | benchmark) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        *) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    esac
}

complete -F _cadence cadence cadence-export
