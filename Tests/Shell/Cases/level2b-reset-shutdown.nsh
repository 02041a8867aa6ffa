@echo -off
reset -s bye
echo not reached
