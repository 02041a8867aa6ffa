@echo -off
set -v vol1 first
set nonvol second
set vol1
set nonvol
set nothere
set lasterror 5
set -d vol1 extra
set -d
set -d vol1
set vol1
set -d nonvol
set nonvol
set -d nothere
set a b c
set -q
set -v spaced "two words"
echo [%spaced%]
