echo visible
@echo hidden
@echo -off
echo quiet
fs0:\child.nsh
echo echoed again
