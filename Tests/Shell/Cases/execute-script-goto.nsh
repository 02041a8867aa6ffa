echo before
nosuch
goto nolabel
echo not reached
