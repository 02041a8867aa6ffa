@echo -off
reset -w warmly
echo not reached
