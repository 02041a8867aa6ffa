@echo -off
ver
ver -s
ver -terse
ver -t
ver -_pa
ver -s -t
ver -s -terse
ver extra
ver -z
ver -s -_pa
