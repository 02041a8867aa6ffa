@echo -off
# Inside a script cp never asks and prints no item lines; the closing line stays.
fs0:
attrib +r ro.txt
cp exact.bin exact.copy
cp over.bin over.copy
cp -r tree dst
echo tree %lasterror%
copy a.txt a1.txt
cp a.txt .
echo onto-itself %lasterror%
cp a.txt a.txt
echo same %lasterror%
cp tree dst
echo needs-r %lasterror%
cp -r tree tree\sub
echo into-itself %lasterror%
cp -r dst\tree dst
echo onto-parent %lasterror%
cp a.txt new.txt nowhere
echo not-a-directory %lasterror%
cp a.txt missing\deeper\a.txt
echo no-ancestor %lasterror%
cp new.txt ro.txt
echo read-only %lasterror%
cp ro.txt ro-copy.txt
echo read-only-source %lasterror%
cp nothing.txt dst
echo not-found %lasterror%
cp a.txt *.bin
echo ambiguous %lasterror%
cp a.txt \deep
echo from-root %lasterror%
cp
echo too-few %lasterror%
cp -z a.txt b.txt
cd tree
cp ..\new.txt
echo one-argument %lasterror%
