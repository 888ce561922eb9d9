# SPDX-License-Identifier: MIT
# fish completion for jiami-cli: its commands, each command's options, and files for the
# operands that name them.

set -l commands encrypt decrypt demo trace avalanche key patterns sbox compare mirror differential weaknesses crack
complete -c jiami-cli -f

complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'encrypt IN into OUT'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'decrypt IN into OUT'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a demo -d 'the desktop session in DIR, without a window'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a trace -d 'one block through every round'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a avalanche -d 'how one flipped bit spreads, round by round'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a key -d "facts about the key's tables"
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a patterns -d 'repeated blocks in FILE'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a sbox -d "the key's S-box and bit permutation"
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a compare -d 'two blocks traced side by side'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a mirror -d 'encryption and decryption, step against step'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a differential -d 'a difference followed through the rounds'
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a weaknesses -d "why the cipher falls, with the key's figures"
complete -c jiami-cli -n "not __fish_seen_subcommand_from $commands" -a crack -d 'find the key of CIPHER from known plaintext'

complete -c jiami-cli -s h -l help -d 'show the help and exit'
complete -c jiami-cli -s V -l version -d 'show the version and exit'
complete -c jiami-cli -n "__fish_seen_subcommand_from encrypt" -s p -l pad -d 'append 1 to 8 spaces to IN to make whole blocks'
complete -c jiami-cli -n "__fish_seen_subcommand_from encrypt decrypt" -s f -l force -d 'write ciphertext to a terminal, or read it from one'
complete -c jiami-cli -n "__fish_seen_subcommand_from encrypt decrypt crack" -s q -l quiet -d 'show no progress bar'
complete -c jiami-cli -n "__fish_seen_subcommand_from encrypt decrypt avalanche patterns crack" -s t -l threads -x -d 'work on N threads, 1 to 256'
complete -c jiami-cli -n "__fish_seen_subcommand_from encrypt decrypt demo trace avalanche key patterns sbox compare mirror differential weaknesses" -s s -l settings -r -F -d 'the settings file with the key and the drive folder'
complete -c jiami-cli -n "__fish_seen_subcommand_from trace compare" -s d -l decrypt -d 'trace decryption'
complete -c jiami-cli -n "__fish_seen_subcommand_from trace compare mirror" -s i -l index -x -d "the block's index in its file"
complete -c jiami-cli -n "__fish_seen_subcommand_from trace mirror" -l text -x -d 'the block as up to 8 bytes of GBK text'
complete -c jiami-cli -n "__fish_seen_subcommand_from compare" -l index2 -x -d "BLOCK2's index"
complete -c jiami-cli -n "__fish_seen_subcommand_from compare" -l settings2 -r -F -d 'a settings file whose key BLOCK2 runs under'
complete -c jiami-cli -n "__fish_seen_subcommand_from avalanche" -s n -l samples -x -d 'random blocks to flip a bit in'
complete -c jiami-cli -n "__fish_seen_subcommand_from avalanche" -s r -l rounds -x -a '1 2 3 4 5 6 7 8 9 10' -d 'the round count of the strict avalanche matrix'
complete -c jiami-cli -n "__fish_seen_subcommand_from patterns" -s m -l mode -x -a 'position fixed chained' -d 'encrypt FILE first, in MODE'
complete -c jiami-cli -n "__fish_seen_subcommand_from patterns" -s r -l rounds -x -a '1 2 3 4 5 6 7 8 9 10' -d 'the round count of every block in --mode fixed'
complete -c jiami-cli -n "__fish_seen_subcommand_from trace avalanche key patterns sbox compare mirror differential weaknesses crack" -l json -d 'write one JSON object for programs instead of text'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l demo -d 'the known text is the demonstration text at the end of CIPHER'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -s o -l offset -x -d 'the block of CIPHER where KNOWN starts'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l seeds -x -d 'search only seeds FROM to TO'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l positions -x -d "search only the seeds at positions FROM to TO of the generator's order"
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l part -x -d 'search only part K of N equal parts of the seeds'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l write-settings -r -F -d 'write the key found to a new settings file'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l at -x -d 'the byte of CIPHER where KNOWN starts'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l text -r -F -d 'CIPHER, whose plaintext is only known to be text'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l tables -d 'read S, P and the schedule off chosen plaintext'
complete -c jiami-cli -n "__fish_seen_subcommand_from crack" -l print-chosen -d 'with --tables: write the chosen plaintext'
complete -c jiami-cli -n "__fish_seen_subcommand_from sbox" -l ddt -d "the S-box's difference table and its uniformity"
complete -c jiami-cli -n "__fish_seen_subcommand_from sbox" -l lat -d "the S-box's linear table and its largest bias"
complete -c jiami-cli -n "__fish_seen_subcommand_from differential" -s n -l samples -x -d 'pairs to encrypt'
complete -c jiami-cli -n "__fish_seen_subcommand_from differential" -s r -l rounds -x -a '1 2 3 4 5 6 7 8 9 10' -d "the walk's round count"

complete -c jiami-cli -n "__fish_seen_subcommand_from encrypt decrypt patterns crack" -F
complete -c jiami-cli -n "__fish_seen_subcommand_from demo" -a '(__fish_complete_directories)'
