@echo -off
reset extra
echo status %lasterror%
reset -w -c x
echo status %lasterror%
reset -w -s
echo status %lasterror%
reset -s -c
echo status %lasterror%
reset -q
echo status %lasterror%
# Without the setup capability stored by the firmware the request is refused.
reset -fwui
echo status %lasterror%
reset
echo not reached
