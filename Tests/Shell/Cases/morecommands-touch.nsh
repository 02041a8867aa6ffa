@echo -off
fs0:
touch old.txt
echo status %lasterror%
touch -r tree
touch flat
touch missing.txt alone.txt
echo status %lasterror%
touch
touch -q old.txt
