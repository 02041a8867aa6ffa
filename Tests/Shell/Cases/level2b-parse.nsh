@echo -off
fs0:
parse vol.txt VolumeInfo 2
parse vol.txt VolumeInfo 1
parse vol.txt VolumeInfo 6
parse vol.txt VolumeInfo 7
echo status %lasterror%
parse vol.txt VolumeInfo 9
echo status %lasterror%
parse vol.txt VolumeInfo 0
echo status %lasterror%
echo == first output, all Date records, then the prefix match
parse two.txt Date 4
echo == instance 2
parse two.txt Date 4 -i 2
echo == instance 9
parse two.txt Date 4 -i 9
parse two.txt Date 4 -i 3
echo == output 2
parse two.txt Date 2 -s 2
echo == output 3
parse two.txt Date 2 -s 3
echo == escapes
parse esc.txt Rec 2
parse esc.txt Rec 3
parse esc.txt Rec 4
parse esc.txt Rec 5
echo == live output
date 3/4/2025
date -sfo > d.txt
parse d.txt Date 2
parse d.txt Date 3 -i 1
parse d.txt Date 4 -s 0x1
map -sfo x > m.txt
parse m.txt Mappings 2
parse m.txt Mappings 4
date -sfo | parse Date 4
echo == errors
parse nothere.txt Date 2
echo status %lasterror%
parse adir Date 2
echo status %lasterror%
parse vol.txt VolumeInfo
echo status %lasterror%
parse vol.txt VolumeInfo 2 3 4
echo status %lasterror%
parse vol.txt VolumeInfo 2 -x
echo status %lasterror%
