echo inner
exit 7
echo not reached
