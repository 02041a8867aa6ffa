@echo -off
date 12/31/99
date -sfo
date 1/2/3
date
date 2024-01-01
echo status %lasterror%
date 13/1/2024
echo status %lasterror%
date 2/29/2023
echo status %lasterror%
date 2/29/2024
date
date 1/1/2024 extra
echo status %lasterror%
date 257/1/2024
echo status %lasterror%
time 10:5
time
time 10
echo status %lasterror%
time 24:00
echo status %lasterror%
time 23:59:60
echo status %lasterror%
time -tz 60
time
time -tz -90
time
time -tz +0
time
time -tz 1441
echo status %lasterror%
time -tz _LOCAL
time
time -d
time -d 1
time -d
time -d 3
time -d
time -d 2
echo status %lasterror%
time -d -1
echo status %lasterror%
time -d 0
time -d
timezone -s 5:30
timezone
timezone -f
timezone -s -3:30
timezone
timezone -f
timezone -s 5:31
echo status %lasterror%
timezone -s 5:256
echo status %lasterror%
timezone -s 0:00
timezone -f
timezone -s _local
timezone
timezone -f
timezone -s 1:00 -l
echo status %lasterror%
timezone -s
echo status %lasterror%
timezone extra
echo status %lasterror%
time -tz 7
timezone
timezone -f
echo end
