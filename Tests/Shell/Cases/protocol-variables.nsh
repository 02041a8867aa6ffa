@echo -off
echo hello >v greet
echo [%greet%]
nosuchcommand
echo %lasterror%
fs0:\sub.nsh
echo back %lasterror%
echo [%undefined%]
