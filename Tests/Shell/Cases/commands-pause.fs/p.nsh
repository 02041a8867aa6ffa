@echo -off
echo before
pause
echo after the first pause
pause -q
echo not reached
