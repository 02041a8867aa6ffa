fs0:
nosuch
echo after unknown %lasterror%
echo a > r1.txt > r2.txt
echo not reached
