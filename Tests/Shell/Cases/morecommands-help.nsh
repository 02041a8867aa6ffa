@echo -off
fs0:
help ver
help ver -usage
help type -section OPTIONS
help cat -section NAME
help touch -verbose
help ver -usage -v
help e* -usage
help ver -?
ver -?
alias -?
help nosuchcommand
echo status %lasterror%
help -usage -section NAME -v
help a b
help -x
help special
help > list.txt
