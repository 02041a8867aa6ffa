@echo -off
map
map -f
map -c
map -t hd
map -t hd,cd
map -t cd
map -t xx
echo status %lasterror%
map -sfo ignored
map fs1
map FS1:
map nothere:
echo status %lasterror%
map -v
map data fs0:
map data
map -d data
echo status %lasterror%
map -d data:
map data
map 1x 7
map -d 1x:
map 2x fff
echo status %lasterror%
map x-y fs0:
echo status %lasterror%
map y nothere:
echo status %lasterror%
map y fs0
echo status %lasterror%
map -d fs0: -r
echo status %lasterror%
map -d
echo status %lasterror%
map a b c
echo status %lasterror%
map -q
echo status %lasterror%
map -d fs1:
map -f
map -u
map -d hd0b65535a1:
map -c
map -u
map -c
map -f
map -r
map
echo path %path%
