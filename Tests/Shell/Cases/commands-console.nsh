@echo -off
cls 1 15
cls -sfo
cls 0
cls -sfo
cls 8
cls 1 16
cls
getmtc
getmtc x
echo done
