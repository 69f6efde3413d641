#!/bin/sh
# A stand-in for the solver engine, scripted by FAKE_ENGINE_MODE. It is run with
# the argument tmp.in in the run directory, like the real engine.
marker="TARVEL: Program completed"
[ -f "$1" ] || { echo "no input $1" >&2; exit 3; }
# FAKE_ENGINE_COUNT: a file that gets one line per run
[ -z "$FAKE_ENGINE_COUNT" ] || echo run >> "$FAKE_ENGINE_COUNT"
# FAKE_ENGINE_PID: a file that gets the engine's process id
[ -z "$FAKE_ENGINE_PID" ] || echo $$ > "$FAKE_ENGINE_PID"
case "$FAKE_ENGINE_MODE" in
ok)      echo "Reading $1"; echo "Solving"; echo "$marker"; exit 0 ;;
split)   printf 'Solving\nTARVEL: Prog'; sleep 0.3; printf 'ram completed\n'; exit 0 ;;
blank)   echo "$marker"; sleep 0.3; printf '   \n\n'; exit 0 ;;
early)   echo "$marker"; sleep 0.3; echo "one more line"; exit 0 ;;
exit1)   echo "$marker"; exit 1 ;;
nomark)  echo "Solving"; exit 0 ;;
crash)   echo "Solving"; kill -SEGV $$ ;;
hang)    echo "Solving"; exec sleep 30 ;;
# tree: three children (one with a child of its own, one in a session of its own) whose
# IDs go to FAKE_ENGINE_CHILDREN; leave: the same, and the engine completes without them
tree|leave)
         sleep 30 & echo $! >> "$FAKE_ENGINE_CHILDREN"
         sh -c 'sleep 30 & wait' & echo $! >> "$FAKE_ENGINE_CHILDREN"
         setsid sh -c 'echo $$ >> "$1"; exec sleep 30' - "$FAKE_ENGINE_CHILDREN" &
         while [ "$(wc -l < "$FAKE_ENGINE_CHILDREN")" -lt 3 ]; do sleep 0.01; done
         if [ "$FAKE_ENGINE_MODE" = leave ]; then echo "$marker"; exit 0; fi
         echo "Solving"; wait ;;
# nospace: the engine's reason for a file it could not write, no marker
nospace) echo "Solving"; echo "error: the output file out1.dat cannot be written: No space left on device" >&2; exit 3 ;;
# cut: a note of a file cut at its line limit, split over two writes, then the marker
cut)     printf 'note: the output file out1.dat was cut at time 0.1 s: it holds 5 lines, the line limit'
         sleep 0.3; printf ' of its output block (limit_lines=5)\n%s\n' "$marker"; exit 0 ;;
slow)    echo "Solving"; sleep 2; echo "$marker"; exit 0 ;;
stderr)  printf 'bad value\n' >&2; sleep 0.3; printf 'two\r\n' >&2; sleep 0.3; echo "$marker"; exit 0 ;;
lines)   seq 1 "${FAKE_ENGINE_LINES:-1000}" | sed 's/^/engine line /'; echo "$marker"; exit 0 ;;
*)       echo "unknown mode" >&2; exit 4 ;;
esac
