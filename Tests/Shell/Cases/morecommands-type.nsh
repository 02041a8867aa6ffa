@echo -off
fs0:
type ascii.txt
type ucs2.txt
type -a ucs2.txt
type -u plain.txt
cat plain.txt
type plain.txt missing.txt ascii.txt
echo status %lasterror%
type sub plain.txt
echo status %lasterror%
type sub\*
echo status %lasterror%
type -a -u plain.txt
type
type -x plain.txt
type big.txt >a big.out
