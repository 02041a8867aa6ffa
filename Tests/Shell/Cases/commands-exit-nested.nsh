@echo -off
inner.nsh
echo not reached in outer
