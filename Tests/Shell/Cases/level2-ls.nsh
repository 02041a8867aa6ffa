@echo -off
fs0:
attrib +h hidden.txt
attrib +s system.txt
attrib +a +s +h +r all.txt
mkdir sub3
attrib +a +h sub3
ls >a ls-plain.txt
ls -a >a ls-all.txt
ls -ah >a ls-hidden.txt
ls -aadshr >a ls-five.txt
ls -aad >a ls-archived-dirs.txt
ls -r *.nsh >a ls-recursive.txt
ls sub2 >a ls-empty.txt
ls -sfo sub2 >a ls-empty-sfo.txt
echo ls-empty-sfo %lasterror%
ls -sfo sub\deep >a ls-sfo.txt
ls -r -sfo sub >a ls-sfo-recursive.txt
ls -aq
echo invalid-letter %lasterror%
ls *.zzz
echo not-found %lasterror%
ls a b
ls -x
dir fs0:\a.txt >a dir-alias.txt
