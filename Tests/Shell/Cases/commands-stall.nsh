@echo -off
stall 1000000
echo waited a second
stall 0x10
stall
stall 1 2
stall x
echo done
