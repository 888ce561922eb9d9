# SPDX-License-Identifier: MIT
# bash completion for jiami-cli: its commands, the options of the command on the line (before
# or after the command word), and files for the operands that name them.

_jiami_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="encrypt decrypt demo trace avalanche key patterns sbox compare mirror differential
                    weaknesses crack"
    local valued="-s --settings -t --threads -i --index --text -n --samples -r --rounds
                  -o --offset --at --seeds --positions --part --write-settings --index2 --settings2 -m --mode"
    local command="" i w
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ " $valued " == *" $w "* ]]; then
            ((i++))
        elif [[ $w != -* && -z $command ]]; then
            command=$w
        fi
    done

    case $prev in
        --text)
            # crack --text names CIPHER; trace's and mirror's take text typed in
            if [[ $command == crack ]]; then
                compopt -o filenames
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            else
                COMPREPLY=()
            fi
            return
            ;;
        -s | --settings | --write-settings | --settings2)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        -r | --rounds)
            mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur")
            return
            ;;
        -m | --mode)
            mapfile -t COMPREPLY < <(compgen -W "position fixed chained" -- "$cur")
            return
            ;;
        -t | --threads | -i | --index | --index2 | -n | --samples | -o | --offset | --at | \
            --seeds | --positions | --part)
            COMPREPLY=()
            return
            ;;
    esac

    local options
    case $command in
        encrypt) options="-p --pad -f --force -q --quiet -t --threads -s --settings" ;;
        decrypt) options="-f --force -q --quiet -t --threads -s --settings" ;;
        demo) options="-s --settings" ;;
        trace) options="-d --decrypt -i --index --text --json -s --settings" ;;
        avalanche) options="-n --samples -r --rounds -t --threads --json -s --settings" ;;
        key | weaknesses) options="--json -s --settings" ;;
        sbox) options="--ddt --lat --json -s --settings" ;;
        differential) options="-r --rounds -n --samples --json -s --settings" ;;
        patterns) options="-m --mode -r --rounds -t --threads --json -s --settings" ;;
        compare) options="-d --decrypt -i --index --index2 --settings2 --json -s --settings" ;;
        mirror) options="-i --index --text --json -s --settings" ;;
        crack) options="--demo -o --offset --at --text --tables --print-chosen --seeds --positions --part
                        --write-settings --json -q --quiet -t --threads" ;;
        *) options="-p --pad -f --force -q --quiet -t --threads -s --settings
                    -d --decrypt -i --index --text --json -n --samples -r --rounds
                    --index2 --settings2 -m --mode --demo -o --offset --seeds --positions --part
                    --write-settings --at --tables --print-chosen --ddt --lat" ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options -h --help -V --version" -- "$cur")
        return
    fi
    case $command in
        "") mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur") ;;
        help)
            [[ $prev == help ]] && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
            ;;
        encrypt | decrypt | patterns | crack)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
        demo)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            ;;
        *) COMPREPLY=() ;;
    esac
}
complete -F _jiami_cli jiami-cli
