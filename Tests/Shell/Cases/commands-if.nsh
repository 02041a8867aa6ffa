@echo -off
if a == a then
  echo 1 equal
endif
if a == A then
  echo 2 wrong
else
  echo 2 case differs
endif
if /i a == A then
  echo 3 equal without case
endif
if -1 lt 2 then
  echo 4 signed less
endif
if -1 ult 2 then
  echo 5 wrong
else
  echo 5 unsigned greater
endif
if /s 10 gt 9 then
  echo 6 wrong
else
  echo 6 as text 10 comes before 9
endif
if 1 == 2 then
  if 1 == 1 then
    echo 7 wrong
  else
    echo 7 wrong inner else
  endif
else
  echo 7 outer else
endif
if a == b or b == b then
  echo 8 or
endif
if a == a and b == c then
  echo 9 wrong
else
  echo 9 and
endif
if exist fs0:\commands-if.nsh and not exist(fs0:\missing.txt) then
  echo 10 files
endif
if isint(0x1F) and not isint(1G) then
  echo 11 numbers
endif
if efierror(14) == 0x800000000000000E then
  echo 12 error value
endif
if %1 == hello then
  echo 13 argument %1
endif
if a == a or x zz y then
  echo 14 settled by or
endif
if available(fs0:\commands-if.nsh) and not available(fs0:\missing.nsh) then
  echo 15 available
endif
echo 16 a refused if ends the script
if a == b then x
  echo not reached
endif
echo not reached
