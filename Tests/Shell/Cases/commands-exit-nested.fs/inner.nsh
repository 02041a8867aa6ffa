echo in inner
exit 7
echo not reached in inner
