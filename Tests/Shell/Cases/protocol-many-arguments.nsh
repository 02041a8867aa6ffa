@echo -off
echo %1 %9 [%2]
shift
echo %1 %9
