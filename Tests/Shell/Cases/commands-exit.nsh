@echo -off
inner.nsh x
echo after inner lasterror=%lasterror%
exit 0x10
echo not reached
